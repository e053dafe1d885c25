// Milliseconds per animation frame of the canvas for a typical slide: three
// sketched items of a few hundred strokes each, two drawn by hand and one
// dragged in by hand, painted through renderPreview on a shown widget and cut
// for export, over the slide's whole animation at three canvas sizes; then
// the same with dense, enlarged sketches. Each is measured twice: going on
// from the picture kept from the frame before, and painting every frame anew.

#include "handscoordmap.h"
#include "imageitem.h"
#include "itemproperties.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "utils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Takes the frames and encodes nothing: only the painting and the cut count.
class NullEncoder : public QVideoEncoder
{
public:
    int encodeImage(const QImage&) override
    {
        ++frames;
        return 0;
    }
    bool close() override { return true; }
    int frames = 0;
};

// A sketch like the edge tracer writes: polylines of short segments, some
// curves, over a filled picture.
QByteArray sketchSvg(int w, int h, int strokes, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray d;
    double x = w / 2.0, y = h / 2.0;
    for (int k = 0; k < strokes; ++k) {
        if (k % 12 == 0) {
            x = random.bounded(w);
            y = random.bounded(h);
            d += QString("M %1 %2 ").arg(x).arg(y).toLatin1();
            continue;
        }
        const double nx = qBound(0.0, x + random.bounded(40.0) - 20, double(w));
        const double ny = qBound(0.0, y + random.bounded(40.0) - 20, double(h));
        if (k % 5 == 0)
            d += QString("Q %1 %2 %3 %4 ").arg((x + nx) / 2 + 8).arg((y + ny) / 2 - 8)
                     .arg(nx).arg(ny).toLatin1();
        else
            d += QString("L %1 %2 ").arg(nx).arg(ny).toLatin1();
        x = nx;
        y = ny;
    }
    return QString("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                   "<ellipse cx='%3' cy='%4' rx='%5' ry='%6' fill='#f4d0a0'/>"
                   "<path d='")
               .arg(w).arg(h).arg(w / 2).arg(h / 2).arg(w / 3).arg(h / 3)
               .toLatin1()
           + d + "' stroke='#202020' stroke-width='2' fill='none'/></svg>";
}

// Strokes per item, and pixels added to each item's half-diagonal.
struct Workload {
    const char* name;
    int strokes;
    int resize;
};

struct Result {
    double msPerFrame;
    int frames;
};

Result play(ProjectPane& pane, int duration)
{
    QElapsedTimer timer;
    int frames = 0;
    timer.start();
    for (int t = 0; t <= duration; t += 40, ++frames)
        pane.renderPreview(t);
    return {timer.nsecsElapsed() / 1e6 / frames, frames};
}

void measure(const Workload& workload, const QSize& canvas, const QString& folder)
{
    ProjectSettings::nCanvasWidth = canvas.width();
    ProjectSettings::nCanvasHeight = canvas.height();
    ProjectSettings::bgColor = "#ffffff";

    ProjectPane pane;
    pane.resize(canvas + QSize(20, 20));
    pane.show();
    QApplication::processEvents();

    Slide slide;
    const QSize itemSize(canvas.width() * 3 / 10, canvas.height() * 4 / 10);
    const int modes[3] = {STYLE_DRAW_BY_HAND, STYLE_DRAW_BY_HAND, STYLE_DRAG_BY_HAND};
    int strokes = 0;
    for (int i = 0; i < 3; ++i) {
        const QString file = QString("%1/sketch-%2-%3-%4.svg")
                                 .arg(folder).arg(workload.strokes).arg(canvas.width()).arg(i);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(sketchSvg(itemSize.width(), itemSize.height(), workload.strokes, quint32(i + 1)));
        out.close();
        auto* item = new ImageItem();
        item->loadImage(file);
        const QPoint pos(10 + canvas.width() * i / 3 + 10, canvas.height() / 4 + 10);
        item->x = pos.x();
        item->y = pos.y();
        item->itempos = pos;
        item->drawingmode = modes[i];
        item->drawingtime = 3000;
        item->fadingtime = 500;
        item->timeafter = 500;
        item->resize = workload.resize;
        slide.addItem(item);
        strokes += item->paths.size();
    }
    const int duration = slide.updateTimings();
    pane.currentSlide = &slide;

    auto* encoder = new NullEncoder();
    pane.videoEncoder = encoder;
    ProjectSettings::m_currentMode = MODE_EXPORT;
    // One run first so that both measured runs find the hand pictures read.
    play(pane, duration);
    pane.setFrameCacheEnabled(false);
    const Result anew = play(pane, duration);
    pane.setFrameCacheEnabled(true);
    const Result kept = play(pane, duration);
    ProjectSettings::m_currentMode = MODE_EDIT;
    pane.currentSlide = nullptr;

    std::printf("canvas %4dx%-4d  widget %4dx%-4d  3 items, %d strokes, %d frames a run, "
                "%d cut for export\n",
                canvas.width(), canvas.height(), pane.width(), pane.height(), strokes, kept.frames,
                encoder->frames / 3);
    std::printf("  going on from the kept picture: %7.2f ms per frame\n", kept.msPerFrame);
    std::printf("  painting every frame anew:      %7.2f ms per frame\n", anew.msPerFrame);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The per-frame log lines would be measured with the painting.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    Utils::clearTemp();
    initHandsCoordMap();
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const Workload workloads[] = {
        {"typical slide: three items of 300 strokes at their own size", 300, 0},
        {"dense sketches: three items of 5000 strokes, enlarged", 5000, 60},
    };
    for (const Workload& workload : workloads) {
        std::printf("%s\n", workload.name);
        for (const QSize& canvas : {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)})
            measure(workload, canvas, folder.path());
    }
    return 0;
}
