#include "projectpane.h"

#include "baseitem.h"
#include "handscoordmap.h"
#include "imageitem.h"
#include "pathitem.h"
#include "projectsettings.h"
#include "prompts.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "textdialog.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

ProjectPane::ProjectPane(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    // Every paint covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeContextMenu();
}

// A cut item on the clipboard is a child of the canvas and goes with it.
ProjectPane::~ProjectPane()
{
    delete videoEncoder;
}

QRect ProjectPane::canvasRect() const
{
    const int cw = ProjectSettings::nCanvasWidth;
    const int ch = ProjectSettings::nCanvasHeight;
    return QRect((width() - cw) / 2, (height() - ch) / 2, cw, ch);
}

void ProjectPane::showSlide(Slide* slide)
{
    currentSlide = slide;
    if (selectedItem)
        selectedItem->selected = false;
    selectedItem = nullptr;
    currentTime = 0;
    repaint();
}

void ProjectPane::renderPreview(double ms)
{
    currentTime = ms;
    if (ProjectSettings::m_currentMode != MODE_EXPORT || !videoEncoder) {
        repaint();
        return;
    }
    // The film gets every frame the clock asks for, whether or not the window
    // is on screen: a hidden or minimised widget is never painted.
    composeFrame();
    recordFrame(frameBuffer);
    // Shown as composed, not composed twice.
    frameComposed = true;
    repaint();
    frameComposed = false;
}

bool ProjectPane::initExport(QString projectPath)
{
    if (!projectPath.isEmpty() && !projectPath.endsWith(".mp4", Qt::CaseInsensitive))
        projectPath += ".mp4";
    exportPath = projectPath;
    tempVideoPath.clear();
    const QString proposal = projectPath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/NameYourVideo.mp4"
        : projectPath;
    exportPath = Prompts::getSaveFileName(this, tr("Export Project"), proposal,
                                          tr("mp4 files (*.mp4)"));
    if (exportPath.trimmed().isEmpty())
        return false;
    // A name typed without an extension would give ffmpeg no container to write.
    if (QFileInfo(exportPath).suffix().isEmpty())
        exportPath += ".mp4";
    if (!videoEncoder)
        videoEncoder = new QVideoEncoder();
    tempVideoPath = Utils::getTempFile(".mp4");
    if (!videoEncoder->createFile(tempVideoPath, ProjectSettings::nCanvasWidth,
                                  ProjectSettings::nCanvasHeight, 0, 1, 25)) {
        Prompts::warning(this, tr("Export failed"),
                         tr("The video could not be started at %1x%2.")
                             .arg(ProjectSettings::nCanvasWidth)
                             .arg(ProjectSettings::nCanvasHeight));
        QFile::remove(tempVideoPath);
        tempVideoPath.clear();
        exportPath.clear();
        return false;
    }
    return true;
}

void ProjectPane::stopPreview()
{
    if (!currentSlide)
        return;
    currentTime = 0;
    stopClipSound();
    if (videoEncoder && ProjectSettings::m_currentMode == MODE_EXPORT) {
        videoEncoder->close();
        emit finishExport(tempVideoPath, exportPath);
    } else if (videoEncoder && videoEncoder->isOk()) {
        // Stopped by the user during an export: the unfinished film is of no
        // use to anyone, and an open encoder would hold its file.
        videoEncoder->close();
        QFile::remove(tempVideoPath);
    }
    exportPath.clear();
    tempVideoPath.clear();
}

void ProjectPane::stopClipSound()
{
    if (!currentSlide)
        return;
    for (BaseItem* item : qAsConst(currentSlide->itemList)) {
        if (item->itemType == ITEM_VIDEO)
            static_cast<VideoItem*>(item)->stopSoundPlayback();
    }
}

// --- Painting ---------------------------------------------------------------
//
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

