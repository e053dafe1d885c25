#include "canvasrenderer.h"

#include "baseitem.h"
#include "handscoordmap.h"
#include "pathitem.h"
#include "picturelayout.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "svgpictures.h"
#include "utils.h"
#include "videoitem.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

// Every frame is composed whole in frameBuffer, cut for the film when the
// export clock asked for it, and shown. In preview and export the frames
// follow each other in time, and most of a frame is what the frame before
// showed: the items that have come to rest and the strokes already
// drawn of the item that is being drawn. That part is kept in `kept` and
// grown stroke by stroke, drawn with the same painter settings and transform
// as a whole paint would use, so its pixels are those of a whole paint; only
// what moves or fades (hands, dragged and fading pictures, later items) is
// painted over a copy of it in each frame.

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr QPainter::RenderHints kHints = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;

int pictureSide(int w, int h, double s)
{
    return int(std::sqrt((w * s) * (w * s) + (h * s) * (h * s)) + 2);
}

QSize square(int side)
{
    return QSize(side, side);
}

// An item's picture is rendered smaller than its square past the picture
// bound, or past its share of its slide's pictures' memory: it stands for
// the whole square and is drawn scaled to it. Any other is drawn as it is.
void drawItemPicture(QPainter& painter, QPoint topLeft, const QPixmap& picture,
                     const BaseItem& item)
{
    const int fullSide = item.fullPictureSide();
    if (!picture.isNull() && picture.width() < fullSide)
        painter.drawPixmap(QRect(topLeft, square(fullSide)), picture);
    else
        painter.drawPixmap(topLeft, picture);
}

// A place worked out in floating point, as a pixel coordinate no later sum
// can overflow; what is no number at all is as far off as anything.
int heldCoordinate(double value)
{
    const double reach = CanvasRenderer::kHandReach;
    if (std::isnan(value))
        return CanvasRenderer::kHandReach;
    return int(qBound(-reach, value, reach));
}

// Modes outside the list show nothing while they play, like STYLE_NONE.
int knownMode(int mode)
{
    return mode >= STYLE_DRAW_BY_HAND && mode <= STYLE_DRAW ? mode : int(STYLE_NONE);
}

bool isDrawMode(int mode)
{
    return mode == STYLE_DRAW_BY_HAND || mode == STYLE_DRAW;
}

int videoDuration(const BaseItem& item)
{
    return item.itemType == ITEM_VIDEO ? static_cast<const VideoItem&>(item).videoduration : 0;
}

// Plain clips have no strokes; sketch clips, texts and pictures have.
bool hasStrokes(const BaseItem& item)
{
    return item.itemType != ITEM_VIDEO || static_cast<const VideoItem&>(item).issketchvideo;
}

} // namespace

// Where an item's pictures and strokes go in the widget.
struct CanvasRenderer::ItemGeometry {
    explicit ItemGeometry(const BaseItem& item);

    int w, h;
    double nw, nh;
    QPoint pos;
    double theta;
    double s;
    int side;
    // Rest position of the square picture.
    QPoint rest;
    // Top-left of the scaled upright item box, and its centre.
    int a, b;
    QPointF pivot;
};

CanvasRenderer::ItemGeometry::ItemGeometry(const BaseItem& item)
    : w(item.width)
    , h(item.height)
    , nw(item.naturalWidth)
    , nh(item.naturalHeight)
    , pos(item.itempos)
    , theta(item.rotation + item.rotationDelta)
{
    double d = std::sqrt(double(w) * w + double(h) * h);
    if (!(d > 0))
        d = 1.0;
    s = (2.0 * (item.resize + item.resizeDelta) + d) / d;
    side = pictureSide(w, h, s);
    rest = QPoint(item.x - (side - w) / 2, item.y - (side - h) / 2);
    a = pos.x() - side / 2 + w / 2 + int(side - w * s) / 2;
    b = pos.y() - side / 2 + h / 2 + int(side - h * s) / 2;
    pivot = QPointF(a + w * s / 2, b + h * s / 2);
}

