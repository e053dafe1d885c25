#include "baseitem.h"

#include "pathitem.h"
#include "picturelayout.h"
#include "pngrowreader.h"
#include "sharedreadings.h"
#include "svgpictures.h"
#include "utils.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QSvgRenderer>
#include <QtConcurrent>

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Half the edge of a corner handle; a handle covers corner - 6 to corner + 7.
constexpr int kHandleReach = 6;

// Rounds halves away from zero, also for points left of or above the widget.
int roundHalfAway(double value)
{
    return int(std::round(value));
}

double diagonal(double w, double h)
{
    return std::sqrt(w * w + h * h);
}

// What a project file may give a time, so that no arithmetic on it can
// overflow: up to a day.
constexpr int kMaxTiming = 24 * 60 * 60 * 1000;
constexpr int kAnyInt = std::numeric_limits<int>::max();

void warnOutOfRange(const QString& name, const QString& value)
{
    qWarning().noquote() << QString("Item element <%1> holds \"%2\", not a number in its range: "
                                    "read as 0")
                                .arg(name, value.left(40));
}

// A whole number in [low, high]; anything else reads as 0.
int readInteger(const QString& name, const QString& value, int low, int high)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok && number >= low && number <= high)
        return number;
    warnOutOfRange(name, value);
    return 0;
}

// A real number in [-limit, limit], cut to a whole one; anything else reads as 0.
int readTruncated(const QString& name, const QString& value, int limit)
{
    bool ok = false;
    const double number = std::trunc(value.toDouble(&ok));
    if (ok && std::isfinite(number) && std::abs(number) <= limit)
        return int(number);
    warnOutOfRange(name, value);
    return 0;
}

} // namespace

BaseItem::BaseItem() = default;

BaseItem::BaseItem(BaseItem*)
    : BaseItem()
{
}

BaseItem::~BaseItem() = default;

void BaseItem::moveBy(QPoint by)
{
    x += by.x();
    y += by.y();
    itempos += by;
    grabPoint += by;
}

void BaseItem::update(bool withImage)
{
    const int w = width;
    const int h = height;
    // In floating point: w*w + h*h overflows an int for very large pictures.
    const double d = diagonal(w, h);
    const double g = double(float(rotationDelta + rotation) * -0.017453292f);
    const double length = resizeDelta + (resize + d * 0.5);
    const double baseAngles[4] = {std::atan2(w, h), std::atan2(w, -h), std::atan2(-w, -h),
                                  std::atan2(-w, h)};
    corners.resize(4);
    for (int k = 0; k < 4; ++k)
        corners[k] = QPoint(int(std::sin(baseAngles[k] + g) * length),
                            int(std::cos(baseAngles[k] + g) * length));
    if (withImage)
        updateImage();
}

void BaseItem::updateImage()
{
    renderPicture(nullptr);
}

void BaseItem::releasePicture()
{
    picture = QPixmap();
    videoFrame = QPixmap();
}

void BaseItem::restorePicture()
{
    // Media that did not load has no picture to come back.
    if (picture.isNull() && naturalWidth > 0 && naturalHeight > 0)
        updateImage();
    // A clip shows its first picture until a frame of it is rendered.
    if (itemType == ITEM_VIDEO && videoFrame.isNull())
        videoFrame = picture;
}

qint64 BaseItem::pictureBytes() const
{
    const auto bytes = [](const QPixmap& p) { return qint64(p.width()) * p.height() * p.depth() / 8; };
    // A clip's frame is often the picture itself, shared.
    const bool shared = videoFrame.cacheKey() == picture.cacheKey();
    return bytes(picture) + (shared ? 0 : bytes(videoFrame));
}

void BaseItem::renderPicture(QSvgRenderer* vector)
{
    double d = diagonal(naturalWidth, naturalHeight);
    if (!(d > 0))
        d = 1.0;
    scale = float((2.0 * (double(resizeDelta) + resize) + d) / d);
    // Media that did not load has no size: nothing to render, and a picture
    // left uninitialised would show as garbage.
    if (naturalWidth <= 0 || naturalHeight <= 0) {
        picture = QPixmap();
        return;
    }
    picture = renderMedia(vector);
}

