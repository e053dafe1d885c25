#ifndef BASEITEM_H
#define BASEITEM_H

#include "itemproperties.h"
#include "strokes.h"

#include <QColor>
#include <QByteArray>
#include <QDomNode>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QXmlStreamWriter>

#include <memory>

class PictureLayout;
class QImageReader;
class QPainter;
class QSvgRenderer;

namespace rapidxml_ns { template<class Ch> class xml_node; }

// The kind of an item, written as the type attribute of its item element.
enum ITEM_TYPE { ITEM_TEXT = 0, ITEM_IMAGE = 1, ITEM_VIDEO = 2 };

// Only a known kind becomes an item: a project file may hold any number.
inline bool isItemType(int type)
{
    return type == ITEM_TEXT || type == ITEM_IMAGE || type == ITEM_VIDEO;
}

// The base of every slide item: geometry, timings, drawing mode, the media file
// in the working folder with its strokes and rendered pictures, the holder box
// and the item's own property dialog. The canvas, the slide, the controller
// and the timeline read and write the members directly.
class BaseItem : public QObject
{
    Q_OBJECT
public:
    BaseItem();
    // Reads nothing from its argument.
    explicit BaseItem(BaseItem* other);
    ~BaseItem() override;

    // The common item elements; the kinds wrap them in their item element.
    virtual void getXML(QXmlStreamWriter& writer);
    virtual void fromXML(QDomNode node);

    // Recomputes the holder-box corners, and re-renders the picture when asked.
    void update(bool withImage);
    // Moves the item, and the grab point of a turn under way, in canvas-widget
    // coordinates; the corners are relative and stay.
    void moveBy(QPoint by);
    // Renders the media at the current scale and rotation into picture.
    void updateImage();
    // Lets the rendered pictures go while the item is not on the canvas;
    // restorePicture renders them again as they were.
    void releasePicture();
    void restorePicture();
    // The bytes of pixels the rendered pictures hold.
    qint64 pictureBytes() const;
    // The most bytes of pixels one rendered picture may hold: its slide
    // shares a budget among its items, and a project may put thousands on
    // one slide. A picture past it is rendered smaller, as past the picture
    // bound, and drawn at its full size. Taking another allowance renders
    // the picture again only when its size changes with it; a clip's frame
    // then goes back to the picture until the clip is played again.
    qint64 pictureAllowance() const { return allowance; }
    void setPictureAllowance(qint64 bytes);
    // The side of the picture's square at the item's size, scale and natural
    // size: a picture rendered smaller stands for a square of this side.
    int fullPictureSide() const;

    // Hit test in canvas-widget coordinates; sets handleGrabbed and grabPoint.
    bool isInside(QPoint point);
    void checkResizable(QVector<QPoint> polygon, QPoint point);
    bool hit(QPoint point);
    void renderHolderBox(QPainter& painter);
    // Live deltas from a corner-handle drag (mode bit 0 keeps the size, bit 1
    // the rotation). The canvas does its own drag arithmetic.
    void setDragDeltas(QPointF pos, int dx, int dy, int mode);

    void openProperties();
    // The item's property dialog, built when first asked for: a project may
    // hold thousands of items, and a dialog's widgets and icons take some
    // hundreds of kilobytes.
    ItemProperties& properties();
    // The angle of the item's drag direction in degrees, as its dialog gives it.
    int directionAngle() const;

    // Media: a copy of the file goes into the working folder under a name of
    // its own; the pictures, the size and (for SVG) the strokes come from it.
    void loadImage(QString file);
    void loadVideoFrame(QString file, QString extension);
    void parseSVG();
    void loadSvg(const rapidxml_ns::xml_node<char>* svg);

    // An SVG file as the XML parser takes it, with the verdict of the checks
    // made before it parses (nesting depth, well-formedness, a document type
    // both readers end alike). Work on text alone: it may run on a worker
    // thread while the picture is drawn.
    struct CheckedSvg
    {
        enum Check { Fine, TooDeep, Malformed, DoctypeMisread };
        QByteArray utf8;
        Check check = Malformed;
    };