// One item at one instant of the animation.
struct CanvasRenderer::ItemFrame {
    ItemFrame(BaseItem& item, double now);

    enum Phase { Hidden, Playing, AtRest };
    // What a playing item shows over its strokes, its clip aside.
    enum Overlay { Nothing, FadingPicture, DrawHand, Dragged, FadingIn };

    // Whether the item puts anything over the strokes drawn so far; a clip
    // may show a frame whatever its mode.
    bool drawsOverStrokes() const { return phase == Playing && (overlay != Nothing || clip); }

    ItemGeometry geometry;
    double now;
    int mode;
    Phase phase = Hidden;
    // Progress through the drawing time, 0 to 1.
    double t = 0;
    // Strokes shown: only items that draw their strokes have any.
    int strokes = 0;
    // Draw modes: the picture fades in over the strokes.
    bool fading = false;
    Overlay overlay = Nothing;
    bool clip;
};

CanvasRenderer::ItemFrame::ItemFrame(BaseItem& item, double now)
    : geometry(item)
    , now(now)
    , mode(knownMode(item.drawingmode))
    , clip(item.itemType == ITEM_VIDEO)
{
    const int start = item.startTime + item.timebefore;
    const int end = start + item.drawingtime + item.fadingtime + videoDuration(item);
    // With no drawing time the first instant shows nothing at all.
    if (now < start || (item.drawingtime == 0 && now == start))
        return;
    if (now > end) {
        phase = AtRest;
        return;
    }
    phase = Playing;
    t = item.drawingtime == 0
            ? 1.0
            : qMin(1.0, (now - item.startTime - item.timebefore) / item.drawingtime);
    if (isDrawMode(mode) && hasStrokes(item)) {
        strokes = int(t * item.paths.size());
        fading = now > start + item.drawingtime;
        if (fading)
            overlay = FadingPicture;
        // No hand while the picture fades in.
        else if (mode == STYLE_DRAW_BY_HAND && strokes >= 1 && now > start)
            overlay = DrawHand;
    } else if (mode == STYLE_DRAG_BY_HAND || mode == STYLE_DRAG) {
        overlay = Dragged;
    } else if (mode == STYLE_FADE_IN) {
        overlay = FadingIn;
    }
}

CanvasRenderer::CanvasRenderer(const ProjectPane& pane)
    : pane(pane)
{
}

void CanvasRenderer::setCacheEnabled(bool enabled)
{
    cacheEnabled = enabled;
    kept.valid = false;
}

void CanvasRenderer::compose()
{
    composed = &frameBuffer;
    const QSize size = pane.size();
    if (frameBuffer.size() != size)
        frameBuffer = QImage(size, QImage::Format_RGB32);
    const int mode = ProjectSettings::m_currentMode;
    const bool animating = pane.currentSlide && (mode == MODE_PREVIEW || mode == MODE_EXPORT);
    if (!animating)
        kept.valid = false;
    if (frameBuffer.isNull())
        return;
    if (animating && cacheEnabled) {
        paintKeptAnimation();
        return;
    }
    QPainter painter(&frameBuffer);
    painter.setRenderHints(kHints);
    paintBackdrop(painter);
    if (!pane.currentSlide)
        return;
    if (mode == MODE_EDIT)
        paintEditView(painter);
    else if (animating)
        paintAnimation(painter);
}

void CanvasRenderer::paintBackdrop(QPainter& painter)
{
    painter.fillRect(QRect(QPoint(0, 0), pane.size()), Qt::gray);
    const QRect r = pane.canvasRect();
    painter.fillRect(r, QColor(ProjectSettings::bgColor));
    // At its own size from the canvas's corner; of a larger one only the
    // part on the canvas is read.
    if (pane.currentSlide && !pane.backgroundFile.isEmpty())
        painter.drawImage(r.topLeft(), backgroundPicture());
}

