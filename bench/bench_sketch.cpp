// Bitmap to sketch: a generated photograph-like picture goes through the edge
// pass, is traced into a sketch SVG and read back into strokes. Prints the
// median milliseconds of each step for a 1280x720 and a 1920x1080 picture.

#include "baseitem.h"
#include "benchtools.h"
#include "cannyedgesvgwriter.h"
#include "edgepass.h"
#include "utils.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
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

// Soft gradients, overlapping shapes with shading and a fine grain, saved as
// JPEG: edges where a camera picture has them, and noise where it has it.
QImage photograph(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(80, 130, 200));
    sky.setColorAt(0.6, QColor(220, 210, 190));
    sky.setColorAt(1, QColor(90, 110, 60));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    const int unit = size.width() / 40;
    for (int i = 0; i < 60; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        const double radius = unit * (1 + random.bounded(6.0));
        QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
        const QColor colour(random.bounded(256), random.bounded(256), random.bounded(256));
        shade.setColorAt(0, colour.lighter(140));
        shade.setColorAt(1, colour.darker(160));
        painter.setBrush(shade);
        if (i % 3 == 0)
            painter.drawRect(QRectF(centre, QSizeF(radius * 1.6, radius)));
        else
            painter.drawEllipse(centre, radius, radius * 0.7);
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = random.bounded(-6, 7);
            line[x] = qRgb(qBound(0, qRed(line[x]) + grain, 255),
                           qBound(0, qGreen(line[x]) + grain, 255),
                           qBound(0, qBlue(line[x]) + grain, 255));
        }
    }
    return image;
}

void benchmark(QSize size, const QString& folder)
{
    const QString picture = folder + QString("/photo-%1x%2.jpg").arg(size.width()).arg(size.height());
    photograph(size, 42).save(picture, "JPEG", 90);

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

    int edgePixels = 0;
    for (int y = 0; y < edges.height(); ++y)
        for (int x = 0; x < edges.width(); ++x)
            edgePixels += edges.pixel(x, y) != qRgb(255, 255, 255);
    const double total = readMs + cannyMs + sourceMs + saveMs + parseMs;

    std::printf("%dx%d: %d edge pixels, %d strokes, sketch SVG %.0f KiB\n", size.width(),
                size.height(), edgePixels, strokes, QFileInfo(sketch).size() / 1024.0);
    std::printf("  edge pass: read and grey (OpenCV)          %7.1f ms\n", readMs);
    std::printf("  edge pass: blur, Canny, colour copy        %7.1f ms\n", cannyMs);
    std::printf("  source picture read (Qt)                   %7.1f ms\n", sourceMs);
    std::printf("  save: trace, PNG, Base64, write            %7.1f ms\n", saveMs);
    std::printf("    of which the PNG of the source           %7.1f ms\n", pngMs);
    std::printf("    without a picture (trace and write)      %7.1f ms\n", traceMs);
    std::printf("    (the PNG at zlib level 1, quality 80:    %7.1f ms)\n", fastPngMs);
    std::printf("  strokes read back (parseSVG)               %7.1f ms\n", parseMs);
    std::printf("  picture file to strokes                    %7.1f ms", total);
    if (size == QSize(1280, 720))
        std::printf("   (aim: under %.0f ms)", kAimMs720);
    std::printf("\n");
    std::printf("  item made from the sketch (loadImage)      %7.1f ms\n", loadMs);

    files.removeDuplicates();
    for (const QString& file : qAsConst(files))
        QFile::remove(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(BenchTools::quiet);
    QApplication app(argc, argv);
    QDir().mkpath(TEMP_WORK_PATH);
    QTemporaryDir scratch;
    std::printf("median of %d runs, %d threads\n", kRuns, QThread::idealThreadCount());
    benchmark(QSize(1280, 720), scratch.path());
    benchmark(QSize(1920, 1080), scratch.path());
    return 0;
}