double BaseItem::unboundedSide() const
{
    return std::floor(diagonal(naturalWidth * scale, naturalHeight * scale) + 2.0);
}

int BaseItem::fullPictureSide() const
{
    // Beyond an int only for sizes no picture of an item reaches.
    return int(qMin(unboundedSide(), double(std::numeric_limits<int>::max())));
}

int BaseItem::renderedSide() const
{
    // The largest square of four-byte pixels within the allowance, worked
    // out in integers: the same allowance always gives the same picture.
    const qint64 pixels = qMax<qint64>(1, allowance / 4);
    qint64 side = qint64(std::sqrt(double(pixels)));
    while (side * side > pixels)
        --side;
    while ((side + 1) * (side + 1) <= pixels)
        ++side;
    const int bound = int(qMin<qint64>(side, kMaxPictureSide));
    return unboundedSide() <= bound ? fullPictureSide() : bound;
}

void BaseItem::setPictureAllowance(qint64 bytes)
{
    allowance = bytes;
    // A picture let go stays so; one of the size the allowance gives stays
    // as it is.
    if (picture.isNull() || picture.width() == renderedSide())
        return;
    updateImage();
    if (itemType == ITEM_VIDEO)
        videoFrame = picture;
}

QPixmap BaseItem::renderMedia(QSvgRenderer* vector) const
{
    const double sw = naturalWidth * scale;
    const double sh = naturalHeight * scale;
    const double fullSide = unboundedSide();
    const int side = renderedSide();
    QRectF target;
    if (side == fullSide) {
        const float sideF = float(side);
        target = QRect(int((sideF - sw) * 0.5), int((sideF - sh) * 0.5), int(sw), int(sh));
    } else {
        // Rendered smaller, the same picture: the canvas draws it scaled to
        // the full square.
        const double k = side / fullSide;
        target = QRectF((side - sw * k) * 0.5, (side - sh * k) * 0.5, sw * k, sh * k);
    }

    QPixmap upright(side, side);
    if (upright.isNull())
        return QPixmap();
    upright.fill(Qt::transparent);
    {
        QPainter painter(&upright);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        drawMedia(painter, target, vector);
    }

    // Turning by nothing would copy every pixel as it is: the largest
    // pictures are costly to make even once.
    if (rotationDelta + rotation == 0)
        return upright;

    // The square is large enough for the picture at any rotation.
    QPixmap turned(side, side);
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(0.5 * side, 0.5 * side);
    painter.rotate(rotationDelta + rotation);
    painter.translate(-0.5 * side, -0.5 * side);
    painter.drawPixmap(0, 0, upright);
    return turned;
}

void BaseItem::drawMedia(QPainter& painter, const QRectF& target, QSvgRenderer* vector) const
{
    // The vector renderer shows everything in the file, pictures embedded in a
    // sketch included.
    if (isVectorMedia()) {
        if (vector) {
            vector->render(&painter, target);
            return;
        }
        QSvgRenderer renderer;
        SvgPictures::load(renderer, mediaPath());
        renderer.render(&painter, target);
        return;
    }
    const QPixmap bitmap = boundedPicture(mediaPath());
    if (!bitmap.isNull())
        painter.drawPixmap(target, bitmap, QRectF(bitmap.rect()));
}

QPixmap BaseItem::boundedPicture(const QString& path)
{
    QImageReader reader(path);
    QBuffer document;
    SvgPictures::bound(reader, document);
    const PictureLayout layout = PictureLayout::of(reader);
    QSize size = layout.size;
    const int longer = qMax(size.width(), size.height());
    if (longer > kMaxPictureSide) {
        const double k = double(kMaxPictureSide) / longer;
        size = QSize(qMax(1, int(size.width() * k)), qMax(1, int(size.height() * k)));
    }
    return QPixmap::fromImage(readScaled(reader, layout, path, size));
}

QImage BaseItem::readScaledPicture(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    QBuffer document;
    SvgPictures::bound(reader, document);
    return readScaled(reader, PictureLayout::of(reader), path, size);
}

QSize BaseItem::pictureSize(const QString& path)
{
    QImageReader reader(path);
    QBuffer document;
    SvgPictures::bound(reader, document);
    return PictureLayout::of(reader).size;
}