void CanvasRenderer::paintEditView(QPainter& painter)
{
    int number = 1;
    for (BaseItem* item : qAsConst(pane.currentSlide->itemList)) {
        const int side = pictureSide(item->width, item->height, item->scale);
        drawItemPicture(painter,
                        QPoint(item->x - (side - item->width) / 2,
                               item->y - (side - item->height) / 2),
                        item->picture, *item);
        if (item->selected)
            item->renderHolderBox(painter);
        paintDisc(painter, item, side, number++);
    }
}

void CanvasRenderer::paintDisc(QPainter& painter, const BaseItem* item, int side, int number)
{
    const int cx = (item->width - side) / 2 + item->x + side / 2;
    const int cy = (item->height - side) / 2 + item->y + side / 2;
    QPainterPath disc;
    disc.addEllipse(QRectF(cx - 20, cy - 20, 40, 40));
    painter.fillPath(disc, QBrush(pane.discFillColor));
    painter.setPen(pane.discTextColor);
    painter.setFont(QFont("Tahoma", 20, QFont::Bold, false));
    // Longer numbers start further left so that they stay on the disc.
    const int shift = number < 10 ? 0 : number < 100 ? 6 : 11;
    painter.drawText(QPoint(cx - 8 - shift, cy + 9), QString::number(number));
}

void CanvasRenderer::paintAnimation(QPainter& painter)
{
    for (BaseItem* item : qAsConst(pane.currentSlide->itemList))
        paintItem(painter, item, pane.currentTime);
}

void CanvasRenderer::paintKeptAnimation()
{
    const double now = pane.currentTime;
    updateKeptPicture(now);
    if (!drawsOverKept(now)) {
        // Shown and cut for export as it is, without a copy.
        composed = &kept.image;
        return;
    }
    std::memcpy(frameBuffer.bits(), kept.image.constBits(), size_t(kept.image.sizeInBytes()));

    const QList<BaseItem*>& items = pane.currentSlide->itemList;
    QPainter painter(&frameBuffer);
    painter.setRenderHints(kHints);
    BaseItem* active = items.at(kept.restingItems);
    const ItemFrame frame(*active, now);
    if (frame.phase == ItemFrame::Playing)
        paintItemOverStrokes(painter, active, frame, kept.lastPoint);
    for (int i = kept.restingItems + 1; i < items.size(); ++i)
        paintItem(painter, items.at(i), now);
}

bool CanvasRenderer::drawsOverKept(double now)
{
    const QList<BaseItem*>& items = pane.currentSlide->itemList;
    for (int i = kept.restingItems; i < items.size(); ++i) {
        const ItemFrame frame(*items.at(i), now);
        if (i == kept.restingItems ? frame.drawsOverStrokes() : frame.phase != ItemFrame::Hidden)
            return true;
    }
    return false;
}

void CanvasRenderer::updateKeptPicture(double now)
{
    const QList<BaseItem*>& items = pane.currentSlide->itemList;
    int resting = 0;
    while (resting < items.size() && ItemFrame(*items.at(resting), now).phase == ItemFrame::AtRest)
        ++resting;
    const int strokes = resting < items.size() ? ItemFrame(*items.at(resting), now).strokes : 0;

    FrameKey key = frameKey();
    // Resting items stay at rest and strokes only grow while time goes on;
    // anything else is painted again from the backdrop up.
    const bool goesOn = kept.valid && now >= kept.time && kept.restingItems == resting
                        && strokes >= kept.strokes && kept.key == key;
    if (!goesOn) {
        if (kept.image.size() != pane.size())
            kept.image = QImage(pane.size(), QImage::Format_RGB32);
        QPainter painter(&kept.image);
        painter.setRenderHints(kHints);
        paintBackdrop(painter);
        for (int i = 0; i < resting; ++i)
            paintItemAtRest(painter, items.at(i), now);
        // A resting clip may have rendered its frame just now.
        kept.key = frameKey();
        kept.valid = true;
        kept.restingItems = resting;
        kept.strokes = 0;
        kept.lastPoint = QPointF();
    }
    if (strokes > kept.strokes) {
        QPainter painter(&kept.image);
        painter.setRenderHints(kHints);
        kept.lastPoint = paintStrokes(painter, items.at(resting), kept.strokes, strokes,
                                      kept.lastPoint);
        kept.strokes = strokes;
    }
    kept.time = now;
}

