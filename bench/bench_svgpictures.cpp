// The look at an SVG's pictures before Qt's renderer reads it: what it adds
// to the program's own sketch of a 1920x1080 photograph, which keeps its
// document, and what an SVG embedding a grey PNG of 20000 x 20000 costs now
// that its picture is read at the bound. Prints median milliseconds and the
// process's peak memory after the large document.

#include "baseitem.h"
#include "benchtools.h"
#include "cannyedgesvgwriter.h"
#include "edgepass.h"
#include "photograph.h"
#include "pictures.h"
#include "svgpictures.h"
#include "utils.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <sys/resource.h>

namespace {

const int kRuns = 7;

double measure(const std::function<void()>& work, int runs = kRuns)
{
    return BenchTools::medianMs(runs, work);
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// First, while the process is small: its peak is this document's.
void largePicture(const QString& folder, QStringList& files)
{
    const QString png = folder + "/grey.png";
    if (!TestPictures::writeHugePng(png, 20000, 128, 128))
        return;
    const QByteArray document =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"400\" height=\"400\"><image width=\"400\" height=\"400\" "
        "xlink:href=\"data:image/png;base64,"
        + readAll(png).toBase64() + "\"/></svg>";
    const QString svg = folder + "/grey.svg";
    if (!writeAll(svg, document))
        return;
    const long before = peakMb();
    QElapsedTimer timer;
    timer.start();
    BaseItem item;
    item.loadImage(svg);
    files << TEMP_WORK_PATH + item.svgpath;
    std::printf("SVG of %.0f KiB embedding a grey PNG of 20000 x 20000: item loaded in %.0f ms, "
                "peak %ld MB (%ld MB before)\n",
                document.size() / 1024.0, timer.nsecsElapsed() / 1e6, peakMb(), before);
}

void sketch(const QString& folder, QStringList& files)
{
    const QString photo = folder + "/photo.jpg";
    BenchTools::photograph(QSize(1920, 1080), 42).save(photo, "JPEG", 90);
    const QImage edges = EdgePass().run(photo);
    const QString svg = CannyEdgeSVGWriter::writeSketch(photo, edges);
    files << svg;
    const QByteArray document = readAll(svg);
    std::printf("sketch of a 1920x1080 photograph: %.0f KiB\n", document.size() / 1024.0);

    const QString dir = QFileInfo(svg).absolutePath();
    bool changed = false;
    const double lookMs = measure([&] { changed = SvgPictures::bounded(document, dir).changed; });
    // A document type with declarations of its own sends it through the
    // XML reader: the look without its quick pass.
    const QByteArray declared = "<!DOCTYPE svg [<!ENTITY a \"a\">]>\n" + document;
    const double readerMs = measure([&] { SvgPictures::bounded(declared, dir); });
    // In turns, so that whatever else the machine does weighs on both alike.
    std::vector<double> qtTimes;
    std::vector<double> boundedTimes;
    for (int i = 0; i < 3 * kRuns; ++i) {
        qtTimes.push_back(measure(
            [&] {
                QSvgRenderer renderer;
                renderer.load(svg);
            },
            1));
        boundedTimes.push_back(measure(
            [&] {
                QSvgRenderer renderer;
                SvgPictures::load(renderer, svg);
            },
            1));
    }
    const double qtMs = median(qtTimes);
    const double boundedMs = median(boundedTimes);
    BaseItem item;
    const double itemMs = measure([&] {
        BaseItem fresh;
        fresh.loadImage(svg);
        files << TEMP_WORK_PATH + fresh.svgpath;
    });
    item.loadImage(svg);
    files << TEMP_WORK_PATH + item.svgpath;
    item.rotation = 30;
    const double redrawMs = measure([&] { item.updateImage(); });

    std::printf("look at its pictures (document kept: %s):       %.2f ms\n", changed ? "no" : "yes",
                lookMs);
    std::printf("  the same through the XML reader:               %.2f ms\n", readerMs);
    std::printf("Qt's renderer loads it:                          %.1f ms\n", qtMs);
    std::printf("the renderer loads it after the look:            %.1f ms\n", boundedMs);
    std::printf("loadImage (copy, picture, strokes):              %.1f ms\n", itemMs);
    std::printf("updateImage turned 30 deg (reads it again):      %.1f ms\n", redrawMs);
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QStringList files;
    largePicture(scratch.path(), files);
    sketch(scratch.path(), files);
    for (const QString& file : qAsConst(files))
        QFile::remove(file);
    return 0;
}
