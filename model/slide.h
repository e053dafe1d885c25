#ifndef SLIDE_H
#define SLIDE_H

#include <QDomNode>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <QXmlStreamWriter>

class BaseItem;
class ProjectPane;
class QAction;
class SlideProperties;

// One slide of the project and, at the same time, its thumbnail in the slide
// column. Owns its items; their list order is the drawing and playing order.
class Slide : public QWidget
{
    Q_OBJECT
public:
    explicit Slide(QWidget* parent = nullptr);
    ~Slide() override;

    void setSelected(bool selected);
    int updateTimings();
    void addItem(BaseItem* item);
    // Takes the item off the slide; the caller owns it from now on.
    void removeItem(BaseItem* item);
    void moveActiveItemUp(BaseItem* item);
    void moveActiveItemDown(BaseItem* item);
    QStringList getXML(QXmlStreamWriter& writer);
    // Reads the items of an items element: the child elements that makesItem takes.
    void fromXML(QDomNode node);
    // The node whose children a slide element's slide reads as its items:
    // its first child, whatever that is.
    static QDomNode itemsOf(const QDomNode& slide);
    // Does fromXML make an item of this child of the items node?
    static bool makesItem(const QDomNode& child);
    void setBackground(QString path);
    void setHand(QString path);
    // The items' rendered pictures, let go while the slide is off the canvas
    // and rendered again when it comes back.
    void releasePictures();
    void restorePictures();
    qint64 pictureBytes() const;

    // The memory the rendered pictures of one slide's items may take
    // together, in bytes of pixels: a project file of a few kilobytes may
    // put thousands of items, or a few enlarged as far as the picture bound
    // lets them, on one slide. Thirteen items as large as the largest
    // canvas (1920 x 1080, a square of 2204 pixels, 19 MB) fit, and five
    // hundred of 300 x 200; past it each picture is rendered smaller and
    // drawn at its full size, a little softer. The slides shown before keep
    // theirs within SlidePictureCache's budget besides: with both full, the
    // program in its window stays under 600 MB.
    static constexpr qint64 kPictureBudgetBytes = qint64(256) << 20;
    // Each item's share of pictureBudget: what one picture may hold.
    qint64 pictureShare() const;
    // After items came or went: every item takes the share, and only those
    // whose picture changes size with it render it again.
    void fitPictures();

    // Thumbnail height for the current canvas settings.
    static int thumbnailHeight();
    // The size the thumbnail is shown at, and kept at.
    static QSize thumbnailSize();

    // The longest a slide lasts, in ms: a day. Each timing a file gives may
    // reach a day itself, and a slide may hold any number of items.
    static constexpr int kMaxDuration = 24 * 60 * 60 * 1000;
    // A slide's length from the sum of its items' lengths, held at kMaxDuration.
    static int heldDuration(qint64 sum);

    int slideIndex = -1;
    int duration = 0;
    bool selected = false;
    bool pressed = false;
    QString background;
    QString drawHand = ":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png";
    QString dragHand = ":/res/hands/750_drag/All/drag.hand_750.png";
    SlideProperties* propertiesWindow = nullptr;
    QList<BaseItem*> itemList;
    ProjectPane* projectPane = nullptr;
    QMenu contextMenu;
    QAction* orderUpAction = nullptr;
    QAction* orderDownAction = nullptr;
    QAction* deleteAction = nullptr;
    // Kept at thumbnailSize(): a long project keeps one per slide.
    QPixmap thumbnail;
    qint64 pictureBudget = kPictureBudgetBytes;

public slots:
    void OnAddItem(BaseItem* item);

signals:
    void slideSelected(int index);
    void updateStatus(QString text);
    void deleteSlide(Slide* slide);
    void moveSlideUp(Slide* slide);
    void moveSlideDown(Slide* slide);

protected slots:
    void OnSelectionChanged();
    void OpenProperties();
    void OnMoveSlideUp();
    void OnMoveSlideDown();
    void OnDeleteSlide();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Owns the item from now on, as it is.
    void takeItem(BaseItem* item);
    static qint64 shareOf(qint64 budget, int items);
    void showOnCanvas();
    static bool canEdit();
};

// A window that only knows its slide; nothing opens it yet.
class SlideProperties : public QWidget
{
    Q_OBJECT
public:
    explicit SlideProperties(QWidget* parent = nullptr);
    void setSlide(Slide* slide);

    Slide* slide = nullptr;
};

#endif // SLIDE_H
