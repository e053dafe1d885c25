#ifndef CANVASRENDERER_H
#define CANVASRENDERER_H

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>

#include <tuple>

class BaseItem;
class ProjectPane;
class QPainter;
class Slide;

// Composes the canvas's picture: the backdrop, the edit view or the
// animation frame at the canvas's time with its hands, and the frame cut for
// export. It reads what it draws from the canvas it belongs to.
class CanvasRenderer
{
public:
    explicit CanvasRenderer(const ProjectPane& pane);

    // Composes the whole widget's picture.
    void compose();
    // The picture composed last, the size of the widget.
    const QImage& frame() const { return *composed; }
    // The canvas rectangle of the picture composed last, at exactly the
    // canvas size. It may share the picture's memory: it holds until the
    // next compose().
    QImage exportFrame();

    // With the cache off every animation frame is painted from nothing.
    void setCacheEnabled(bool enabled);

    // The canvas's background picture as it is drawn, read once.
    const QImage& backgroundPicture();

    // A stroke may end anywhere a number in a file can put it: a hand's place
    // is worked out in floating point and held within this reach, far beyond
    // any widget, before it becomes a pixel position.
    static constexpr int kHandReach = 1 << 24;
    // Top-left of the draw hand's picture that puts its pen tip on the end
    // of the item's last stroke; tipOffset leads from the tip to the top-left.
    static QPoint drawHandPlace(const BaseItem& item, QPointF strokeEnd, QPoint tipOffset);

    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

private:
    struct ItemFrame;
    struct ItemGeometry;

    // Everything an animation picture of the slide depends on besides the
    // time; when it changes, the kept picture is painted anew.
    struct ItemKey {
        const BaseItem* item;
        qint64 picture, videoFrame;
        int x, y, posX, posY, width, height, rotation, rotationDelta, resize, resizeDelta;
        double naturalWidth, naturalHeight;
        int drawingMode, startTime, timeBefore, drawingTime, fadingTime, videoDuration;
        int strokeCount;
        bool sketch;
        auto fields() const
        {
            return std::tie(item, picture, videoFrame, x, y, posX, posY, width, height, rotation,
                            rotationDelta, resize, resizeDelta, naturalWidth, naturalHeight,
                            drawingMode, startTime, timeBefore, drawingTime, fadingTime,
                            videoDuration, strokeCount, sketch);
        }
        bool operator==(const ItemKey& other) const { return fields() == other.fields(); }
    };
    struct FrameKey {
        const Slide* slide = nullptr;
        QSize widget, canvas;
        QString bgColor;
        qint64 background = 0;
        QVector<ItemKey> items;
        bool operator==(const FrameKey& other) const
        {
            return slide == other.slide && widget == other.widget && canvas == other.canvas
                   && bgColor == other.bgColor && background == other.background
                   && items == other.items;
        }
    };

    // The part of an animation picture that later frames keep: the backdrop,
    // the leading items that have come to rest, and the strokes drawn so far
    // of the item after them.
    struct KeptPicture {
        QImage image;
        FrameKey key;
        bool valid = false;
        double time = 0;
        int restingItems = 0;
        int strokes = 0;
        QPointF lastPoint;
    };

    void paintBackdrop(QPainter& painter);
    void paintEditView(QPainter& painter);
    void paintDisc(QPainter& painter, const BaseItem* item, int side, int number);
    void paintAnimation(QPainter& painter);
    void paintKeptAnimation();
    void updateKeptPicture(double now);
    // Whether the frame shows anything over the kept picture.
    bool drawsOverKept(double now);
    void paintItem(QPainter& painter, BaseItem* item, double now);
    void paintItemAtRest(QPainter& painter, BaseItem* item, double now);
    // What an item shows over its strokes while it plays.
    void paintItemOverStrokes(QPainter& painter, BaseItem* item, const ItemFrame& frame,
                              QPointF lastPoint);
    QPointF paintStrokes(QPainter& painter, BaseItem* item, int from, int to, QPointF last);
    void paintDrawHand(QPainter& painter, const ItemGeometry& g, QPointF lastPoint);
    static QPoint drawHandPlace(const ItemGeometry& g, QPointF strokeEnd, QPoint tipOffset);
    void paintDragged(QPainter& painter, BaseItem* item, const ItemFrame& frame);
    void paintClipStep(QPainter& painter, BaseItem* item, const ItemFrame& frame);

    FrameKey frameKey();
    const QImage& handPicture(const QString& path);
    // A background file's picture: as it is when it fits the canvas, else
    // its part on the canvas, decoded alone where its decoder can cut it
    // within the bound's memory, else read at the bound and scaled up; null
    // when it cannot be read within the bound.
    static QImage readBackground(const QString& path, QSize canvas);

    const ProjectPane& pane;
    // The export frame of a widget too small for the whole canvas rectangle.
    QImage exportBuffer;
    // The widget's picture, composed before it is shown and cut for export.
    QImage frameBuffer;
    // The picture composed last: frameBuffer, or the kept picture itself
    // when nothing was drawn over it.
    const QImage* composed = &frameBuffer;
    KeptPicture kept;
    bool cacheEnabled = true;
    // Pictures read once, not in every frame that shows them.
    QHash<QString, QImage> handPictures;
    struct {
        QString path;
        QDateTime modified;
        QSize canvas;
        QImage image;
    } background;
};

#endif // CANVASRENDERER_H