// Item pictures are rendered at most BaseItem::kMaxPictureSide pixels on a
// side: one at that bound stands for a larger item and is drawn scaled to
// the item's full size; any other is drawn as it is.
void drawItemPicture(QPainter& painter, QPoint topLeft, const QPixmap& picture, QSize fullSize)
{
    if (qMax(picture.width(), picture.height()) >= BaseItem::kMaxPictureSide
        && picture.size() != fullSize)
        painter.drawPixmap(QRect(topLeft, fullSize), picture);
    else
        painter.drawPixmap(topLeft, picture);
}

QSize square(int side)
{
    return QSize(side, side);
}

QSize naturalSize(const BaseItem& item)
{
    return QSize(int(item.naturalWidth), int(item.naturalHeight));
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
struct ProjectPane::ItemGeometry {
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

ProjectPane::ItemGeometry::ItemGeometry(const BaseItem& item)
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
struct ProjectPane::ItemFrame {
    ItemFrame(BaseItem& item, double now);

    enum Phase { Hidden, Playing, AtRest };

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
};

ProjectPane::ItemFrame::ItemFrame(BaseItem& item, double now)
    : geometry(item)
    , now(now)
    , mode(knownMode(item.drawingmode))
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
    }
}

void ProjectPane::setFrameCacheEnabled(bool enabled)
{
    frameCacheEnabled = enabled;
    kept.valid = false;
}

void ProjectPane::paintEvent(QPaintEvent*)
{
    if (!frameComposed)
        composeFrame();
    QPainter painter(this);
    painter.setRenderHints(kHints);
    painter.drawImage(QPoint(0, 0), frameBuffer);
}

void ProjectPane::composeFrame()
{
    if (frameBuffer.size() != size())
        frameBuffer = QImage(size(), QImage::Format_RGB32);
    const int mode = ProjectSettings::m_currentMode;
    const bool animating = currentSlide && (mode == MODE_PREVIEW || mode == MODE_EXPORT);
    if (!animating)
        kept.valid = false;
    if (frameBuffer.isNull())
        return;
    if (animating && frameCacheEnabled) {
        paintKeptAnimation();
        return;
    }
    QPainter painter(&frameBuffer);
    painter.setRenderHints(kHints);
    paintBackdrop(painter);
    if (!currentSlide)
        return;
    if (mode == MODE_EDIT)
        paintEditView(painter);
    else if (animating)
        paintAnimation(painter);
}

void ProjectPane::paintBackdrop(QPainter& painter)
{
    painter.fillRect(rect(), Qt::gray);
    const QRect r = canvasRect();
    painter.fillRect(r, QColor(ProjectSettings::bgColor));
    // Neither scaled nor clipped: a larger picture overflows the canvas.
    if (currentSlide && !backgroundFile.isEmpty())
        painter.drawImage(r.topLeft(), backgroundPicture());
}

void ProjectPane::paintEditView(QPainter& painter)
{
    int number = 1;
    for (BaseItem* item : qAsConst(currentSlide->itemList)) {
        const int side = pictureSide(item->width, item->height, item->scale);
        drawItemPicture(painter,
                        QPoint(item->x - (side - item->width) / 2,
                               item->y - (side - item->height) / 2),
                        item->picture, square(side));
        if (item->selected)
            item->renderHolderBox(painter);
        paintDisc(painter, item, side, number++);
    }
}

void ProjectPane::paintDisc(QPainter& painter, const BaseItem* item, int side, int number)
{
    const int cx = (item->width - side) / 2 + item->x + side / 2;
    const int cy = (item->height - side) / 2 + item->y + side / 2;
    QPainterPath disc;
    disc.addEllipse(QRectF(cx - 20, cy - 20, 40, 40));
    painter.fillPath(disc, QBrush(discFillColor));
    painter.setPen(discTextColor);
    painter.setFont(QFont("Tahoma", 20, QFont::Bold, false));
    // Longer numbers start further left so that they stay on the disc.
    const int shift = number < 10 ? 0 : number < 100 ? 6 : 11;
    painter.drawText(QPoint(cx - 8 - shift, cy + 9), QString::number(number));
}