CanvasRenderer::FrameKey CanvasRenderer::frameKey()
{
    FrameKey key;
    key.slide = pane.currentSlide;
    key.widget = pane.size();
    key.canvas = QSize(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight);
    key.bgColor = ProjectSettings::bgColor;
    if (pane.currentSlide && !pane.backgroundFile.isEmpty())
        key.background = backgroundPicture().cacheKey();
    if (!pane.currentSlide)
        return key;
    key.items.reserve(pane.currentSlide->itemList.size());
    for (const BaseItem* item : qAsConst(pane.currentSlide->itemList)) {
        key.items.append(ItemKey{item, item->picture.cacheKey(), item->videoFrame.cacheKey(),
                                 item->x, item->y, item->itempos.x(), item->itempos.y(),
                                 item->width, item->height, item->rotation, item->rotationDelta,
                                 item->resize, item->resizeDelta, item->naturalWidth,
                                 item->naturalHeight, item->drawingmode, item->startTime,
                                 item->timebefore, item->drawingtime, item->fadingtime,
                                 videoDuration(*item), int(item->paths.size()),
                                 hasStrokes(*item)});
    }
    return key;
}

void CanvasRenderer::paintItem(QPainter& painter, BaseItem* item, double now)
{
    const ItemFrame frame(*item, now);
    if (frame.phase == ItemFrame::AtRest) {
        paintItemAtRest(painter, item, now);
    } else if (frame.phase == ItemFrame::Playing) {
        const QPointF last = paintStrokes(painter, item, 0, frame.strokes, QPointF());
        paintItemOverStrokes(painter, item, frame, last);
    }
}

void CanvasRenderer::paintItemAtRest(QPainter& painter, BaseItem* item, double now)
{
    qDebug() << "Render :" << now;
    const ItemGeometry g(*item);
    if (item->itemType == ITEM_VIDEO) {
        // Also when the playback began after the clip: its frame then was
        // never rendered, or at a size and turn it no longer has.
        auto* clip = static_cast<VideoItem*>(item);
        clip->showFrameAtRest();
        drawItemPicture(painter, g.rest, clip->videoFrame, *clip);
    } else {
        drawItemPicture(painter, g.rest, item->picture, *item);
    }
}

QPointF CanvasRenderer::paintStrokes(QPainter& painter, BaseItem* item, int from, int to, QPointF last)
{
    if (from >= to)
        return last;
    const ItemGeometry g(*item);
    painter.save();
    painter.translate(g.pivot);
    painter.rotate(g.theta);
    painter.scale(g.s, g.s);
    painter.translate(-g.pivot);
    painter.translate(item->x, item->y);
    // One unit wide before the scaling, so the strokes thicken with the item.
    painter.setPen(QPen());
    painter.setBrush(Qt::NoBrush);
    for (int k = from; k < to; ++k)
        last = item->paths.at(k)->draw(painter, last);
    painter.restore();
    return last;
}

void CanvasRenderer::paintItemOverStrokes(QPainter& painter, BaseItem* item,
                                          const ItemFrame& frame, QPointF lastPoint)
{
    const ItemGeometry& g = frame.geometry;
    switch (frame.overlay) {
    case ItemFrame::FadingPicture: {
        const double faded = frame.now - item->startTime - item->timebefore - item->drawingtime;
        painter.setOpacity(item->fadingtime == 0 ? 1.0
                                                 : qBound(0.0, faded / item->fadingtime, 1.0));
        drawItemPicture(painter, g.rest, item->picture, *item);
        painter.setOpacity(1.0);
        break;
    }
    case ItemFrame::DrawHand:
        paintDrawHand(painter, g, lastPoint);
        break;
    case ItemFrame::Dragged:
        paintDragged(painter, item, frame);
        break;
    case ItemFrame::FadingIn:
        painter.setOpacity(frame.t);
        drawItemPicture(painter, g.rest, item->picture, *item);
        painter.setOpacity(1.0);
        break;
    case ItemFrame::Nothing:
        break;
    }
    paintClipStep(painter, item, frame);
}

