// Bitmap to sketch: a generated photograph-like picture goes through the edge
// pass, is traced into a sketch SVG and read back into strokes. Prints the
// median milliseconds of each step, of the whole, and of the picture window's
// "Add" once the embedded PNG is made, for a 1280x720 and a 1920x1080 picture.

#include "baseitem.h"
#include "benchtools.h"
#include "cannyedgesvgwriter.h"
#include "edgepass.h"
#include "photograph.h"
#include "utils.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

const int kRuns = 7;
const double kAimMs720 = 150;

double measure(const std::function<void()>& work)
{
    return BenchTools::medianMs(kRuns, work);
}

// Other work on the machine slows every figure: the 1, 5 and 15 minute load
// averages, where the system tells them.
QString loadAverage()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return QString::fromLatin1(file.readLine()).section(' ', 0, 2);
}

void benchmark(QSize size, const QString& folder)
{
    const QString picture = folder + QString("/photo-%1x%2.jpg").arg(size.width()).arg(size.height());
    BenchTools::photograph(size, 42).save(picture, "JPEG", 90);

    EdgePass pass;
    const double readMs = measure([&] { pass.read(picture); });
    QImage edges;
    const double cannyMs = measure([&] { edges = pass.CannyThreshold(); });
    QImage source;
    const double sourceMs = measure([&] { source = QImageReader(picture).read(); });
    const double pngMs = measure([&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, "PNG", -1);
    });
    QStringList files;
    const QString traceOnly = TEMP_WORK_PATH + Utils::getSecondsName("element-", ".svg");
    files << traceOnly;
    const double traceMs = measure([&] { CannyEdgeSVGWriter().save(QImage(), edges, traceOnly); });
    const double fastPngMs = measure([&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, "PNG", 80);
    });
    QString sketch;
    const double saveMs = measure([&] {
        sketch = TEMP_WORK_PATH + Utils::getSecondsName("element-", ".svg");
        CannyEdgeSVGWriter writer;
        writer.save(source, edges, sketch);
        files << sketch;
    });
    int strokes = 0;
    const double parseMs = measure([&] {
        BaseItem reader;
        reader.picture = QPixmap(1, 1); // strokes are read for media that loaded
        reader.svgpath = QFileInfo(sketch).fileName();
        reader.parseSVG();
        strokes = reader.paths.size();
    });
    const double loadMs = measure([&] {
        BaseItem item;
        item.loadImage(sketch);
        files << TEMP_WORK_PATH + item.svgpath;
    });
    // As the program goes from a picture file to strokes: the steps overlap,
    // so the whole is measured rather than summed.
    const double wholeMs = measure([&] {
        const QImage found = EdgePass().run(picture);
        const QString written = CannyEdgeSVGWriter::writeSketch(picture, found);
        files << written;
        BaseItem reader;
        reader.picture = QPixmap(1, 1);
        reader.svgpath = QFileInfo(written).fileName();
        reader.parseSVG();
    });
    // The picture window makes the PNG while its preview shows; "Add" then
    // traces, writes and makes the item.
    CannyEdgeSVGWriter::Picture embedded;
    const double embedMs = measure([&] { embedded = CannyEdgeSVGWriter::embedFile(picture); });
    const double addMs = measure([&] {
        const QString written = CannyEdgeSVGWriter::writeSketch(embedded, edges);
        BaseItem item;
        item.loadImage(written);
        files << written << TEMP_WORK_PATH + item.svgpath;
    });

    int edgePixels = 0;
    for (int y = 0; y < edges.height(); ++y)
        for (int x = 0; x < edges.width(); ++x)
            edgePixels += edges.pixel(x, y) != qRgb(255, 255, 255);
    const bool aimed = size == QSize(1280, 720);

    std::printf("%dx%d: %d edge pixels, %d strokes, sketch SVG %.0f KiB\n", size.width(),
                size.height(), edgePixels, strokes, QFileInfo(sketch).size() / 1024.0);
    std::printf("  edge pass: read and grey (OpenCV)          %7.1f ms\n", readMs);
    std::printf("  edge pass: blur, Canny, colour copy        %7.1f ms\n", cannyMs);
    std::printf("  source picture read (Qt)                   %7.1f ms\n", sourceMs);
    std::printf("  save: trace, PNG beside it, write          %7.1f ms\n", saveMs);
    std::printf("    of which the PNG of the source           %7.1f ms\n", pngMs);
    std::printf("    without a picture (trace and write)      %7.1f ms\n", traceMs);
    std::printf("    (the PNG at zlib level 1, quality 80:    %7.1f ms)\n", fastPngMs);
    std::printf("  strokes read back (parseSVG)               %7.1f ms\n", parseMs);
    std::printf("  picture file to strokes, end to end        %7.1f ms", wholeMs);
    if (aimed)
        std::printf("   (aim: under %.0f ms)", kAimMs720);
    std::printf("\n");
    std::printf("  item made from the sketch (loadImage)      %7.1f ms\n", loadMs);
    std::printf("  picture window, while the preview shows:\n");
    std::printf("    source read, PNG, Base64 (on the pool)   %7.1f ms\n", embedMs);
    std::printf("  picture window, \"Add\": trace, write, item %7.1f ms", addMs);
    if (aimed)
        std::printf("   (aim: under %.0f ms)", kAimMs720);
    std::printf("\n");

    files.removeDuplicates();
    for (const QString& file : qAsConst(files))
        QFile::remove(file);
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    std::printf("median of %d runs, %d threads, load average %s\n", kRuns,
                QThread::idealThreadCount(), qPrintable(loadAverage()));
    benchmark(QSize(1280, 720), scratch.path());
    benchmark(QSize(1920, 1080), scratch.path());
    std::printf("load average at the end %s\n", qPrintable(loadAverage()));
    return 0;
}