void ProjectPane::paintAnimation(QPainter& painter)
{
    for (BaseItem* item : qAsConst(currentSlide->itemList))
        paintItem(painter, item, currentTime);
}

void ProjectPane::paintKeptAnimation()
{
    const double now = currentTime;
    updateKeptPicture(now);
    std::memcpy(frameBuffer.bits(), kept.image.constBits(), size_t(kept.image.sizeInBytes()));

    const QList<BaseItem*>& items = currentSlide->itemList;
    if (kept.restingItems >= items.size())
        return;
    QPainter painter(&frameBuffer);
    painter.setRenderHints(kHints);
    BaseItem* active = items.at(kept.restingItems);
    const ItemFrame frame(*active, now);
    if (frame.phase == ItemFrame::Playing)
        paintItemOverStrokes(painter, active, frame, kept.lastPoint);
    for (int i = kept.restingItems + 1; i < items.size(); ++i)
        paintItem(painter, items.at(i), now);
}

void ProjectPane::updateKeptPicture(double now)
{
    const QList<BaseItem*>& items = currentSlide->itemList;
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
        if (kept.image.size() != size())
            kept.image = QImage(size(), QImage::Format_RGB32);
        QPainter painter(&kept.image);
        painter.setRenderHints(kHints);
        paintBackdrop(painter);
        for (int i = 0; i < resting; ++i)
            paintItemAtRest(painter, items.at(i), now);
        kept.key = std::move(key);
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

ProjectPane::FrameKey ProjectPane::frameKey()
{
    FrameKey key;
    key.slide = currentSlide;
    key.widget = size();
    key.canvas = QSize(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight);
    key.bgColor = ProjectSettings::bgColor;
    if (currentSlide && !backgroundFile.isEmpty())
        key.background = backgroundPicture().cacheKey();
    if (!currentSlide)
        return key;
    key.items.reserve(currentSlide->itemList.size());
    for (const BaseItem* item : qAsConst(currentSlide->itemList)) {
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

void ProjectPane::paintItem(QPainter& painter, BaseItem* item, double now)
{
    const ItemFrame frame(*item, now);
    if (frame.phase == ItemFrame::AtRest) {
        paintItemAtRest(painter, item, now);
    } else if (frame.phase == ItemFrame::Playing) {
        const QPointF last = paintStrokes(painter, item, 0, frame.strokes, QPointF());
        paintItemOverStrokes(painter, item, frame, last);
    }
}

void ProjectPane::paintItemAtRest(QPainter& painter, BaseItem* item, double now)
{
    qDebug() << "Render :" << now;
    const ItemGeometry g(*item);
    if (item->itemType == ITEM_VIDEO)
        drawItemPicture(painter, g.rest, item->videoFrame, naturalSize(*item));
    else
        drawItemPicture(painter, g.rest, item->picture, square(g.side));
}

QPointF ProjectPane::paintStrokes(QPainter& painter, BaseItem* item, int from, int to, QPointF last)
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

void ProjectPane::paintItemOverStrokes(QPainter& painter, BaseItem* item, const ItemFrame& frame,
                                       QPointF lastPoint)
{
    const ItemGeometry& g = frame.geometry;
    const double now = frame.now;
    switch (frame.mode) {
    case STYLE_DRAW_BY_HAND:
    case STYLE_DRAW:
        if (!hasStrokes(*item))
            break;
        if (frame.fading) {
            const double faded = now - item->startTime - item->timebefore - item->drawingtime;
            painter.setOpacity(item->fadingtime == 0 ? 1.0
                                                     : qBound(0.0, faded / item->fadingtime, 1.0));
            drawItemPicture(painter, g.rest, item->picture, square(g.side));
            painter.setOpacity(1.0);
        } else if (frame.mode == STYLE_DRAW_BY_HAND && frame.strokes >= 1
                   && now > item->startTime + item->timebefore) {
            paintDrawHand(painter, g, lastPoint);
        }
        break;
    case STYLE_DRAG_BY_HAND:
    case STYLE_DRAG:
        paintDragged(painter, item, frame);
        break;
    case STYLE_FADE_IN:
        painter.setOpacity(frame.t);
        drawItemPicture(painter, g.rest, item->picture, square(g.side));
        painter.setOpacity(1.0);
        break;
    default:
        break;
    }
    paintClipStep(painter, item, frame);
}

void ProjectPane::paintDrawHand(QPainter& painter, const ItemGeometry& g, QPointF lastPoint)
{
    const QImage& hand = handPicture(drawHand);
    if (hand.isNull())
        return;
    // The end of the last stroke, turned and scaled with the item about its
    // centre: the pen tip goes there.
    const QPointF d = lastPoint - QPointF(g.nw / 2, g.nh / 2);
    const double r = std::sqrt(d.x() * d.x() + d.y() * d.y());
    const double phi = std::atan2(d.x(), d.y());
    const double sn = std::sin(phi - g.theta * kRadiansPerDegree);
    const double cs = std::cos(phi - g.theta * kRadiansPerDegree);
    const QPoint tip = HANDS_COORD_MAP.value(drawHand);
    painter.drawImage(QPoint(int(g.a + (sn * r + g.nw / 2) * g.s) + tip.x(),
                             int(g.b + (cs * r + g.nh / 2) * g.s) + tip.y()),
                      hand);
}

void ProjectPane::paintDragged(QPainter& painter, BaseItem* item, const ItemFrame& frame)
{
    const ItemGeometry& g = frame.geometry;
    const int alpha = item->propertiesDialog.getDragAngle(item->dragdirection);
    item->dragAngle = alpha;
    // The item comes from a canvas width away, whatever the direction.
    const double distance = ProjectSettings::nCanvasWidth * (1 - frame.t);
    const double offX = std::sin(-alpha * kRadiansPerDegree) * distance;
    const double offY = std::cos(alpha * kRadiansPerDegree) * distance;
    drawItemPicture(painter,
                    QPoint(int(g.pos.x() - g.side / 2 + g.nw / 2 - offX),
                           int(g.pos.y() - g.side / 2 + g.nh / 2 - offY)),
                    item->picture, square(g.side));

    const double now = frame.now;
    const int start = item->startTime + item->timebefore;
    if (frame.mode != STYLE_DRAG_BY_HAND || !(start < now)
        || !(now < start + item->drawingtime + item->fadingtime))
        return;
    const QImage& hand = handPicture(dragHand);
    const QPoint tip = HANDS_COORD_MAP.value(dragHand);
    // The grip holds the picture's centre, through the fading time too.
    painter.drawImage(QPointF(g.pos.x() - offX + g.nw / 2 + tip.x(),
                              g.pos.y() - offY + g.nh / 2 + tip.y()),
                      hand);
}

void ProjectPane::paintClipStep(QPainter& painter, BaseItem* item, const ItemFrame& frame)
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
    drawItemPicture(painter, frame.geometry.rest, clip->videoFrame, naturalSize(*item));
}

const QImage& ProjectPane::handPicture(const QString& path)
{
    auto it = handPictures.find(path);
    if (it == handPictures.end()) {
        // A path with no picture gives a null image: no hand, and the frame goes on.
        it = handPictures.insert(
            path, QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return it.value();
}

const QImage& ProjectPane::backgroundPicture()
{
    const QString path = TEMP_WORK_PATH + backgroundFile;
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (path != background.path || modified != background.modified || !info.exists()) {
        background.path = path;
        background.modified = modified;
        const QImage picture(path);
        background.image = picture.convertToFormat(picture.hasAlphaChannel()
                                                       ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    }
    return background.image;
}

void ProjectPane::recordFrame(const QImage& frame)
{
    qDebug() << "Export frame" << currentTime;
    // The film holds the canvas rectangle alone, at exactly the canvas size,
    // even where the widget is too small to show all of it.
    const QRect r = canvasRect();
    if (exportFrame.size() != r.size())
        exportFrame = QImage(r.size(), QImage::Format_RGB32);
    if (frame.rect().contains(r)) {
        const size_t rowBytes = size_t(r.width()) * 4;
        for (int row = 0; row < r.height(); ++row)
            std::memcpy(exportFrame.scanLine(row), frame.constScanLine(r.y() + row) + r.x() * 4,
                        rowBytes);
    } else {
        exportFrame.fill(Qt::black);
        const QRect shown = r & frame.rect();
        if (!shown.isEmpty()) {
            QPainter painter(&exportFrame);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(shown.topLeft() - r.topLeft(), frame, shown);
        }
    }
    videoEncoder->encodeImage(exportFrame);
}

// --- Editing ----------------------------------------------------------------
//
// Everything acts on the current slide's item list in widget coordinates. The
// commands check their own conditions: their keys reach them whether or not
// the menu would offer them.

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool isVideo(const BaseItem* item)
{
    return item && item->itemType == ITEM_VIDEO;
}

bool isText(const BaseItem* item)
{
    return item && item->itemType == ITEM_TEXT;
}

// Where an item stands and when it plays.
void takePlaceAndTimings(BaseItem& item, const BaseItem& from)
{
    item.x = from.x;
    item.y = from.y;
    item.itempos = from.itempos;
    item.timebefore = from.timebefore;
    item.drawingtime = from.drawingtime;
    item.timeafter = from.timeafter;
    item.fadingtime = from.fadingtime;
}

} // namespace

QString ProjectPane::defaultDrawHand()
{
    return QStringLiteral(":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png");
}

QString ProjectPane::defaultDragHand()
{
    return QStringLiteral(":/res/hands/750_drag/All/drag.hand_750.png");
}

void ProjectPane::makeContextMenu()
{
    contextMenu = new QMenu(this);
    editAction = addCommand(":/res/16.edit.png", "Edit", QKeySequence(Qt::CTRL | Qt::Key_E),
                            &ProjectPane::OnItemEdit);
    contextMenu->addSeparator();
    orderUpAction = addCommand(":/res/16.order.up.png", "Order Up",
                               QKeySequence(Qt::SHIFT | Qt::Key_Up), &ProjectPane::OnItemOrderUp);
    orderDownAction = addCommand(":/res/16.order.down.png", "Order Down",
                                 QKeySequence(Qt::SHIFT | Qt::Key_Down),
                                 &ProjectPane::OnItemOrderDown);
    contextMenu->addSeparator();
    cutAction = addCommand(":/res/16.cut.png", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X),
                           &ProjectPane::OnItemCut);
    copyAction = addCommand(":/res/16.copy.png", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
                            &ProjectPane::OnItemCopy);
    pasteAction = addCommand(":/res/16.paste.png", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V),
                             &ProjectPane::OnItemPaste);
    duplicateAction = addCommand(":/res/16.duplicate.png", "Duplicate",
                                 QKeySequence(Qt::CTRL | Qt::Key_D),
                                 &ProjectPane::OnItemDuplicate);
    deleteAction = addCommand(":/res/16.delete.png", "Delete", QKeySequence(Qt::Key_Delete),
                              &ProjectPane::OnItemDelete);
    contextMenu->addSeparator();
    propertiesAction = addCommand(":/res/16.scene.png", "Properties",
                                  QKeySequence(Qt::CTRL | Qt::Key_R),
                                  &ProjectPane::OnOpenProperties);
}

QAction* ProjectPane::addCommand(const QString& icon, const QString& text, const QKeySequence& key,
                                 void (ProjectPane::*slot)())
{
    QAction* action = contextMenu->addAction(QIcon(icon), text);
    // The action shows its key; the key itself works through the window's
    // shortcut, also while the menu is closed.
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
    return action;
}

void ProjectPane::contextMenuEvent(QContextMenuEvent* event)
{
    const BaseItem* item = selectedItem;
    editAction->setEnabled(isText(item));
    orderUpAction->setEnabled(item);
    orderDownAction->setEnabled(item);
    cutAction->setEnabled(item && !isVideo(item));
    copyAction->setEnabled(item && !isVideo(item));
    pasteAction->setEnabled(clipboardItem);
    duplicateAction->setEnabled(item && !isVideo(item));
    deleteAction->setEnabled(item);
    propertiesAction->setEnabled(item);
    // The open menu takes the mouse: the release of the press that opened it
    // never reaches the canvas, so the gesture ends here.
    mouseDown = false;
    moving = false;
    contextMenu->popup(event->globalPos());
}

void ProjectPane::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat("text/plain"))
        event->acceptProposedAction();
}