    // The furthest a project file may place an item from the canvas widget's
    // corner, and the largest size it may give one: sums of such numbers
    // stay far inside an int (their squares do not).
    static constexpr int kMaxCoordinate = 100000;
    // The longest side of a rendered picture; a larger item is rendered at
    // this size and drawn scaled to its full size.
    static constexpr int kMaxPictureSide = 4096;
    // The most memory one reading of a picture file may take: what a
    // picture at the bound takes in the costliest layout a decoder here
    // reads, a JPEG of four channels in several scans, held as two bytes of
    // coefficients a channel besides the four-byte pixels it makes.
    static constexpr qint64 kMaxDecodeBytes = qint64(kMaxPictureSide) * kMaxPictureSide * 12;
    // The file's picture at its own size, or scaled down to the bound.
    static QPixmap boundedPicture(const QString& path);
    // The file's picture at the given size, never decoded larger than the
    // bound: a file of a few hundred bytes may declare a picture of
    // gigabytes. Null, with a warning, when its decoder would take more
    // than kMaxDecodeBytes to read it so.
    static QImage readScaledPicture(const QString& path, const QSize& size);
    // Does the decoder read the picture at that size (invalid: its own), or
    // that part of it, within kMaxDecodeBytes?
    static bool withinReadBound(const PictureLayout& layout, const QSize& scaled = QSize(),
                                const QRect& part = QRect());
    // A loaded picture's size as the item takes it: no side longer than
    // kMaxCoordinate, the shape kept; none below 0.
    static QSize heldNaturalSize(QSize size);
    // The size of the picture Qt's reader makes of the file, read from its
    // headers without decoding it (not always the size the reader reports);
    // for an SVG, with its pictures bounded.
    static QSize pictureSize(const QString& path);

    float scale = 1.0f;
    QVector<QPoint> corners = QVector<QPoint>(4);
    QColor handleColor = QColor(0, 0, 255, 130);
    QColor boxColor = QColor(150, 150, 150, 25);
    QColor selectedBoxColor = QColor(0, 0, 255, 50);
    double naturalWidth = 0;
    double naturalHeight = 0;
    int rotationDelta = 0;
    int resizeDelta = 0;
    int itemindex = 0;
    ITEM_TYPE itemType = ITEM_IMAGE;
    int drawingmode = STYLE_DRAW_BY_HAND;
    int dragdirection = DIRECTION_BOTTOM_RIGHT;
    int dragAngle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rotation = 0;
    int resize = 0;
    int startTime = 0;
    int timebefore = 0;
    int drawingtime = 0;
    int timeafter = 0;
    int fadingtime = 0;
    QString svgpath;
    bool selected = false;
    bool handleGrabbed = false;
    Strokes paths;
    QPoint grabPoint;
    QPoint itempos;
    QPixmap picture;
    QPixmap videoFrame;

public slots:
    void OnSaveProperties();

signals:
    void selectionChanged();

protected:
    // Reads one of the common item elements; false for any other name.
    bool readCommonElement(const QString& name, const QString& value);
    // An integer element; text that is no int reads as 0 with a warning.
    static int readNumber(const QString& name, const QString& value);
    // Once the size is read: an enlargement past the picture bound reads as 0.
    void keepReadResizeInRange();
    // After the elements: the picture and strokes from the media file.
    void loadReadMedia();
    // Takes as media a working-folder file that loadImage (withStrokes) or
    // loadVideoFrame copied for another item: items may share one copy.
    void takeSharedMedia(const QString& name, bool withStrokes);
    // The text of an element's first child node, empty for an empty element.
    static QString elementText(const QDomNode& element);

private:
    std::unique_ptr<ItemProperties> propertiesDialog;
    // Without a slide: a picture of the bound's size.
    qint64 allowance = qint64(kMaxPictureSide) * kMaxPictureSide * 4;

    // updateImage with the file already parsed by the vector renderer, or
    // nullptr to parse it when it is a vector picture.
    void renderPicture(QSvgRenderer* vector);
    // The side of the picture's square unbounded, and the side it is
    // rendered at within the bound and the allowance.
    double unboundedSide() const;
    int renderedSide() const;
    QPixmap renderMedia(QSvgRenderer* vector) const;
    void drawMedia(QPainter& painter, const QRectF& target, QSvgRenderer* vector) const;
    // The media's own size, read without drawing it (a file may declare tens
    // of thousands of pixels), then the picture rendered from it; 0 x 0 and
    // no picture for a file that is no picture.
    void loadPicture();
    // The vector renderer's parse of the media when the picture loader reads
    // it as SVG and the renderer draws it; null otherwise.
    std::shared_ptr<QSvgRenderer> parsedVector() const;
    // The picture loader's size of the media file; invalid when it reads none.
    QSize mediaSize() const;
    // Drawn by the vector renderer rather than read as a bitmap.
    bool isVectorMedia() const;
    QString mediaPath() const;
    static CheckedSvg readCheckedSvg(const QString& path);
    // The reading of readScaledPicture, by a reader of that file.
    static QImage readScaled(QImageReader& reader, const PictureLayout& layout,
                             const QString& path, const QSize& size);
    // The strokes of a checked file, or none and the error line for one
    // that failed.
    Strokes::Reading parseCheckedSvg(CheckedSvg checked) const;
    // parseCheckedSvg, the result kept for the items that read the file
    // later while readings are shared (SharedReadings).
    Strokes::Reading readStrokes(const QString& path, CheckedSvg checked) const;
    void takeStrokes(const Strokes::Reading& strokes);
    // The picture, and the strokes when it loaded; the file is checked on
    // the pool meanwhile.
    void loadPictureAndStrokes();
};

#endif // BASEITEM_H