bool BaseItem::withinReadBound(const PictureLayout& layout, const QSize& scaled, const QRect& part)
{
    return layout.isValid() && layout.bytesToRead(scaled, part) <= kMaxDecodeBytes;
}

QImage BaseItem::readScaled(QImageReader& reader, const PictureLayout& layout, const QString& path,
                            const QSize& size)
{
    if (!layout.isValid())
        return QImage();
    // Qt's reader scales a PNG of grey or palette pixels only after reading
    // it whole: past the bound, libpng reads it a row at a time.
    const QSize own = layout.size;
    if (reader.format() == "png" && qMax(own.width(), own.height()) > kMaxPictureSide)
        return PngRowReader::readScaled(path, size);
    if (!withinReadBound(layout, size)) {
        qWarning() << "Picture too large to read:" << path << own;
        return QImage();
    }
    if (size != own)
        reader.setScaledSize(size);
    return reader.read();
}

void BaseItem::loadPicture()
{
    const std::shared_ptr<QSvgRenderer> vector = parsedVector();
    const QSize size = heldNaturalSize(vector ? vector->defaultSize() : mediaSize());
    naturalWidth = size.width();
    naturalHeight = size.height();
    renderPicture(vector.get());
}

std::shared_ptr<QSvgRenderer> BaseItem::parsedVector() const
{
    // A file that the picture loader reads as SVG is parsed once, for its
    // size and its picture (and for the items of the project being read
    // that name it after this one): a sketch embeds a photograph, decoded
    // on every parse. For such a file the loader's size is the renderer's.
    const QString path = mediaPath();
    if (!isVectorMedia() || QImageReader(path).format() != "svg")
        return nullptr;
    std::shared_ptr<QSvgRenderer> vector = SharedReadings::renderer(path);
    if (!vector) {
        vector = std::make_shared<QSvgRenderer>();
        // Kept also when it fails: the next item would fail alike.
        SvgPictures::load(*vector, path);
        SharedReadings::keepRenderer(path, vector);
    }
    return vector->isValid() ? vector : nullptr;
}

QSize BaseItem::heldNaturalSize(QSize size)
{
    size = size.expandedTo(QSize(0, 0));
    // An SVG without a declared size measures as far as its strokes reach,
    // up to billions of pixels: such a picture is taken at the largest size
    // a project file holds, in its own shape, so that the item is saved at
    // the size it is opened at and no sum of its geometry overflows.
    if (size.width() <= kMaxCoordinate && size.height() <= kMaxCoordinate)
        return size;
    const QSize held = size.scaled(kMaxCoordinate, kMaxCoordinate, Qt::KeepAspectRatio);
    // A thin picture keeps a side of a pixel rather than none.
    return QSize(size.width() > 0 ? qMax(1, held.width()) : 0,
                 size.height() > 0 ? qMax(1, held.height()) : 0);
}

QSize BaseItem::mediaSize() const
{
    return svgpath.isEmpty() ? QSize() : pictureSize(mediaPath());
}

bool BaseItem::isVectorMedia() const
{
    return svgpath.endsWith(".svg");
}

QString BaseItem::mediaPath() const
{
    return TEMP_WORK_PATH + svgpath;
}

bool BaseItem::isInside(QPoint point)
{
    const QPoint centre(roundHalfAway(itempos.x() + naturalWidth * 0.5),
                        roundHalfAway(itempos.y() + naturalHeight * 0.5));
    QPolygon polygon;
    for (const QPoint& corner : qAsConst(corners))
        polygon << corner + centre;
    checkResizable(polygon, point);
    if (handleGrabbed)
        return true;
    return polygon.containsPoint(point, Qt::OddEvenFill);
}

void BaseItem::checkResizable(QVector<QPoint> polygon, QPoint point)
{
    handleGrabbed = false;
    for (const QPoint& q : qAsConst(polygon)) {
        if (q.x() - kHandleReach <= point.x() && point.x() <= q.x() + kHandleReach + 1
            && q.y() - kHandleReach <= point.y() && point.y() <= q.y() + kHandleReach + 1) {
            handleGrabbed = true;
            grabPoint = q - QPoint(kHandleReach, kHandleReach);
            return;
        }
    }
}

bool BaseItem::hit(QPoint point)
{
    return isInside(point);
}