void ProjectPane::dropEvent(QDropEvent*) {}

// --- Selection and the mouse -------------------------------------------------

void ProjectPane::checkSelection(QPointF point)
{
    if (!currentSlide)
        return;
    clearSelection();
    const QPoint p = point.toPoint();
    const QList<BaseItem*>& items = currentSlide->itemList;
    // The last item is drawn on top: it is the one under the pointer.
    for (int i = items.size() - 1; i >= 0; --i) {
        BaseItem* item = items.at(i);
        if (item->isInside(p)) {
            markSelected(item);
            return;
        }
    }
}

void ProjectPane::setSelection(BaseItem* item)
{
    if (!currentSlide)
        return;
    clearSelection();
    if (item && currentSlide->itemList.contains(item))
        markSelected(item);
}

void ProjectPane::markSelected(BaseItem* item)
{
    item->selected = true;
    selectedItem = item;
    item->update(false);
}

void ProjectPane::clearSelection()
{
    if (!currentSlide)
        return;
    for (BaseItem* item : qAsConst(currentSlide->itemList))
        item->selected = false;
    update();
    selectedItem = nullptr;
}

BaseItem* ProjectPane::getSelection()
{
    if (!currentSlide)
        return nullptr;
    for (BaseItem* item : qAsConst(currentSlide->itemList))
        if (item->selected)
            return item;
    return nullptr;
}

