// Reading a large SVG into strokes and rendering the item: prints milliseconds
// for each step. The document looks like the edge tracer's output (paths of
// many short polylines) with curves and arcs mixed in. The polylines are split
// over several paths: Qt's renderer cuts a single path's data at about 300 KB.

#include "baseitem.h"
#include "benchtools.h"
#include "pathitem.h"
#include "utils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// makeDocument builds a seeded document and counts its commands, and main writes it into a scratch
// folder. The loadImage runs use items made beforehand, so their construction is not timed, and
// freeing them all afterwards is timed apart. One loaded item then serves the later steps:
// parseSVG on fresh readers given its copy and picture, a plain QImage read of that copy,
// updateImage at three settings, and PathItem::draw of its strokes. Each copy's name, held in
// svgpath, is collected and removed under TEMP_WORK_PATH at the end.
const int kWidth = 1280;
const int kHeight = 720;
const int kPolylines = 4000;
// 4000 polylines at 1000 per path give four path elements.
const int kPolylinesPerPath = 1000;
// Each polyline is one M and eleven L commands, so the polylines give 4000 x 12 = 48000 commands.
const int kPointsPerPolyline = 12;
const int kCurves = 4000;
const int kRuns = 5;

QByteArray makeDocument(int* commands)
{
    QRandomGenerator random(1234);
    QByteArray d;
    int count = 0;
    for (int i = 0; i < kPolylines; ++i) {
        // A path element opens every kPolylinesPerPath polylines; each but the first closes the
        // one before, and the last is closed by the text that follows d in the returned document.
        if (i % kPolylinesPerPath == 0)
            d += (i ? "\"/>\n" : "") + QByteArray("<path fill=\"none\" stroke=\"#000000\" d=\"");
        int x = random.bounded(kWidth);
        int y = random.bounded(kHeight);
        d += "M" + QByteArray::number(x) + " " + QByteArray::number(y) + " ";
        ++count;
        for (int k = 1; k < kPointsPerPolyline; ++k) {
            // bounded(-2, 3) excludes its upper end, so each step moves -2 to 2 pixels, and qBound
            // keeps the point on the canvas.
            x = qBound(0, x + random.bounded(-2, 3), kWidth - 1);
            y = qBound(0, y + random.bounded(-2, 3), kHeight - 1);
            d += "L" + QByteArray::number(x) + " " + QByteArray::number(y) + " ";
            ++count;
        }
    }
    const char* const curveCommands[] = {" c 5 -5 10 5 15 0", " q 4 6 8 0", " a 4 3 0 0 1 6 2"};
    QByteArray curves = "M 10 10";
    for (int i = 0; i < kCurves; ++i) {
        // i % 3 cycles through the three kinds in turn, all relative to the absolute start "M 10
        // 10".
        curves += curveCommands[i % 3];
        ++count;
    }
    *commands = count + 1;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(kWidth)
           + "\" height=\"" + QByteArray::number(kHeight) + "\">" + d
           + "\"/><g><path fill=\"none\" stroke=\"#ff0000\" d=\"" + curves
           + "\"/><rect x=\"5\" y=\"5\" width=\"100\" height=\"50\" rx=\"8\"/></g></svg>\n";
}

double measure(const std::function<void()>& work)
{
    return BenchTools::medianMs(kRuns, work);
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);

    QTemporaryDir scratch;
    int commands = 0;
    const QByteArray document = makeDocument(&commands);
    const QString source = scratch.filePath("large.svg");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(document);
    file.close();
    std::printf("document: %d path commands, %.1f KiB\n", commands, document.size() / 1024.0);

    QStringList madeFiles;
    std::vector<std::unique_ptr<BaseItem>> loaded;
    // One item per run, since measure calls the work kRuns times and run indexes the next unused
    // item.
    for (int i = 0; i < kRuns; ++i)
        loaded.emplace_back(new BaseItem);
    int run = 0;
    const double loadMs = measure([&] {
        BaseItem& fresh = *loaded[run++];
        fresh.loadImage(source);
        madeFiles << fresh.svgpath;
    });
    QElapsedTimer freeTimer;
    freeTimer.start();
    loaded.clear();
    // clear destroys all kRuns items at once; dividing the total by kRuns gives the cost for each.
    const double freeMs = freeTimer.nsecsElapsed() / 1e6 / kRuns;

    BaseItem item;
    item.loadImage(source);
    madeFiles << item.svgpath;
    int strokes = 0;
    const double parseMs = measure([&] {
        BaseItem reader;
        reader.svgpath = item.svgpath;
        // The reader gets the loaded item's copy and picture, so parseSVG works on the state
        // loadImage left.
        reader.picture = item.picture;
        reader.parseSVG();
        strokes = reader.paths.size();
    });

    const double pictureMs = measure([&] { QImage(TEMP_WORK_PATH + item.svgpath); });

    const double renderUprightMs = measure([&] { item.updateImage(); });
    // Settings are kept between steps: the third render is both enlarged and turned, and the size
    // printed is that of its picture.
    item.resize = 200;
    const double renderEnlargedMs = measure([&] { item.updateImage(); });
    item.rotation = 30;
    const double renderTurnedMs = measure([&] { item.updateImage(); });

    QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
    const double drawMs = measure([&] {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QPointF last(0, 0);
        // draw takes the point where the previous stroke ended and returns its own end, so last
        // threads through the strokes in order.
        for (const PathItem* stroke : qAsConst(item.paths))
            last = stroke->draw(painter, last);
    });

    std::printf("strokes read: %d\n", strokes);
    std::printf("loadImage (copy, picture, strokes, render): %.1f ms\n", loadMs);
    std::printf("  picture load alone:                      %.1f ms\n", pictureMs);
    std::printf("  parseSVG alone (strokes):                %.1f ms\n", parseMs);
    std::printf("destroying an item with its strokes:       %.1f ms\n", freeMs);
    std::printf("updateImage upright at natural size:       %.1f ms\n", renderUprightMs);
    std::printf("updateImage upright, enlarged:             %.1f ms\n", renderEnlargedMs);
    std::printf("updateImage enlarged and turned 30 deg:    %.1f ms (%dx%d)\n", renderTurnedMs,
                item.picture.width(), item.picture.height());
    std::printf("PathItem::draw of every stroke:            %.1f ms\n", drawMs);

    // A picture that declares a size far beyond the picture bound: rendered at
    // the bound, it must load within the limit.
    const QString huge = scratch.filePath("huge.svg");
    QFile hugeFile(huge);
    if (!hugeFile.open(QIODevice::WriteOnly))
        return 1;
    hugeFile.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60000\" height=\"60000\">"
                   "<rect width=\"30000\" height=\"60000\" fill=\"#ff0000\"/>"
                   "<line x2=\"60000\" y2=\"60000\" stroke=\"#000000\"/></svg>");
    hugeFile.close();
    QSize hugePicture;
    // A fresh item each run, so the picture is read again each time; the size printed is from the
    // last run.
    const double hugeMs = measure([&] {
        BaseItem fresh;
        fresh.loadImage(huge);
        hugePicture = fresh.picture.size();
        madeFiles << fresh.svgpath;
    });
    std::printf("loadImage of a picture declaring 60000x60000 px: %.1f ms (limit 2000 ms), "
                "picture %dx%d\n",
                hugeMs, hugePicture.width(), hugePicture.height());

    for (const QString& name : qAsConst(madeFiles))
        QFile::remove(TEMP_WORK_PATH + name);
    return 0;
}