void BaseItem::renderHolderBox(QPainter& painter)
{
    const QPoint centre = itempos + QPoint(width / 2, height / 2);
    QPolygon polygon;
    for (const QPoint& corner : qAsConst(corners))
        polygon << corner + centre;
    QPainterPath box;
    box.addPolygon(polygon);
    box.closeSubpath();

    if (!selected) {
        painter.fillPath(box, boxColor);
        return;
    }
    painter.fillPath(box, selectedBoxColor);
    for (const QPoint& q : qAsConst(polygon)) {
        const QPoint topLeft = q - QPoint(kHandleReach, kHandleReach);
        QPainterPath handle;
        handle.addEllipse(QRectF(topLeft, QSizeF(13, 13)));
        painter.fillPath(handle, handleColor);
        painter.setPen(boxColor);
        painter.drawEllipse(QRect(topLeft, q + QPoint(kHandleReach, kHandleReach)));
    }
}

void BaseItem::setDragDeltas(QPointF pos, int dx, int dy, int mode)
{
    const QPoint c(roundHalfAway(naturalWidth * 0.5) + itempos.x(),
                   roundHalfAway(naturalHeight * 0.5) + itempos.y());
    const QPoint g = grabPoint;
    // The x difference comes first in each angle, as for the corners.
    const double pointerAngle = std::atan2(int(pos.x() - c.x()), int(pos.y() - c.y()));
    const double grabAngle = std::atan2(g.x() - c.x(), g.y() - c.y());
    rotationDelta = rotationDelta - int(pointerAngle * kDegreesPerRadian)
                    + int(grabAngle * kDegreesPerRadian);
    if (mode & 1) {
        resizeDelta = 0;
    } else {
        const int a = int(dx + g.x() - c.x());
        const int b = int(dy + g.y() - c.y());
        resizeDelta = int(diagonal(a, b)) - int(diagonal(g.x() - c.x(), g.y() - c.y()));
    }
    if (mode & 2)
        rotationDelta = 0;
    update(true);
}

void BaseItem::openProperties()
{
    ItemProperties& dialog = properties();
    dialog.init(timebefore, drawingtime, fadingtime, timeafter);
    // The lists show this item's own mode and direction, also for an item read
    // from a project, so that Save keeps them.
    dialog.setStyle(drawingmode, dragdirection);
    dialog.show();
}

ItemProperties& BaseItem::properties()
{
    if (!propertiesDialog) {
        propertiesDialog = std::make_unique<ItemProperties>();
        connect(propertiesDialog.get(), &ItemProperties::saveProperties, this,
                &BaseItem::OnSaveProperties);
    }
    return *propertiesDialog;
}

int BaseItem::directionAngle() const
{
    // A dialog never built shows the direction it starts with.
    return propertiesDialog ? propertiesDialog->getDragAngle(dragdirection)
                            : ItemProperties::angleOf(dragdirection);
}

void BaseItem::OnSaveProperties()
{
    ItemProperties& dialog = properties();
    timebefore = dialog.beforeSlider.value();
    drawingtime = dialog.drawingSlider.value();
    fadingtime = dialog.fadingSlider.value();
    timeafter = dialog.afterSlider.value();
    drawingmode = dialog.styleList.currentIndex();
    dragdirection = dialog.directionList.currentIndex();
    dragAngle = dialog.getDragAngle(dragdirection);
    dialog.hide();
}

void BaseItem::getXML(QXmlStreamWriter& writer)
{
    const auto number = [&writer](const char* name, int value) {
        writer.writeTextElement(QLatin1String(name), QString::number(value));
    };
    number("itemindex", itemindex);
    number("x", x);
    number("y", y);
    number("width", width);
    number("height", height);
    number("rotation", rotation);
    number("timebefore", timebefore);
    number("drawingtime", drawingtime);
    number("timeafter", timeafter);
    number("fadingtime", fadingtime);
    writer.writeTextElement(QStringLiteral("svgpath"), svgpath);
    number("resize", resize);
    number("itemposx", itempos.x());
    number("itemposy", itempos.y());
    number("drawingmode", drawingmode);
    number("dragdirection", dragdirection);
}

void BaseItem::fromXML(QDomNode) {}

QString BaseItem::elementText(const QDomNode& element)
{
    return element.firstChild().nodeValue();
}