QPoint ProjectPane::onCanvas(QPoint point)
{
    return point;
}

void ProjectPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    checkSelection(event->localPos().toPoint());
    update();
}

void ProjectPane::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    mouseDown = true;
    if (!selectedItem)
        return;
    pressPos = event->localPos().toPoint();
    // The hit test also records whether a corner handle was hit.
    if (selectedItem->isInside(pressPos)) {
        startX = selectedItem->x;
        startY = selectedItem->y;
        startItemPos = selectedItem->itempos;
        moving = true;
    }
}

void ProjectPane::mouseMoveEvent(QMouseEvent* event)
{
    if (BaseItem* item = selectedItem) {
        const QPoint pointer = event->localPos().toPoint();
        const QPoint offset = pointer - pressPos;
        if (item->handleGrabbed) {
            turnAndEnlarge(item, pointer, offset);
        } else if (moving) {
            item->x = startX + offset.x();
            item->y = startY + offset.y();
            item->itempos = startItemPos + offset;
            item->update(false);
        }
    }
    update();
}

void ProjectPane::turnAndEnlarge(BaseItem* item, QPoint pointer, QPoint offset)
{
    const QPoint centre(item->itempos.x() + item->width / 2, item->itempos.y() + item->height / 2);
    const QPoint grab = item->grabPoint - centre;
    const QPoint now = pointer - centre;
    // Angles from the downward vertical towards +x: the sweep from the grab
    // point to the pointer is positive clockwise on the screen.
    item->rotationDelta = int(std::atan2(grab.x(), grab.y()) * kDegreesPerRadian
                              + int(-std::atan2(now.x(), now.y()) * kDegreesPerRadian));
    const QPoint dragged = grab + offset;
    item->resizeDelta = int(std::sqrt(double(dragged.x() * dragged.x() + dragged.y() * dragged.y())))
                        - int(std::sqrt(double(grab.x() * grab.x() + grab.y() * grab.y())));
    qDebug() << "Changes: " << item->resizeDelta << " degree: " << item->rotationDelta;
    item->update(true);
}

void ProjectPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && selectedItem && currentSlide) {
        BaseItem* item = selectedItem;
        if (item->handleGrabbed) {
            // The corners and the picture already show the deltas.
            item->resize += item->resizeDelta;
            item->rotation += item->rotationDelta;
            item->resizeDelta = 0;
            item->rotationDelta = 0;
            // The press on the handle armed a move too; it ends with the turn,
            // or the next drag from outside the item would carry it along.
            moving = false;
        } else if (moving) {
            moving = false;
        } else if (mouseDown) {
            // A click that missed the selected item lets go of it.
            item->selected = false;
            selectedItem = nullptr;
        }
        refreshSlide();
    }
    mouseDown = false;
}

void ProjectPane::refreshSlide()
{
    update();
    if (currentSlide)
        currentSlide->update();
}

// --- Commands ---------------------------------------------------------------

void ProjectPane::OnItemEdit()
{
    if (isText(selectedItem))
        openTextWindow(static_cast<TextItem*>(selectedItem.data()));
}

void ProjectPane::openTextWindow(TextItem* item)
{
    auto* dialog = new TextDialog(this);
    // Each Edit opens a window of its own; a closed one is of no further use.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->init(item);
    connect(dialog, &TextDialog::updateText, this, &ProjectPane::OnTextEdited);
    dialog->show();
}

