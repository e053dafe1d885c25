// Memory the canvas holds for its pictures, on a 1920x1080 canvas:
// - the peak while the first frame is painted over the background read from
//   a 16000 x 16000 PNG of about a megabyte; beside it, the peak of the same
//   file decoded whole, measured afterwards in this run (about a gigabyte:
//   run it on a machine that has one to spare);
// - the slide thumbnails of a 100-slide project, each refreshed from the
//   canvas as the slide column does; beside it, what a whole grab of the
//   canvas per slide would hold (one real grab, times the slides).
// Run with a TMPDIR of its own: the working folder is emptied.

#include "benchtools.h"
#include "pictures.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "utils.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScopedPointer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int kSlides = 100;
const QSize kCanvas(1920, 1080);
const QSize kBackground(16000, 16000);

double mib(qint64 bytes)
{
    return bytes / (1024.0 * 1024.0);
}

qint64 residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

qint64 peakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

qint64 pixelBytes(const QPixmap& pixmap)
{
    return qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
}

void thumbnails(ProjectPane& pane)
{
    QList<Slide*> slides;
    const qint64 before = residentBytes();
    qint64 held = 0;
    for (int i = 0; i < kSlides; ++i) {
        auto* slide = new Slide();
        slide->slideIndex = i;
        slide->projectPane = &pane;
        pane.showSlide(slide);
        pane.updateSlidePixmap();
        held += pixelBytes(slide->thumbnail);
        slides << slide;
    }
    const qint64 grown = residentBytes() - before;
    pane.showSlide(nullptr);
    const qint64 wholeGrab = pixelBytes(pane.grab(pane.canvasRect()));
    std::printf("%d slide thumbnails: %.1f MiB of pixels, resident memory grew %.1f MiB"
                "   (a whole canvas grab per slide: %.1f MiB)\n",
                kSlides, mib(held), mib(grown), mib(wholeGrab * kSlides));
    qDeleteAll(slides);
}

void background(ProjectPane& pane, const QString& name)
{
    Slide slide;
    pane.showSlide(&slide);
    pane.backgroundFile = name;
    const qint64 before = peakBytes();
    pane.grab();
    const qint64 peak = peakBytes() - before;
    const QSize held = pane.backgroundPicture().size();
    pane.showSlide(nullptr);
    pane.backgroundFile.clear();

    const qint64 wholeBefore = peakBytes();
    const QSize whole = QImage(TEMP_WORK_PATH + name).size();
    const qint64 wholePeak = peakBytes() - wholeBefore;
    std::printf("background of %dx%d: held at %dx%d, peak grew %.1f MiB"
                "   (decoded whole, %dx%d: peak grew %.1f MiB)\n",
                kBackground.width(), kBackground.height(), held.width(), held.height(),
                mib(peak), whole.width(), whole.height(), mib(wholePeak));
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    Utils::clearTemp();
    ProjectSettings::nCanvasWidth = kCanvas.width();
    ProjectSettings::nCanvasHeight = kCanvas.height();
    const QString name = "bg-huge.png";
    if (!TestPictures::writeLargePng(TEMP_WORK_PATH + name, Qt::darkGreen, kBackground)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(TEMP_WORK_PATH + name));
        return 1;
    }
    std::printf("canvas %dx%d; background file %.2f MiB\n", kCanvas.width(), kCanvas.height(),
                mib(QFile(TEMP_WORK_PATH + name).size()));
    ProjectPane pane;
    pane.resize(kCanvas + QSize(40, 30));
    // The background first: the peak counts from what came before.
    background(pane, name);
    thumbnails(pane);
    return 0;
}