int BaseItem::readNumber(const QString& name, const QString& value)
{
    return readInteger(name, value, -kAnyInt, kAnyInt);
}

bool BaseItem::readCommonElement(const QString& name, const QString& value)
{
    // Integers are read as integers; the sizes are real numbers cut to whole
    // pixels. Values out of range read as 0.
    const auto coordinate = [&] { return readInteger(name, value, -kMaxCoordinate, kMaxCoordinate); };
    const auto size = [&] { return readTruncated(name, value, kMaxCoordinate); };
    const auto timing = [&] { return readInteger(name, value, 0, kMaxTiming); };
    if (name == "itemindex") itemindex = readNumber(name, value);
    else if (name == "x") x = coordinate();
    else if (name == "y") y = coordinate();
    else if (name == "width") width = size();
    else if (name == "height") height = size();
    else if (name == "rotation") rotation = coordinate();
    else if (name == "timebefore") timebefore = timing();
    else if (name == "drawingtime") drawingtime = timing();
    else if (name == "timeafter") timeafter = timing();
    else if (name == "fadingtime") fadingtime = timing();
    else if (name == "resize") resize = size(); // checked against the size once it is read
    else if (name == "itemposx") itempos.setX(coordinate());
    else if (name == "itemposy") itempos.setY(coordinate());
    else if (name == "drawingmode") drawingmode = readNumber(name, value);
    else if (name == "dragdirection") dragdirection = readNumber(name, value);
    else if (name == "svgpath") {
        // A project file may only name media inside the working folder.
        if (Utils::isBareFileName(value) || value.isEmpty()) {
            svgpath = value;
        } else {
            qWarning() << "Media name is not a bare file name, ignored:" << value;
            svgpath.clear();
        }
    } else
        return false;
    return true;
}

void BaseItem::keepReadResizeInRange()
{
    // An enlargement never takes the picture past the bound; shrinking is
    // always fine.
    const double limit = std::max(0.0, (kMaxPictureSide - diagonal(width, height)) / 2);
    if (resize > limit) {
        warnOutOfRange("resize", QString::number(resize));
        resize = 0;
    }
}

void BaseItem::loadReadMedia()
{
    keepReadResizeInRange();
    // The picture at the stored resize and rotation; the stored size stays.
    loadPictureAndStrokes();
    update(false);
}

void BaseItem::loadImage(QString file)
{
    // A name of its own: the copy never replaces another item's media.
    svgpath = Utils::getSecondsName("element-", ".svg");
    QFile::copy(file, mediaPath());
    loadPictureAndStrokes();
    // A clip's frame is drawn where its picture is: the same square, at the
    // item's size and turn.
    if (itemType == ITEM_VIDEO)
        videoFrame = picture;
    width = int(naturalWidth);
    height = int(naturalHeight);
}

void BaseItem::loadPictureAndStrokes()
{
    // Another item of the project being read may have read the file.
    const QString path = mediaPath();
    const Strokes::Reading shared = SharedReadings::strokes(path);
    // Most of the strokes' time goes into checking the text before it is
    // parsed, and the picture takes longer still: the check runs beside it.
    QFuture<CheckedSvg> checked;
    if (!shared)
        checked = QtConcurrent::run(&BaseItem::readCheckedSvg, path);
    loadPicture();
    // Waited for in any case: no reading of this item's file goes on after
    // its load has returned.
    CheckedSvg svg = shared ? CheckedSvg() : checked.result();
    // As parseSVG: no strokes for media that could not be loaded.
    if (!picture.isNull())
        takeStrokes(shared ? shared : readStrokes(path, std::move(svg)));
}

void BaseItem::takeSharedMedia(const QString& name, bool withStrokes)
{
    svgpath = name;
    if (withStrokes)
        loadPictureAndStrokes();
    else
        loadPicture();
    if (itemType == ITEM_VIDEO)
        videoFrame = picture;
    width = int(naturalWidth);
    height = int(naturalHeight);
}

void BaseItem::loadVideoFrame(QString file, QString extension)
{
    svgpath = Utils::getSecondsName("element-", extension);
    QFile::copy(file, mediaPath());
    loadPicture();
    videoFrame = picture;
    width = int(naturalWidth);
    height = int(naturalHeight);
}