void ProjectPane::OnTextEdited(TextItem* item)
{
    if (!item)
        return;
    BaseItem* old = selectedItem;
    const int e = currentSlide && old ? currentSlide->itemList.indexOf(old) : -1;
    // The text window hands its new item over: one that finds no place here
    // has no other owner.
    if (e < 0) {
        item->deleteLater();
        return;
    }
    item->itemindex = e;
    takePlaceAndTimings(*item, *old);
    item->update(true);
    currentSlide->itemList[e] = item;
    // The new text is what the user is working on; the old one is on no slide
    // now. The text window may still be inside its own signal, so the old item
    // goes once control is back in the event loop.
    old->selected = false;
    old->deleteLater();
    item->selected = true;
    selectedItem = item;
    refreshSlide();
}

void ProjectPane::OnItemCut()
{
    // A clip would stay off its slide for good: Paste never makes one.
    if (!currentSlide || !selectedItem || isVideo(selectedItem))
        return;
    BaseItem* item = selectedItem;
    currentSlide->itemList.removeAll(item);
    item->selected = false;
    holdOnClipboard(item, false);
    selectedItem = nullptr;
    refreshSlide();
}

void ProjectPane::OnItemCopy()
{
    if (!selectedItem || isVideo(selectedItem))
        return;
    holdOnClipboard(selectedItem, true);
}

void ProjectPane::holdOnClipboard(BaseItem* item, bool copy)
{
    if (clipboardItem != item)
        releaseClipboard();
    clipboardItem = item;
    copyMode = copy;
    if (!copy)
        item->setParent(this);
}

void ProjectPane::releaseClipboard()
{
    // A cut item is on no slide: when the clipboard lets go of it, nothing
    // holds it any more.
    if (clipboardItem && !copyMode)
        clipboardItem->deleteLater();
    clipboardItem = nullptr;
    copyMode = false;
}

void ProjectPane::OnItemDuplicate()
{
    if (!selectedItem || isVideo(selectedItem))
        return;
    OnItemCopy();
    OnItemPaste();
}

