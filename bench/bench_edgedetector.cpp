// The standalone Canny detector beside the OpenCV edge pass of the picture
// import, on the same generated 1920x1080 photograph-like picture. Prints the
// median milliseconds of each.

#include "benchtools.h"
#include "cannyedgedetector.h"
#include "edgepass.h"
#include "photograph.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Writes one seeded, generated photograph to a JPEG and times both edge finders on that same file,
// each figure being the median of kRuns calls. The edge pass is split into its OpenCV read and its
// CannyThreshold call, and the detector into its pixmap read and process(), which runs once plain
// and once contrast-normalised. The edges each leaves are counted, so speed can be read beside
// output, and the detector's times are also printed as a multiple of CannyThreshold's.
const int kRuns = 7;

// Counts the pixels for which isEdge holds, reading each scanline as QRgb values, so the image
// must hold 32 bits per pixel.
int countPixels(const QImage& image, bool (*isEdge)(QRgb))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += isEdge(line[x]);
    }
    return count;
}

// The source is set once, so each of the kRuns process() calls works on the same picture. The edge
// count comes from the image left by the last run, where any pixel with a nonzero alpha counts as
// an edge.
double detectorMs(const QPixmap& picture, bool normalized, int* edgePixels)
{
    CannyEdgeDetector detector;
    detector.setSourceImage(picture);
    detector.setContrastNormalized(normalized);
    const double ms = BenchTools::medianMs(kRuns, [&] { detector.process(); });
    *edgePixels = countPixels(detector.getEdgesImage(), [](QRgb c) { return qAlpha(c) != 0; });
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const QSize size(1920, 1080);
    const QString file = scratch.filePath("photo-1920x1080.jpg");
    BenchTools::photograph(size, 42).save(file, "JPEG", 90);

    EdgePass pass;
    const double readMs = BenchTools::medianMs(kRuns, [&] { pass.read(file); });
    QImage edges;
    const double cannyMs = BenchTools::medianMs(kRuns, [&] { edges = pass.CannyThreshold(); });
    // The pass's edges are counted as pixels that are not white, after conversion so that
    // countPixels can read 32-bit pixels.
    const int passPixels = countPixels(edges.convertToFormat(QImage::Format_RGB32),
                                       [](QRgb c) { return c != qRgb(255, 255, 255); });

    QPixmap picture;
    // Read afresh each time: QPixmap(file) would be served from the pixmap cache.
    const double loadMs = BenchTools::medianMs(
        kRuns, [&] { picture = QPixmap::fromImage(QImageReader(file).read()); });
    int plainPixels = 0;
    int normalizedPixels = 0;
    const double plainMs = detectorMs(picture, false, &plainPixels);
    const double normalizedMs = detectorMs(picture, true, &normalizedPixels);

    std::printf("median of %d runs, %d threads, %dx%d picture\n", kRuns, QThread::idealThreadCount(),
                size.width(), size.height());
    std::printf("  edge pass: read and grey (OpenCV)              %7.1f ms\n", readMs);
    std::printf("  edge pass: CannyThreshold (blur, Canny, copy)  %7.1f ms   %7d edge pixels\n",
                cannyMs, passPixels);
    std::printf("  detector: picture read (QPixmap)               %7.1f ms\n", loadMs);
    std::printf("  detector: process()                            %7.1f ms   %7d edge pixels"
                "   (%.1fx CannyThreshold)\n",
                plainMs, plainPixels, plainMs / cannyMs);
    std::printf("  detector: process(), contrast normalised       %7.1f ms   %7d edge pixels"
                "   (%.1fx CannyThreshold)\n",
                normalizedMs, normalizedPixels, normalizedMs / cannyMs);
    return 0;
}