void CanvasRenderer::paintDrawHand(QPainter& painter, const ItemGeometry& g, QPointF lastPoint)
{
    const QImage& hand = handPicture(pane.drawHand);
    if (hand.isNull())
        return;
    painter.drawImage(drawHandPlace(g, lastPoint, HANDS_COORD_MAP.value(pane.drawHand)), hand);
}

QPoint CanvasRenderer::drawHandPlace(const BaseItem& item, QPointF strokeEnd, QPoint tipOffset)
{
    return drawHandPlace(ItemGeometry(item), strokeEnd, tipOffset);
}

QPoint CanvasRenderer::drawHandPlace(const ItemGeometry& g, QPointF strokeEnd, QPoint tipOffset)
{
    // The end of the last stroke, turned and scaled with the item about its
    // centre: the pen tip goes there. hypot keeps the distance finite for
    // every finite point.
    const QPointF d = strokeEnd - QPointF(g.nw / 2, g.nh / 2);
    const double r = std::hypot(d.x(), d.y());
    const double phi = std::atan2(d.x(), d.y());
    const double sn = std::sin(phi - g.theta * kRadiansPerDegree);
    const double cs = std::cos(phi - g.theta * kRadiansPerDegree);
    const double x = std::trunc(g.a + (sn * r + g.nw / 2) * g.s) + tipOffset.x();
    const double y = std::trunc(g.b + (cs * r + g.nh / 2) * g.s) + tipOffset.y();
    return QPoint(heldCoordinate(x), heldCoordinate(y));
}

void CanvasRenderer::paintDragged(QPainter& painter, BaseItem* item, const ItemFrame& frame)
{
    const ItemGeometry& g = frame.geometry;
    const int alpha = item->directionAngle();
    item->dragAngle = alpha;
    // The item comes from a canvas width away, whatever the direction.
    const double distance = ProjectSettings::nCanvasWidth * (1 - frame.t);
    const double offX = std::sin(-alpha * kRadiansPerDegree) * distance;
    const double offY = std::cos(alpha * kRadiansPerDegree) * distance;
    drawItemPicture(painter,
                    QPoint(int(g.pos.x() - g.side / 2 + g.nw / 2 - offX),
                           int(g.pos.y() - g.side / 2 + g.nh / 2 - offY)),
                    item->picture, *item);

    const double now = frame.now;
    const int start = item->startTime + item->timebefore;
    if (frame.mode != STYLE_DRAG_BY_HAND || !(start < now)
        || !(now < start + item->drawingtime + item->fadingtime))
        return;
    const QImage& hand = handPicture(pane.dragHand);
    const QPoint tip = HANDS_COORD_MAP.value(pane.dragHand);
    // The grip holds the picture's centre, through the fading time too.
    painter.drawImage(QPointF(g.pos.x() - offX + g.nw / 2 + tip.x(),
                              g.pos.y() - offY + g.nh / 2 + tip.y()),
                      hand);
}

void CanvasRenderer::paintClipStep(QPainter& painter, BaseItem* item, const ItemFrame& frame)
{
    if (item->itemType != ITEM_VIDEO)
        return;
    const double e = frame.now - item->startTime - item->timebefore - item->drawingtime
                     - item->fadingtime;
    if (e <= 0)
        return;
    // The clip plays once its drawing and fading are over, over whatever its
    // drawing mode drew; its sound starts with its first frame.
    auto* clip = static_cast<VideoItem*>(item);
    qDebug() << "Clip" << frame.now
             << item->timebefore + item->drawingtime + item->fadingtime + clip->videoduration
             << item->startTime << item->timebefore << item->drawingtime << item->fadingtime;
    clip->updateVideoFrame(e);
    if (!clip->soundStarted)
        clip->startSoundPlayback();
    drawItemPicture(painter, frame.geometry.rest, clip->videoFrame, *clip);
}