void ProjectPane::OnItemPaste()
{
    if (!currentSlide || !clipboardItem || isVideo(clipboardItem))
        return;
    const BaseItem& source = *clipboardItem;
    BaseItem* item = makePastedItem(source);
    QString media = TEMP_WORK_PATH + source.svgpath;
    if (copyMode) {
        const QString copy = Utils::getTempFile(".svg");
        QFile::copy(media, copy);
        media = copy;
    }
    item->loadImage(media);
    item->itemindex = currentSlide->itemList.size();
    takePlaceAndTimings(*item, source);
    item->width = source.width;
    item->height = source.height;
    item->rotation = source.rotation;
    item->resize = source.resize;
    item->naturalWidth = source.naturalWidth;
    item->naturalHeight = source.naturalHeight;
    item->drawingmode = source.drawingmode;
    item->dragdirection = source.dragdirection;
    if (selectedItem)
        selectedItem->selected = false;
    item->selected = true;
    selectedItem = item;
    currentSlide->addItem(item);
    releaseClipboard();
    refreshSlide();
}

BaseItem* ProjectPane::makePastedItem(const BaseItem& source)
{
    if (!isText(&source))
        return new ImageItem();
    const auto* text = static_cast<const TextItem*>(&source);
    auto* item = new TextItem();
    item->text = text->text;
    item->font = text->font;
    item->textColor = text->textColor;
    item->fontsize = text->fontsize;
    item->alignment = text->alignment;
    item->bold = text->bold;
    item->italic = text->italic;
    item->rtl = text->rtl;
    return item;
}

void ProjectPane::OnItemDelete()
{
    if (currentSlide && selectedItem) {
        BaseItem* item = selectedItem;
        currentSlide->itemList.removeAll(item);
        // The clipboard and the selection forget it by themselves.
        delete item;
        currentSlide->update();
    }
    update();
}

void ProjectPane::OnItemOrderUp()
{
    if (!currentSlide || !selectedItem)
        return;
    // Up in the menu is one place earlier: drawn under, played sooner.
    currentSlide->moveActiveItemDown(selectedItem);
    refreshSlide();
}

void ProjectPane::OnItemOrderDown()
{
    if (!currentSlide || !selectedItem)
        return;
    currentSlide->moveActiveItemUp(selectedItem);
    refreshSlide();
}

void ProjectPane::OnOpenProperties()
{
    if (selectedItem)
        selectedItem->openProperties();
}

void ProjectPane::bringToFocus(BaseItem* item)
{
    if (!item)
        return;
    const int w = width();
    const int h = height();
    item->x = w / 2 - item->width / 2;
    item->y = h / 2 - item->height / 2;
    item->itempos = QPoint((w - item->width) / 2, (h - item->height) / 2);
    item->update(false);
    repaint();
}

// --- Backgrounds, hands, thumbnail, reset -----------------------------------

void ProjectPane::setBackground(QString file)
{
    if (file.isEmpty()) {
        backgroundFile.clear();
        return;
    }
    // A name of its own, also for a second background within one second.
    const QString name = Utils::getSecondsName("bg-", ".jpg");
    if (!QFile::copy(file, TEMP_WORK_PATH + name))
        qWarning() << "Background could not be copied:" << file;
    backgroundFile = name;
}

void ProjectPane::setBackgroundImage(QString name)
{
    // The name comes from a project file: it may only name a file inside the
    // working folder.
    if (!name.isEmpty() && !Utils::isBareFileName(name)) {
        qWarning() << "Background name is not a bare file name, ignored:" << name;
        name.clear();
    }
    backgroundFile = name;
}

void ProjectPane::setDrawHand(QString path)
{
    drawHand = path;
}

void ProjectPane::setDragHand(QString path)
{
    dragHand = path;
}

void ProjectPane::updateSlidePixmap()
{
    if (currentSlide)
        currentSlide->thumbnail = grab(canvasRect());
}

void ProjectPane::reset()
{
    currentSlide = nullptr;
    selectedItem = nullptr;
    releaseClipboard();
    mouseDown = false;
    moving = false;
    exportPath.clear();
    // The working folder is emptied for the new project: the old name would
    // point to nothing, and a save would write it.
    backgroundFile.clear();
    // A new or opened project starts without an encoder.
    delete videoEncoder;
    videoEncoder = nullptr;
    drawHand = defaultDrawHand();
    dragHand = defaultDragHand();
    update();
}