const QImage& CanvasRenderer::handPicture(const QString& path)
{
    auto it = handPictures.find(path);
    if (it == handPictures.end()) {
        // A path with no picture gives a null image: no hand, and the frame goes on.
        it = handPictures.insert(
            path, QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return it.value();
}

const QImage& CanvasRenderer::backgroundPicture()
{
    const QString path = TEMP_WORK_PATH + pane.backgroundFile;
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const QSize canvas(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight);
    if (path != background.path || modified != background.modified
        || canvas != background.canvas || !info.exists()) {
        background.path = path;
        background.modified = modified;
        background.canvas = canvas;
        const QImage picture = readBackground(path, canvas);
        // Read again only when the file or the canvas changes: said once.
        if (picture.isNull() && info.isFile())
            qWarning() << "The background picture cannot be read:" << pane.backgroundFile;
        background.image = picture.convertToFormat(picture.hasAlphaChannel()
                                                       ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    }
    return background.image;
}

QImage CanvasRenderer::readBackground(const QString& path, QSize canvas)
{
    // The picture is drawn at its own size from the canvas's top-left, and
    // only the part on the canvas reaches the film: a picture larger than
    // the canvas is decoded for that part alone, never whole, since a file
    // of a megabyte may declare a picture of a gigabyte.
    QImageReader reader(path);
    QBuffer document;
    SvgPictures::bound(reader, document);
    const PictureLayout layout = PictureLayout::of(reader);
    const QSize size = layout.size;
    if (!layout.isValid())
        return QImage();
    const QRect shown = QRect(QPoint(0, 0), size) & QRect(QPoint(0, 0), canvas);
    const bool whole = !canvas.isValid() || shown.size() == size;
    if (BaseItem::withinReadBound(layout, QSize(), whole ? QRect() : shown)) {
        if (!whole)
            reader.setClipRect(shown);
        return reader.read();
    }
    // A decoder that cannot cut within the bound would decode the whole
    // picture first: it is read at the size item pictures are held at, and
    // the part on the canvas is drawn at its full size, as item pictures are.
    const int side = BaseItem::kMaxPictureSide;
    QSize bounded = size;
    if (qMax(size.width(), size.height()) > side)
        bounded = size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const double fx = double(bounded.width()) / size.width();
    const double fy = double(bounded.height()) / size.height();
    const QRect part = QRect(QPoint(0, 0), bounded)
                       & QRect(0, 0, qMax(1, int(std::ceil(shown.width() * fx))),
                               qMax(1, int(std::ceil(shown.height() * fy))));
    const QImage picture = BaseItem::readScaledPicture(path, bounded).copy(part);
    if (picture.isNull())
        return picture;
    return picture.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CanvasRenderer::exportFrame()
{
    // The film holds the canvas rectangle alone, at exactly the canvas size,
    // even where the widget is too small to show all of it.
    const QImage& frame = *composed;
    const QRect r = pane.canvasRect();
    if (frame.rect().contains(r))
        return QImage(frame.constScanLine(r.y()) + r.x() * 4, r.width(), r.height(),
                      frame.bytesPerLine(), frame.format());
    if (exportBuffer.size() != r.size())
        exportBuffer = QImage(r.size(), QImage::Format_RGB32);
    exportBuffer.fill(Qt::black);
    const QRect shown = r & frame.rect();
    if (!shown.isEmpty()) {
        QPainter painter(&exportBuffer);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(shown.topLeft() - r.topLeft(), frame, shown);
    }
    return exportBuffer;
}
