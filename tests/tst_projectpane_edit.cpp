/*
 * Drives the editing canvas, ProjectPane, with synthetic mouse, context menu, key and drag events,
 * and checks items on a Slide, the pane's selection and clipboard, and pixels of pane.grab(). The
 * namespace helpers build small SVG blocks, find reddish pixels, read files back and run pending
 * deferred deletions. Placement snapshots the geometry and timing fields that a paste must copy or
 * a locked canvas must leave alone. Each test builds a Slide, adds items with addItem or addVideo,
 * and hands the slide to a pane through attach. It may set a selection directly with select, then
 * sends events and compares the results. initTestCase fixes a 320 x 240 canvas and writes the
 * shared media once; cleanup restores edit mode and flushes deletions after every test.
 */
#include "imageitem.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "textdialog.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include "pictures.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// A red block of w x h with one stroke along its top edge, so that the item
// has a picture to look for and strokes to read.
QByteArray blockSvg(int w, int h, const char* colour = "#ff0000")
{
    // QString::arg fills %1 to %4 in order: width, height, colour, then w - 2 as the stroke's end.
    // For w = 100 the stroke runs from x 2 to 98 at y 2, inside the rectangle. The markup is plain
    // ASCII, so toLatin1 loses nothing.
    return QString("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                   "<rect x='0' y='0' width='%1' height='%2' fill='%3'/>"
                   "<path d='M 2 2 L %4 2' stroke='#000000' fill='none'/></svg>")
        .arg(w)
        .arg(h)
        .arg(colour)
        .arg(w - 2)
        .toLatin1();
}

// The limits admit the red fill even after blending or a selection tint, since blue may reach 109.
// They reject white (green 255), black (red 0), the blue block (red 0) and the dark green video
// frame.
bool isReddish(QRgb p)
{
    return qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 110;
}

// Bounding box of the reddish pixels.
QRect redBounds(const QImage& image)
{
    // A default QRect is null, and uniting a null rect with another gives the other. So the first
    // red pixel starts the box and each later one widens it. An image with no red pixel returns a
    // null rect.
    QRect r;
    // Every pixel is read with pixel(), so a 500 x 400 grab costs 200000 calls. A thumbnail or a
    // cropped region is much cheaper.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isReddish(image.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

QByteArray fileData(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, so comparing two unreadable files also
    // succeeds; callers compare a copy against its source.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void flushDeletes()
{
    // A null receiver with DeferredDelete runs every pending deleteLater now. Without it, a
    // QPointer to an item the pane has let go of would still be non-null when checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a paste must copy from the item it is made from.
struct Placement {
    // Position and size, then rotation, resize, drawing mode and drag direction, read from x, y,
    // width, height, rotation, resize, drawingmode and dragdirection.
    int x, y, width, height, rotation, resize, mode, direction;
    // The four timings in play order, read from timebefore, drawingtime, fadingtime and timeafter.
    int before, drawing, fading, after;
    // Kept apart from x and y because the pane can set them to different values: bringToFocus on a
    // 500 x 400 widget leaves x,y at 200,170 and itempos at 199,169.
    QPoint pos;
    double naturalWidth, naturalHeight;

    // Brace initialisation fills the fields in declaration order, so the list here must follow the
    // order of the field lines above.
    static Placement of(const BaseItem& i)
    {
        return {i.x, i.y, i.width, i.height, i.rotation, i.resize, i.drawingmode,
                i.dragdirection, i.timebefore, i.drawingtime, i.fadingtime, i.timeafter,
                i.itempos, i.naturalWidth, i.naturalHeight};
    }
    // Every field is compared exactly, the two doubles with == as well. A paste or an untouched
    // item must match to the last bit, with no tolerance.
    bool operator==(const Placement& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height
               && rotation == o.rotation && resize == o.resize && mode == o.mode
               && direction == o.direction && before == o.before && drawing == o.drawing
               && fading == o.fading && after == o.after && pos == o.pos
               && naturalWidth == o.naturalWidth && naturalHeight == o.naturalHeight;
    }
};

} // namespace

// Editing on the canvas: selection, moving, turning and enlarging with the
// mouse, the menu and its keys, the clipboard, order, text edits, centring,
// backgrounds and the reset for a new project.
class TestProjectPaneEdit : public QObject
{
    Q_OBJECT

private:
    // Every SVG, PNG and JPEG the tests write lives here; QTemporaryDir removes the folder with
    // its files when the test object is destroyed.
    QTemporaryDir scratch;
    // Empty if writeFile failed; initTestCase stops the run in that case.
    QString block;      // 100 x 60
    QString oddBlock;   // 101 x 61
    QString blueBlock;  // 80 x 40, blue
    // Path of a 64 x 48 dark green PNG used as the still frame of every video item.
    QString framePng;

    // Item must offer loadImage(QString); both ImageItem and TextItem are used. x, y and itempos
    // start at the same point, and the timings are 0, 3000, 500 and 500 ms.
    template<class Item>
    Item* addItem(Slide& slide, const QString& media, QPoint pos)
    {
        auto* item = new Item();
        item->loadImage(media);
        item->x = pos.x();
        item->y = pos.y();
        item->itempos = pos;
        item->timebefore = 0;
        item->drawingtime = 3000;
        item->fadingtime = 500;
        item->timeafter = 500;
        // The item goes to the end of itemList, so the item added last is drawn on top and a
        // double click where items overlap picks it. The slide then owns it: resetForANewProject
        // shows the slide destroying its items.
        slide.addItem(item);
        return item;
    }

    // The clip takes framePng as its frame with the ".png" extension; its timings stay at the
    // item's own defaults, unlike addItem.
    VideoItem* addVideo(Slide& slide, QPoint pos)
    {
        auto* item = new VideoItem();
        item->loadVideoFrame(framePng, ".png");
        item->x = pos.x();
        item->y = pos.y();
        item->itempos = pos;
        slide.addItem(item);
        return item;
    }

    // Only the size and currentSlide are set; the pane is not shown unless a test calls show(),
    // and grab() still paints it. The 500 x 400 default leaves margins around the 320 x 240
    // canvas.
    static void attach(ProjectPane& pane, Slide& slide, QSize size = QSize(500, 400))
    {
        pane.resize(size);
        // A raw pointer: the Slide must outlive the pane or be detached by reset() before it is
        // deleted, as resetForANewProject does.
        pane.currentSlide = &slide;
    }

    // Sets the item's flag and the pane's pointer directly, bypassing the double click and
    // setSelection. Tests start from a known selection without running the selection path.
    static void select(ProjectPane& pane, BaseItem* item)
    {
        item->selected = true;
        pane.selectedItem = item;
    }

    // Presses and double clicks report the button as both the cause and the held button. Moves
    // report NoButton as the cause while the button stays held, as in a real drag. Releases report
    // nothing held any more.
    static void send(ProjectPane& pane, QEvent::Type type, QPointF pos,
                     Qt::MouseButton button = Qt::LeftButton)
    {
        const bool move = type == QEvent::MouseMove;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // The global position comes from the rounded local one, so fractional local points keep
        // their fraction only in the local coordinates the pane reads.
        QMouseEvent event(type, pos, QPointF(pane.mapToGlobal(pos.toPoint())),
                          move ? Qt::NoButton : button, held, Qt::NoModifier);
        // sendEvent delivers at once, so the pane's handlers have finished when send returns and
        // the test can read the result straight away.
        QCoreApplication::sendEvent(&pane, &event);
    }

    static void click(ProjectPane& pane, QPointF pos)
    {
        send(pane, QEvent::MouseButtonPress, pos);
        send(pane, QEvent::MouseButtonRelease, pos);
    }

    // What the window system sends for a double click.
    static void doubleClick(ProjectPane& pane, QPointF pos)
    {
        // A press and release first, then the double click event and its release. The first pair
        // is a plain click, which a separate check shows never selects.
        click(pane, pos);
        send(pane, QEvent::MouseButtonDblClick, pos);
        send(pane, QEvent::MouseButtonRelease, pos);
    }

    // With an empty list the release lands where the press did, giving a press and release with no
    // movement.
    static void drag(ProjectPane& pane, QPointF from, QList<QPointF> through)
    {
        send(pane, QEvent::MouseButtonPress, from);
        for (const QPointF& p : through)
            send(pane, QEvent::MouseMove, p);
        // The release uses the final point, so a handler that commits on release sees the same
        // position as the last move.
        send(pane, QEvent::MouseButtonRelease, through.isEmpty() ? from : through.last());
    }

    static QImage shot(ProjectPane& pane)
    {
        // RGB32 makes every pixel opaque, so comparisons with qRgb(255, 255, 255) or QColor values
        // are exact.
        return pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Returns the path on success and an empty string when the file cannot be opened. A write that
    // fails after opening is not detected.
    static QString writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(data);
        return path;
    }

    static void openMenu(ProjectPane& pane, QPoint pos)
    {
        // A Mouse-reason context menu request at the local point; the pane answers by showing
        // contextMenu, which tests wait for with QTRY_VERIFY.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pane.mapToGlobal(pos));
        QCoreApplication::sendEvent(&pane, &event);
    }

    static QList<QAction*> commands(ProjectPane& pane)
    {
        // The order matches the menu from top to bottom. It also matches the index column of
        // menuEntriesAndKeys_data and each digit of the state strings in menuEnabledStates_data.
        return {pane.editAction,      pane.orderUpAction,   pane.orderDownAction,
                pane.cutAction,       pane.copyAction,      pane.pasteAction,
                pane.duplicateAction, pane.deleteAction,    pane.propertiesAction};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Utils::clearTemp();
        ProjectSettings::resetCanvasDefaults();
        // These are statics, so the size lasts for the whole run. The thumbnail and centring
        // checks assume this 320 x 240 canvas.
        ProjectSettings::nCanvasWidth = 320;
        ProjectSettings::nCanvasHeight = 240;
        // The 100 x 60 block gives the half size (50, 30) that most geometry in the tests is
        // worked from.
        block = writeFile(scratch.filePath("block.svg"), blockSvg(100, 60));
        oddBlock = writeFile(scratch.filePath("odd.svg"), blockSvg(101, 61));
        blueBlock = writeFile(scratch.filePath("blue.svg"), blockSvg(80, 40, "#0000ff"));
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(Qt::darkGreen);
        framePng = scratch.filePath("frame.png");
        QVERIFY(frame.save(framePng));
        // Checked after all three writes; an empty path from any writeFile call stops the run
        // before a test loads missing media.
        QVERIFY(!block.isEmpty() && !oddBlock.isEmpty() && !blueBlock.isEmpty());
    }

    void cleanup()
    {
        // Runs after every test function and every data row. A failing
        // itemsKeepStillWhileTheClockRuns row cannot leave preview or export mode on for later
        // tests.
        ProjectSettings::m_currentMode = MODE_EDIT;
        // Items the pane scheduled for deletion are destroyed before the next test, so they cannot
        // outlive their slide.
        flushDeletes();
    }

    // Items A at (100,100) and B at (150,120), both 100 x 60; B is later, so on top.
    void doubleClickSelectsTheTopmost_data()
    {
        // A covers (100,100) to (199,159) and B covers (150,120) to (249,179). (175,140) lies in
        // both, so B wins. (96,96) is 4 px above and left of A's corner, outside the box but on
        // its handle. (320,250) lies in neither.
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("onHandle");
        QTest::newRow("where both overlap: the later item") << QPoint(175, 140) << 1 << false;
        QTest::newRow("on the earlier item alone") << QPoint(120, 110) << 0 << false;
        QTest::newRow("on the later item alone") << QPoint(240, 170) << 1 << false;
        QTest::newRow("on a corner handle outside the box") << QPoint(96, 96) << 0 << true;
        QTest::newRow("beside both: nothing") << QPoint(320, 250) << -1 << false;
    }

    void doubleClickSelectsTheTopmost()
    {
        // expected is an index into items, or -1 when nothing may be selected. onHandle is whether
        // the double click lands on a corner handle rather than the body.
        QFETCH(QPoint, point);
        QFETCH(int, expected);
        QFETCH(bool, onHandle);
        Slide slide;
        QList<BaseItem*> items{addItem<ImageItem>(slide, block, QPoint(100, 100)),
                               addItem<ImageItem>(slide, block, QPoint(150, 120))};
        ProjectPane pane;
        attach(pane, slide);

        // A click never selects.
        click(pane, point);
        // Checked before the double click, so a plain click on any of the five points must select
        // nothing.
        QVERIFY(!pane.selectedItem);
        QVERIFY(!items[0]->selected && !items[1]->selected);

        doubleClick(pane, point);
        // A double click on empty canvas leaves both the pane pointer and getSelection empty.
        if (expected < 0) {
            QVERIFY(!pane.selectedItem);
            QVERIFY(!pane.getSelection());
            return;
        }
        // The release that ends the double click keeps it.
        QCOMPARE(pane.selectedItem.data(), items[expected]);
        QCOMPARE(pane.getSelection(), items[expected]);
        QVERIFY(items[expected]->selected);
        // With two items, 1 - expected is the index of the other item, whose flag must stay clear.
        QVERIFY(!items[1 - expected]->selected);
        // handleGrabbed is set only when the press hit a corner handle, as at (96,96).
        QCOMPARE(items[expected]->handleGrabbed, onHandle);
    }

    void clickOutsideLetsGoInsideKeeps()
    {
        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, block, QPoint(100, 100));
        ProjectPane pane;
        attach(pane, slide);
        // (150,130) is the centre of the 100 x 60 item at (100,100).
        doubleClick(pane, QPoint(150, 130));
        QCOMPARE(pane.selectedItem.data(), item);

        // A click without movement inside the selected item keeps the selection and leaves x at
        // 100.
        click(pane, QPoint(150, 130));
        QCOMPARE(pane.selectedItem.data(), item);
        QCOMPARE(item->x, 100);

        // (300,300) lies outside the item, which spans x 100 to 199 and y 100 to 159. The click
        // clears the selection, the item's flag and mouseDown.
        click(pane, QPoint(300, 300));
        QVERIFY(!pane.selectedItem);
        QVERIFY(!item->selected);
        QVERIFY(!pane.mouseDown);
    }

    // The selection set from outside the canvas (the timeline window): the
    // canvas's selected item and the items' flags agree, and the mouse then
    // acts on that item. Before, the later item B was chosen by double click.
    void selectionSetFromOutside_data()
    {
        // target indexes items, with -1 for a null pointer; expected is the item that should end
        // up selected, or -1 for none.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("expected");
        QTest::newRow("another item of the slide") << 0 << 0;
        QTest::newRow("the item already selected") << 1 << 1;
        QTest::newRow("an item of another slide: nothing") << 2 << -1;
        QTest::newRow("no item: nothing") << -1 << -1;
    }

    void selectionSetFromOutside()
    {
        QFETCH(int, target);
        QFETCH(int, expected);
        Slide slide;
        Slide other;
        QList<BaseItem*> items{addItem<ImageItem>(slide, block, QPoint(100, 100)),
                               addItem<ImageItem>(slide, block, QPoint(250, 200)),
                               addItem<ImageItem>(other, block, QPoint(100, 100))};
        ProjectPane pane;
        attach(pane, slide);
        // (300,230) lies only in B, which spans (250,200) to (349,259), so B starts out selected.
        doubleClick(pane, QPoint(300, 230));
        QCOMPARE(pane.selectedItem.data(), items[1]);

        // An item of another slide is refused, and the selection becomes empty rather than staying
        // on B.
        pane.setSelection(target < 0 ? nullptr : items[target]);

        BaseItem* selected = expected < 0 ? nullptr : items[expected];
        QCOMPARE(pane.selectedItem.data(), selected);
        QCOMPARE(pane.getSelection(), selected);
        // All three flags are checked, including the other slide's item, so no item keeps a stale
        // flag.
        for (BaseItem* item : items)
            QCOMPARE(item->selected, item == selected);
        if (!selected)
            return;
        // The centre of a 100 x 60 item, so the drag starts inside the selected item.
        const QPoint inside = selected->itempos + QPoint(50, 30);
        drag(pane, inside, {inside + QPoint(7, 5)});
        // A drag of (7,5) moves A from (100,100) to (107,105), or B from (250,200) to (257,205);
        // expected is 0 or 1 here.
        QCOMPARE(selected->itempos, QPoint(expected ? 257 : 107, expected ? 205 : 105));
        QCOMPARE(pane.selectedItem.data(), selected);
    }

    void dragMovesInWholePixels()
    {
        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, block, QPoint(100, 100));
        ProjectPane pane;
        attach(pane, slide);
        select(pane, item);

        // Press at (150.4, 130.6) counts as (150, 131); the pointer ends at
        // (214.7, 200.2), that is (215, 200): 65 right and 69 down.
        drag(pane, QPointF(150.4, 130.6), {QPointF(170.2, 150.9), QPointF(214.7, 200.2)});
        // The item moves by the whole-pixel offset of the pointer: 100 + 65 = 165 and 100 + 69 =
        // 169.
        QCOMPARE(item->x, 165);
        QCOMPARE(item->y, 169);
        QCOMPARE(item->itempos, QPoint(165, 169));
        QCOMPARE(pane.selectedItem.data(), item);
        // moving is cleared on release, so a later press starts fresh.
        QVERIFY(!pane.moving);

        const QImage frame = shot(pane);
        // The picture is drawn at x,y unscaled, so the red box is the item rectangle.
        QCOMPARE(redBounds(frame), QRect(165, 169, 100, 60));
        // The holder box follows the item.
        QVERIFY(item->isInside(QPoint(215, 199)));
        // (120,110) was inside the old box at (100,100) but lies left of the new one, which starts
        // at x 165.
        QVERIFY(!item->isInside(QPoint(120, 110)));
    }

    // Item 100 x 60 at (200, 150): centre (250, 180), bottom-right corner
    // (300, 210), whose handle starts at the grab point (294, 204). The drag
    // starts on the grab point and ends at the grab point turned about the
    // centre and pushed outward.
    void handleTurnsAndEnlarges_data()
    {
        // For a push outward the half diagonal hypot(50,30) of 58.31 grows to 78.31, a scale of
        // 1.343. That gives about 134 x 80; 20 inward gives 0.657, about 66 x 39. A quarter turn
        // swaps the sides to 60 x 100.
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("outward");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("resize");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("a quarter turn clockwise") << 90.0 << 0.0 << 90 << 0 << QSize(60, 100);
        QTest::newRow("a quarter turn anticlockwise") << -90.0 << 0.0 << -90 << 0 << QSize(60, 100);
        QTest::newRow("twenty pixels outward") << 0.0 << 20.0 << 0 << 20 << QSize(134, 80);
        QTest::newRow("twenty pixels inward") << 0.0 << -20.0 << 0 << -20 << QSize(66, 39);
    }

    void handleTurnsAndEnlarges()
    {
        QFETCH(double, degrees);
        QFETCH(double, outward);
        QFETCH(int, rotation);
        QFETCH(int, resize);
        QFETCH(QSize, shown);

        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, block, QPoint(200, 150));
        ProjectPane pane;
        attach(pane, slide);
        select(pane, item);

        // The centre of the 100 x 60 item at (200,150) is (200 + 50, 150 + 30).
        const QPointF centre(250, 180);
        // The handle square of the bottom-right corner starts here.
        const QPointF grab = centre + item->corners.at(0) - QPoint(6, 6);
        // Two pixels of slack allow for rounding in corners.
        QVERIFY((grab - QPointF(294, 204)).manhattanLength() <= 2);
        const QPointF arm = grab - centre;
        // arm is about (44,24), so length is about 50.1.
        const double length = std::hypot(arm.x(), arm.y());
        // Turns arm by degrees * fraction and stretches it so its length grows by outward *
        // fraction. At 90 degrees and fraction 1, (44,24) becomes (-24,44), giving the point
        // (226,224).
        const auto at = [&](double fraction) {
            // Clockwise on the screen, y pointing down.
            const double a = degrees * fraction * M_PI / 180;
            // The stretch is a ratio, for example (50.1 + 20) / 50.1 = 1.4 at the end of a 20 px
            // push.
            const double l = (length + outward * fraction) / length;
            return centre + QPointF((arm.x() * std::cos(a) - arm.y() * std::sin(a)) * l,
                                    (arm.x() * std::sin(a) + arm.y() * std::cos(a)) * l);
        };
        // The press must land on the handle square; otherwise the later moves would drag the item
        // instead of turning it.
        send(pane, QEvent::MouseButtonPress, grab);
        QVERIFY(item->handleGrabbed);
        // Four steps let the pane follow the pointer gradually, passing 22.5, 45, 67.5 and 90
        // degrees for a quarter turn.
        for (double f : {0.25, 0.5, 0.75, 1.0})
            send(pane, QEvent::MouseMove, at(f));
        // Live, before the release.
        QVERIFY2(std::abs(item->rotationDelta - rotation) <= 2,
                 qPrintable(QString::number(item->rotationDelta)));
        QVERIFY2(std::abs(item->resizeDelta - resize) <= 1,
                 qPrintable(QString::number(item->resizeDelta)));
        // rotation itself is untouched until the release commits the turn.
        QCOMPARE(item->rotation, 0);

        // The release folds the deltas into rotation and resize and sets both deltas back to zero.
        send(pane, QEvent::MouseButtonRelease, at(1.0));
        QVERIFY(std::abs(item->rotation - rotation) <= 2);
        QVERIFY(std::abs(item->resize - resize) <= 1);
        QCOMPARE(item->rotationDelta, 0);
        QCOMPARE(item->resizeDelta, 0);
        QCOMPARE(pane.selectedItem.data(), item);

        // The picture shows turned and scaled about the same centre.
        const QRect red = redBounds(shot(pane));
        // Four pixels of slack allow for antialiased edges of the turned and scaled picture.
        QVERIFY2(std::abs(red.width() - shown.width()) <= 4
                     && std::abs(red.height() - shown.height()) <= 4,
                 qPrintable(QString("%1x%2").arg(red.width()).arg(red.height())));
        const QPointF middle = QRectF(red).center();
        // The red box must stay centred on (250,180), so turning and scaling pivot on the item's
        // centre.
        QVERIFY2((middle - centre).manhattanLength() <= 3,
                 qPrintable(QString("%1,%2").arg(middle.x()).arg(middle.y())));
        // The handles follow the turned and enlarged box.
        const double corner = std::hypot(50, 30) + resize;
        // The angle of (50,30) is measured from the y axis, as the sin for x and cos for y below
        // show. For +90 this gives (-30,50) from the centre, the bottom-right corner after a
        // clockwise quarter turn.
        const double turned = std::atan2(50, 30) - rotation * M_PI / 180;
        const QPoint handle = (centre + QPointF(std::sin(turned) * corner,
                                                std::cos(turned) * corner)).toPoint();
        // isInside counts the handle at the moved corner, so the holder box follows the turn and
        // the resize.
        QVERIFY(item->isInside(handle));
        // The grabbed flag stays set after the release.
        QVERIFY(item->handleGrabbed);
    }

    void handleTurnsAndEnlargesTheLargestItems_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("outward");
        // Content comes from TestPictures; only the row names describe it.
        const QByteArray far = TestPictures::farReachingSvg("fill=\"#ff0000\"");
        // The same triangle in a square of the largest size a project holds.
        const QByteArray declared =
            "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'>"
            "<path d='M0 0 L100000 100000 L100000 0 Z' fill='#ff0000'/></svg>";
        QTest::newRow("no declared size, reaching 1.6e9 pixels: twenty pixels outward")
            << far << 0.0 << 20.0;
        QTest::newRow("no declared size, reaching 1.6e9 pixels: a quarter turn")
            << far << 90.0 << 0.0;
        QTest::newRow("declared 100000 square: twenty pixels outward") << declared << 0.0 << 20.0;
        QTest::newRow("declared 100000 square: a quarter turn") << declared << 90.0 << 0.0;
    }

    // An item as large as a project holds, its centre on the canvas, is
    // selected, turned and enlarged by its corner handle far off the widget
    // as any other. Its triangle covers what lies right of and above its
    // diagonal.
    void handleTurnsAndEnlargesTheLargestItems()
    {
        QFETCH(QByteArray, content);
        QFETCH(double, degrees);
        QFETCH(double, outward);
        // Every row writes to the same file name, overwriting the previous row's content.
        const QString file = writeFile(scratch.filePath("largest.svg"), content);
        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, file, QPoint());
        const QPoint centre(250, 200);
        // Centring on (250,200), the middle of the 500 x 400 widget, means subtracting half the
        // size from x and from itempos together.
        item->x = item->itempos.rx() = centre.x() - item->width / 2;
        item->y = item->itempos.ry() = centre.y() - item->height / 2;
        item->update(false);
        ProjectPane pane;
        attach(pane, slide);
        // A double click at the centre must find the item even though its box reaches far beyond
        // the widget.
        doubleClick(pane, centre);
        QCOMPARE(pane.selectedItem.data(), item);

        // For items this large, corners.at(0) puts the grab point far outside the widget, so every
        // event carries coordinates far off screen.
        const QPointF grab = centre + item->corners.at(0) - QPoint(6, 6);
        const QPointF arm = grab - centre;
        const double length = std::hypot(arm.x(), arm.y());
        // Clockwise on the screen, y pointing down.
        const auto turned = [&](QPointF p, double fraction) {
            const double a = degrees * fraction * M_PI / 180;
            const double l = (length + outward * fraction) / length;
            return QPointF((p.x() * std::cos(a) - p.y() * std::sin(a)) * l,
                           (p.x() * std::sin(a) + p.y() * std::cos(a)) * l);
        };
        send(pane, QEvent::MouseButtonPress, grab);
        QVERIFY(item->handleGrabbed);
        for (double f : {0.25, 0.5, 0.75, 1.0})
            send(pane, QEvent::MouseMove, centre + turned(arm, f));
        // The row's degrees and outward are compared directly with the live deltas.
        QVERIFY2(std::abs(item->rotationDelta - degrees) <= 2,
                 qPrintable(QString::number(item->rotationDelta)));
        QVERIFY2(std::abs(item->resizeDelta - outward) <= 1,
                 qPrintable(QString::number(item->resizeDelta)));
        send(pane, QEvent::MouseButtonRelease, centre + turned(arm, 1.0));
        QVERIFY(std::abs(item->rotation - degrees) <= 2);
        QVERIFY(std::abs(item->resize - outward) <= 1);

        // Without the tint of the holder box.
        item->selected = false;
        const QImage shown = shot(pane);
        // (100,-100) from the centre lies right of and above the diagonal through it, inside the
        // red triangle. (-100,100) lies on the other side. Turning both with the item keeps them
        // on their sides, and the stretch is near 1 for such a long arm.
        const QPoint red = (centre + turned(QPointF(100, -100), 1.0)).toPoint();
        const QPoint white = (centre + turned(QPointF(-100, 100), 1.0)).toPoint();
        QVERIFY2(isReddish(shown.pixel(red)), qPrintable(QString::number(shown.pixel(red), 16)));
        // Where the triangle does not reach, the pixel must be exactly white.
        QCOMPARE(shown.pixel(white), qRgb(255, 255, 255));
    }

    void dragFromOutsideAfterATurnMovesNothing()
    {
        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, block, QPoint(200, 150));
        ProjectPane pane;
        attach(pane, slide);
        select(pane, item);
        // Starts on the bottom-right grab point (294,204) and ends at (226,224), the quarter turn
        // clockwise worked out above.
        drag(pane, QPointF(294, 204), {QPointF(280, 230), QPointF(226, 224)});
        QVERIFY(item->rotation != 0);

        // After the turn the item spans about x 220 to 280 and y 130 to 230, so (420,350) is well
        // outside it.
        drag(pane, QPointF(420, 350), {QPointF(440, 360), QPointF(460, 380)});
        QCOMPARE(item->x, 200);
        QCOMPARE(item->y, 150);
        QCOMPARE(item->itempos, QPoint(200, 150));
        // The click outside lets go of the item, as any click outside does.
        QVERIFY(!pane.selectedItem);
    }

    void rightButtonOpensTheMenuAndMovesNothing()
    {
        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, block, QPoint(100, 100));
        ProjectPane pane;
        attach(pane, slide);
        select(pane, item);

        // The window system sends the menu request with the press; the open
        // menu then takes the mouse.
        send(pane, QEvent::MouseButtonPress, QPoint(150, 130), Qt::RightButton);
        openMenu(pane, QPoint(150, 130));
        // QTRY_VERIFY runs the event loop until the popup shows, waiting at most its timeout.
        QTRY_VERIFY(pane.contextMenu->isVisible());
        QVERIFY(!pane.mouseDown);
        // A right-button move and release across the canvas must leave the item at (100,100).
        send(pane, QEvent::MouseMove, QPoint(190, 170), Qt::RightButton);
        send(pane, QEvent::MouseButtonRelease, QPoint(190, 170), Qt::RightButton);
        QCOMPARE(item->itempos, QPoint(100, 100));
        QCOMPARE(pane.selectedItem.data(), item);
        // Closing the popup keeps it from lingering into later tests.
        pane.contextMenu->close();
    }

    void menuEntriesAndKeys_data()
    {
        // index is the action's place in commands and in the menu; icon is a resource path checked
        // for existence and a 16 px height.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Edit") << 0 << "Edit" << ":/res/16.edit.png" << QKeySequence("Ctrl+E");
        QTest::newRow("Order Up") << 1 << "Order Up" << ":/res/16.order.up.png" << QKeySequence("Shift+Up");
        QTest::newRow("Order Down") << 2 << "Order Down" << ":/res/16.order.down.png" << QKeySequence("Shift+Down");
        QTest::newRow("Cut") << 3 << "Cut" << ":/res/16.cut.png" << QKeySequence("Ctrl+X");
        QTest::newRow("Copy") << 4 << "Copy" << ":/res/16.copy.png" << QKeySequence("Ctrl+C");
        QTest::newRow("Paste") << 5 << "Paste" << ":/res/16.paste.png" << QKeySequence("Ctrl+V");
        QTest::newRow("Duplicate") << 6 << "Duplicate" << ":/res/16.duplicate.png" << QKeySequence("Ctrl+D");
        QTest::newRow("Delete") << 7 << "Delete" << ":/res/16.delete.png" << QKeySequence("Del");
        QTest::newRow("Properties") << 8 << "Properties" << ":/res/16.scene.png" << QKeySequence("Ctrl+R");
    }

    void menuEntriesAndKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QKeySequence, key);
        ProjectPane pane;
        // Gets the action from the pane's fields, not from the menu, so the menu order can be
        // checked against it.
        QAction* action = commands(pane).at(index);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), key);
        QVERIFY2(QFile::exists(icon), qPrintable(icon));
        QVERIFY(!action->icon().isNull());
        QCOMPARE(QImage(icon).height(), 16);

        // Top to bottom, with a separator after Edit, Order Down and Delete.
        QList<QAction*> entries;
        QStringList separators;
        // Each separator is recorded by the text of the entry just above it.
        for (QAction* a : pane.contextMenu->actions()) {
            if (a->isSeparator())
                separators << entries.last()->text();
            else
                entries << a;
        }
        QCOMPARE(entries.indexOf(action), index);
        QCOMPARE(separators, QStringList({"Edit", "Order Down", "Delete"}));

        // The same key as a window shortcut of the canvas.
        int found = 0;
        // findChildren searches recursively, so any QShortcut anywhere under the pane counts.
        // Exactly one per key, window-wide and owned by the pane, lets the key work while the menu
        // is shut.
        for (QShortcut* shortcut : pane.findChildren<QShortcut*>()) {
            if (shortcut->key() == key) {
                ++found;
                QCOMPARE(shortcut->context(), Qt::WindowShortcut);
                QCOMPARE(shortcut->parent(), &pane);
            }
        }
        QCOMPARE(found, 1);
    }

    // In menu order: Edit, Order Up, Order Down, Cut, Copy, Paste, Duplicate,
    // Delete, Properties.
    void menuEnabledStates_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("clipboardFull");
        QTest::addColumn<QString>("enabled");
        // One digit per command in menu order. A text enables all but Paste, a picture also drops
        // Edit, and a clip keeps only Order Up, Order Down, Delete and Properties.
        QTest::newRow("nothing selected") << "" << false << "000000000";
        QTest::newRow("a text item") << "text" << false << "111110111";
        QTest::newRow("a picture") << "image" << false << "011110111";
        QTest::newRow("a clip: no cut, copy or duplicate") << "video" << false << "011000011";
        QTest::newRow("nothing selected, something to paste") << "" << true << "000001000";
        QTest::newRow("a picture, something to paste") << "image" << true << "011111111";
    }

    void menuEnabledStates()
    {
        QFETCH(QString, selection);
        QFETCH(bool, clipboardFull);
        QFETCH(QString, enabled);
        Slide slide;
        // A TextItem loaded from the red block SVG through the same template as the pictures.
        BaseItem* text = addItem<TextItem>(slide, block, QPoint(20, 20));
        BaseItem* image = addItem<ImageItem>(slide, block, QPoint(140, 20));
        BaseItem* video = addVideo(slide, QPoint(260, 20));
        ProjectPane pane;
        attach(pane, slide);
        // Copying the text and then clearing the selection leaves a full clipboard with nothing
        // selected.
        if (clipboardFull) {
            select(pane, text);
            pane.OnItemCopy();
            pane.clearSelection();
        }
        if (selection == "text")
            select(pane, text);
        else if (selection == "image")
            select(pane, image);
        else if (selection == "video")
            select(pane, video);

        // Items span x 20 to 359 and y 20 to 79, so (300,300) hits none. The states follow the
        // selection, not the item under the menu.
        openMenu(pane, QPoint(300, 300));
        QTRY_VERIFY(pane.contextMenu->isVisible());
        QString states;
        for (QAction* action : commands(pane))
            states += action->isEnabled() ? '1' : '0';
        QCOMPARE(states, enabled);
        // Disabled entries stay in the menu.
        for (QAction* action : commands(pane))
            QVERIFY(action->isVisible());
        pane.contextMenu->close();
    }

    void keysWorkWithoutTheMenu_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("onClip");
        QTest::addColumn<int>("count");
        // count is the number of items after the key, starting from two. Duplicating gives 3,
        // removing gives 1, and a refused command on a clip leaves 2.
        QTest::newRow("Delete removes the item") << QKeySequence("Del") << false << 1;
        QTest::newRow("Ctrl+D duplicates it") << QKeySequence("Ctrl+D") << false << 3;
        QTest::newRow("Ctrl+X takes it off the slide") << QKeySequence("Ctrl+X") << false << 1;
        QTest::newRow("Ctrl+X leaves a clip where it is") << QKeySequence("Ctrl+X") << true << 2;
        QTest::newRow("Ctrl+D does not duplicate a clip") << QKeySequence("Ctrl+D") << true << 2;
        QTest::newRow("Shift+Up on the first item changes nothing") << QKeySequence("Shift+Up") << false << 2;
    }

    void keysWorkWithoutTheMenu()
    {
        QFETCH(QKeySequence, key);
        QFETCH(bool, onClip);
        QFETCH(int, count);
        Slide slide;
        BaseItem* image = addItem<ImageItem>(slide, block, QPoint(20, 20));
        BaseItem* video = addVideo(slide, QPoint(200, 20));
        ProjectPane pane;
        attach(pane, slide);
        select(pane, onClip ? video : image);
        // Window shortcuts fire only in an active window, so the pane is shown and activated
        // first.
        pane.show();
        pane.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane));

        // Key presses go to the pane, and the matching QShortcut runs its command without the
        // menu.
        QTest::keySequence(&pane, key);
        QCOMPARE(slide.itemList.size(), count);
        QVERIFY(!pane.contextMenu->isVisible());
        // Cutting a clip leaves it on the slide and the clipboard empty.
        if (onClip) {
            QVERIFY(slide.itemList.contains(video));
            QVERIFY(!pane.clipboardItem);
        }
    }

    // While the clock plays the slide, the canvas neither selects, moves,
    // turns nor changes its items; the menu stays shut and the keys do
    // nothing. A (a text) at (20,20), B (a picture or a clip) at (200,120).
    void itemsKeepStillWhileTheClockRuns_data()
    {
        // Twelve gestures plus a clip row for each of the two modes give 26 rows.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("clip");
        const QStringList gestures{"double click and Delete", "drag", "corner handle",
                                   "context menu", "Delete", "Ctrl+X", "Ctrl+C and Ctrl+V",
                                   "Ctrl+D", "Shift+Up", "Shift+Down", "Ctrl+E", "Ctrl+R"};
        for (int mode : {int(MODE_PREVIEW), int(MODE_EXPORT)}) {
            const QString during = mode == MODE_PREVIEW ? "preview: " : "export: ";
            for (const QString& gesture : gestures)
                QTest::newRow(qPrintable(during + gesture)) << mode << gesture << false;
            QTest::newRow(qPrintable(during + "double click and Delete on a clip"))
                << mode << "double click and Delete" << true;
        }
    }

    void itemsKeepStillWhileTheClockRuns()
    {
        QFETCH(int, mode);
        QFETCH(QString, gesture);
        QFETCH(bool, clip);
        Slide slide;
        BaseItem* text = addItem<TextItem>(slide, block, QPoint(20, 20));
        // The cast gives both branches of the conditional the common type BaseItem*.
        BaseItem* other = clip ? static_cast<BaseItem*>(addVideo(slide, QPoint(200, 120)))
                               : addItem<ImageItem>(slide, block, QPoint(200, 120));
        // A copy of the list taken before any gesture, so deletions, additions and reordering all
        // show in the final comparison.
        const QList<BaseItem*> items = slide.itemList;
        const Placement textAt = Placement::of(*text);
        const Placement otherAt = Placement::of(*other);
        ProjectPane pane;
        attach(pane, slide);
        pane.show();
        pane.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        // The commands need a selection: one made in edit mode, then the clock
        // starts. The double click must find one for itself.
        BaseItem* target = gesture == "Ctrl+E" || gesture == "Shift+Down" ? text : other;
        if (gesture != "double click and Delete")
            select(pane, target);
        // The mode changes after the selection, which was made in edit mode.
        ProjectSettings::m_currentMode = mode;

        // The centre of the 100 x 60 target.
        const QPoint inside = target->itempos + QPoint(50, 30);
        if (gesture == "double click and Delete") {
            doubleClick(pane, inside);
            QVERIFY(!pane.selectedItem);
            QVERIFY(!other->selected);
            // Delete with nothing selected must do nothing, even after the refused double click.
            QTest::keySequence(&pane, QKeySequence("Del"));
        } else if (gesture == "drag") {
            drag(pane, inside, {inside + QPoint(20, 10), inside + QPoint(40, 30)});
        } else if (gesture == "corner handle") {
            // From the bottom-right handle a quarter turn clockwise and outward.
            drag(pane, QPointF(294, 174), {QPointF(280, 200), QPointF(226, 214)});
        } else if (gesture == "context menu") {
            send(pane, QEvent::MouseButtonPress, inside, Qt::RightButton);
            openMenu(pane, inside);
            send(pane, QEvent::MouseButtonRelease, inside, Qt::RightButton);
            // Lets any pending popup appear before checking that the menu stayed hidden.
            QCoreApplication::processEvents();
            QVERIFY(!pane.contextMenu->isVisible());
        } else if (gesture == "Ctrl+C and Ctrl+V") {
            QTest::keySequence(&pane, QKeySequence("Ctrl+C"));
            QTest::keySequence(&pane, QKeySequence("Ctrl+V"));
        } else {
            QTest::keySequence(&pane, QKeySequence(gesture));
        }
        // Any deleteLater a command issued takes effect, so a deletion would show in the list
        // comparison.
        flushDeletes();

        QCOMPARE(slide.itemList, items);
        QVERIFY(Placement::of(*text) == textAt);
        QVERIFY(Placement::of(*other) == otherAt);
        // No drag may leave a live turn or resize on either item.
        QCOMPARE(text->rotationDelta + text->resizeDelta, 0);
        QCOMPARE(other->rotationDelta + other->resizeDelta, 0);
        QVERIFY(!pane.clipboardItem);
        QVERIFY(!pane.contextMenu->isVisible());
        // No TextDialog child means Ctrl+E opened no editor; the next line checks that Ctrl+R left
        // the properties window hidden.
        QVERIFY(pane.findChildren<TextDialog*>().isEmpty());
        QVERIFY(!target->properties().isVisible());
        QVERIFY(!pane.mouseDown && !pane.moving);
    }

    // On a slide of A (a picture) and B (a text), A selected.
    void clipboard_data()
    {
        // count is the number of items after the commands, starting from A and B. pastedLast means
        // the last item must be a fresh copy of A, and clipboardEmpty refers to the pane's
        // clipboardItem.
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("pastedLast");
        QTest::addColumn<bool>("originalOnSlide");
        QTest::addColumn<bool>("originalAlive");
        QTest::addColumn<bool>("clipboardEmpty");
        QTest::newRow("copy, paste") << QStringList{"copy", "paste"} << 3 << true << true << true << true;
        QTest::newRow("copy, paste, paste: the second does nothing") << QStringList{"copy", "paste", "paste"} << 3 << true << true << true << true;
        QTest::newRow("cut: off the slide, held by the clipboard") << QStringList{"cut"} << 1 << false << false << true << false;
        QTest::newRow("cut, paste: the cut item is gone") << QStringList{"cut", "paste"} << 2 << true << false << false << true;
        QTest::newRow("copy, delete the original, paste: nothing") << QStringList{"copy", "delete", "paste"} << 1 << false << false << false << true;
        QTest::newRow("duplicate") << QStringList{"duplicate"} << 3 << true << true << true << true;
        QTest::newRow("paste with an empty clipboard") << QStringList{"paste"} << 2 << false << true << true << true;
        // A is cut, leaving B, then B is duplicated: two items, and the duplicate is a text, so
        // pastedLast is false. The duplicate also lets go of the cut A.
        QTest::newRow("cut, then duplicate another: the cut item is let go") << QStringList{"cut", "select B", "duplicate"} << 2 << false << false << false << true;
    }

    void clipboard()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, count);
        QFETCH(bool, pastedLast);
        QFETCH(bool, originalOnSlide);
        QFETCH(bool, originalAlive);
        QFETCH(bool, clipboardEmpty);

        Slide slide;
        BaseItem* a = addItem<ImageItem>(slide, block, QPoint(100, 100));
        BaseItem* b = addItem<TextItem>(slide, blueBlock, QPoint(300, 250));
        // These values differ from what addItem set, so an equal Placement after pasting shows
        // each field was copied.
        a->drawingmode = STYLE_DRAG;
        a->dragdirection = DIRECTION_TOP_LEFT;
        a->timebefore = 250;
        a->drawingtime = 1750;
        a->fadingtime = 125;
        a->timeafter = 2000;
        a->rotation = 30;
        a->resize = 12;
        a->update(true);
        // Taken after update(true), so the snapshot holds the values the pasted item must
        // reproduce.
        const Placement placement = Placement::of(*a);
        const QImage picture = a->picture.toImage();
        // A's media file in the working folder; a paste must copy it byte for byte to a file of
        // its own.
        const QString media = TEMP_WORK_PATH + a->svgpath;
        // Becomes null once A is destroyed, which is how originalAlive is checked.
        QPointer<BaseItem> original(a);

        ProjectPane pane;
        attach(pane, slide);
        select(pane, a);
        for (const QString& command : commands) {
            if (command == "copy") pane.OnItemCopy();
            else if (command == "cut") pane.OnItemCut();
            else if (command == "paste") pane.OnItemPaste();
            else if (command == "delete") pane.OnItemDelete();
            else if (command == "duplicate") pane.OnItemDuplicate();
            else if (command == "select B") select(pane, b);
        }
        // Deletions the commands scheduled are carried out before counting and checking
        // originalAlive.
        flushDeletes();

        QCOMPARE(slide.itemList.size(), count);
        QCOMPARE(bool(original), originalAlive);
        QCOMPARE(original && slide.itemList.contains(original), originalOnSlide);
        QCOMPARE(!pane.clipboardItem, clipboardEmpty);
        if (!clipboardEmpty)
            QCOMPARE(pane.clipboardItem.data(), original.data());
        if (!pastedLast)
            return;

        // A new item over the one it was made from, selected, with media of its own.
        BaseItem* pasted = slide.itemList.last();
        QVERIFY(pasted != original);
        QCOMPARE(pasted->itemType, ITEM_IMAGE);
        // Same position, size, turn and timings as A: the copy sits exactly over the item it was
        // made from.
        QVERIFY(Placement::of(*pasted) == placement);
        // itemindex equals the item's place at the end of the list, count - 1.
        QCOMPARE(pasted->itemindex, count - 1);
        QCOMPARE(pane.selectedItem.data(), pasted);
        QVERIFY(pasted->selected);
        QCOMPARE(pane.getSelection(), pasted);
        // The copy gets a file name of its own, so deleting one item's media cannot remove the
        // other's.
        QVERIFY(original.isNull() || pasted->svgpath != original->svgpath);
        QCOMPARE(fileData(TEMP_WORK_PATH + pasted->svgpath), fileData(media));
        QVERIFY(!pasted->paths.isEmpty());
        QCOMPARE(pasted->picture.toImage(), picture);
    }

    void pastedTextKeepsItsSettings()
    {
        Slide slide;
        auto* text = addItem<TextItem>(slide, blueBlock, QPoint(100, 100));
        text->text = "Hello\nworld";
        text->font = "DejaVu Serif";
        text->textColor = "#336699";
        text->fontsize = 48;
        // Each text setting is set explicitly, so each comparison below shows it was carried over
        // to the paste.
        text->alignment = 132;
        text->bold = true;
        text->italic = true;
        text->rtl = true;
        ProjectPane pane;
        attach(pane, slide);
        select(pane, text);
        pane.OnItemCopy();
        pane.OnItemPaste();

        QCOMPARE(slide.itemList.size(), 2);
        QCOMPARE(slide.itemList.last()->itemType, ITEM_TEXT);
        auto* pasted = static_cast<TextItem*>(slide.itemList.last());
        QCOMPARE(pasted->text, text->text);
        QCOMPARE(pasted->font, text->font);
        QCOMPARE(pasted->textColor, text->textColor);
        QCOMPARE(pasted->fontsize, 48);
        QCOMPARE(pasted->alignment, 132);
        QVERIFY(pasted->bold && pasted->italic && pasted->rtl);
    }

    void clipsStayOffTheClipboard()
    {
        Slide slide;
        VideoItem* video = addVideo(slide, QPoint(100, 100));
        ProjectPane pane;
        attach(pane, slide);
        select(pane, video);
        // Cut, copy, duplicate and paste on a clip each leave the slide, the clipboard and the
        // selection as they were.
        pane.OnItemCut();
        pane.OnItemCopy();
        pane.OnItemDuplicate();
        pane.OnItemPaste();
        QCOMPARE(slide.itemList, QList<BaseItem*>{video});
        QVERIFY(!pane.clipboardItem);
        QCOMPARE(pane.selectedItem.data(), video);

        // Delete is the one command that removes a clip, and it also clears the selection.
        pane.OnItemDelete();
        QVERIFY(slide.itemList.isEmpty());
        QVERIFY(!pane.selectedItem);
    }

    void order_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("order");
        // The three items are named A, B and C by their place. Up moves an item one place toward
        // the start of the list, down one toward the end, and the ends do not move.
        QTest::newRow("up on the first: no change") << 0 << "up" << "ABC";
        QTest::newRow("down on the last: no change") << 2 << "down" << "ABC";
        QTest::newRow("up on the middle: one place earlier") << 1 << "up" << "BAC";
        QTest::newRow("down on the middle: one place later") << 1 << "down" << "ACB";
        QTest::newRow("up on the last") << 2 << "up" << "ACB";
        QTest::newRow("down on the first") << 0 << "down" << "BAC";
    }

    void order()
    {
        QFETCH(int, selected);
        QFETCH(QString, command);
        QFETCH(QString, order);
        Slide slide;
        QMap<BaseItem*, QChar> names;
        for (int i = 0; i < 3; ++i) {
            BaseItem* item = addItem<ImageItem>(slide, block, QPoint(40 + 100 * i, 100));
            // itemindex is set by hand, so the final check can show that reordering leaves it
            // alone.
            item->itemindex = i;
            names[item] = QChar('A' + i);
        }
        ProjectPane pane;
        attach(pane, slide);
        BaseItem* item = slide.itemList.at(selected);
        select(pane, item);
        // The conditional is used only to call one of the two commands.
        command == "up" ? pane.OnItemOrderUp() : pane.OnItemOrderDown();

        QString now;
        // qAsConst keeps the range loop from detaching the list.
        for (BaseItem* i : qAsConst(slide.itemList))
            now += names.value(i);
        QCOMPARE(now, order);
        QCOMPARE(pane.selectedItem.data(), item);
        // Places in the list are not renumbered.
        QCOMPARE(item->itemindex, selected);
    }

    void editOfARotatedText()
    {
        Slide slide;
        // Items on both sides of the edited one, so its place in the middle of the list can be
        // checked.
        addItem<ImageItem>(slide, block, QPoint(20, 20));
        auto* old = addItem<TextItem>(slide, block, QPoint(150, 120));
        addItem<ImageItem>(slide, block, QPoint(300, 250));
        // Turned, resized and with non-default mode and timings, so the checks below show which
        // settings the edit keeps and which it resets.
        old->rotation = 45;
        old->resize = 15;
        old->drawingmode = STYLE_FADE_IN;
        old->dragdirection = DIRECTION_LEFT;
        old->timebefore = 100;
        old->drawingtime = 2200;
        old->fadingtime = 300;
        old->timeafter = 400;
        old->update(true);
        QPointer<BaseItem> oldAlive(old);
        ProjectPane pane;
        attach(pane, slide);
        select(pane, old);

        auto* edited = new TextItem();
        // The replacement is 101 x 61, so its size shows it keeps its own dimensions rather than
        // the old item's.
        edited->loadImage(oddBlock);
        // The edited item replaces the selected one in place; the pane takes it over.
        pane.OnTextEdited(edited);

        QCOMPARE(slide.itemList.size(), 3);
        QCOMPARE(slide.itemList.at(1), edited);
        QCOMPARE(edited->itemindex, 1);
        QCOMPARE(edited->itempos, QPoint(150, 120));
        QCOMPARE(QPoint(edited->x, edited->y), QPoint(150, 120));
        QCOMPARE(edited->timebefore, 100);
        QCOMPARE(edited->drawingtime, 2200);
        QCOMPARE(edited->fadingtime, 300);
        QCOMPARE(edited->timeafter, 400);
        // Unturned, at its own size, in the mode of a new item.
        QCOMPARE(edited->rotation, 0);
        QCOMPARE(edited->resize, 0);
        QCOMPARE(QSize(edited->width, edited->height), QSize(101, 61));
        QCOMPARE(edited->drawingmode, int(STYLE_DRAW_BY_HAND));
        QCOMPARE(edited->dragdirection, int(DIRECTION_BOTTOM_RIGHT));
        // Half of 101 x 61 in integer division is (50,30), the corner offset of an upright item.
        QCOMPARE(edited->corners.at(0), QPoint(50, 30));
        // The new text is the selection; the old one is destroyed.
        QCOMPARE(pane.selectedItem.data(), edited);
        QVERIFY(edited->selected);
        QCOMPARE(pane.getSelection(), edited);
        // The old item is only scheduled for deletion; it is destroyed by the flush below.
        QVERIFY(oldAlive);
        QVERIFY(!old->selected);
        flushDeletes();
        QVERIFY(!oldAlive);

        // Shown upright at its place.
        const QRect around(140, 110, 130, 90);
        // The box found in the crop is moved back into widget coordinates before comparing.
        QCOMPARE(redBounds(shot(pane).copy(around)).translated(around.topLeft()),
                 QRect(150, 120, 101, 61));
    }

    void editOpensTheTextWindowOnTheItem()
    {
        Slide slide;
        auto* old = addItem<TextItem>(slide, block, QPoint(150, 120));
        old->text = "Before";
        old->font = "DejaVu Sans";
        old->fontsize = 36;
        QPointer<BaseItem> oldAlive(old);
        ProjectPane pane;
        attach(pane, slide);
        select(pane, old);

        // Opens a TextDialog as a child of the pane, filled with the selected item's text.
        pane.OnItemEdit();
        QList<TextDialog*> windows = pane.findChildren<TextDialog*>();
        QCOMPARE(windows.size(), 1);
        QPointer<TextDialog> window = windows.first();
        QCOMPARE(window->textEdit.toPlainText(), QString("Before"));
        window->textEdit.setPlainText("After");
        // OK hands an edited item back to the pane, which then replaces the old one.
        window->okButton.click();

        // The edited text takes the old one's place and selection; the
        // window goes once it has closed.
        QCOMPARE(slide.itemList.size(), 1);
        auto* edited = static_cast<TextItem*>(slide.itemList.first());
        QVERIFY(edited != old);
        QCOMPARE(edited->text, QString("After"));
        QCOMPARE(pane.selectedItem.data(), static_cast<BaseItem*>(edited));
        flushDeletes();
        QVERIFY(!oldAlive);
        // The QPointer to the window is null after the flush, so the window was scheduled for
        // deletion on close.
        QVERIFY(!window);
    }

    void editWithNothingSelectedPlacesNothing()
    {
        Slide slide;
        addItem<ImageItem>(slide, block, QPoint(20, 20));
        ProjectPane pane;
        attach(pane, slide);
        auto* edited = new TextItem();
        QPointer<TextItem> alive(edited);
        // With no selection the edited item is not placed, yet it is destroyed after the flush, so
        // the pane takes it over either way.
        pane.OnTextEdited(edited);
        QCOMPARE(slide.itemList.size(), 1);
        flushDeletes();
        QVERIFY(!alive);
    }

    void bringToFocusCentresInTheWidget_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QPoint>("xy");
        QTest::addColumn<QPoint>("itempos");
        // For the 101 x 61 item, x,y of (200,170) is (250 - 50, 200 - 30) in both rows. (500 -
        // 101) / 2 and (400 - 61) / 2 are 199.5 and 169.5, and the row expects itempos 199,169.
        // With an odd widget both pairs are (200,170).
        QTest::newRow("even widget, odd item") << QSize(500, 400) << QPoint(200, 170) << QPoint(199, 169);
        QTest::newRow("odd widget, odd item") << QSize(501, 401) << QPoint(200, 170) << QPoint(200, 170);
    }

    void bringToFocusCentresInTheWidget()
    {
        QFETCH(QSize, widget);
        QFETCH(QPoint, xy);
        QFETCH(QPoint, itempos);
        Slide slide;
        // Starts at (-300,900), far off the canvas, so any correct result shows the item was
        // moved.
        BaseItem* item = addItem<ImageItem>(slide, oddBlock, QPoint(-300, 900));
        ProjectPane pane;
        attach(pane, slide, widget);
        // A null item is passed first and must leave the item alone.
        pane.bringToFocus(nullptr);
        pane.bringToFocus(item);
        QCOMPARE(QPoint(item->x, item->y), xy);
        QCOMPARE(item->itempos, itempos);
        QVERIFY(item->isInside(QPoint(widget.width() / 2, widget.height() / 2)));
        const QRect red = redBounds(shot(pane));
        // The picture is drawn at x,y, not itempos, which differ by one pixel in the even row.
        QCOMPARE(red, QRect(xy, QSize(101, 61)));
        // The centred item lies entirely within the canvas rectangle.
        QVERIFY(pane.canvasRect().contains(red));
    }

    void backgroundsGetNamesOfTheirOwn()
    {
        // A lossless PNG and a lossy JPEG, so the display checks can be exact for green and loose
        // for blue.
        QImage green(30, 20, QImage::Format_RGB32);
        green.fill(Qt::green);
        const QString greenPng = scratch.filePath("green.png");
        QVERIFY(green.save(greenPng));
        QImage blue(30, 20, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const QString blueJpg = scratch.filePath("blue.jpg");
        QVERIFY(blue.save(blueJpg));

        Slide slide;
        ProjectPane pane;
        attach(pane, slide);
        // Within one second: the second gets a name of its own.
        pane.setBackground(greenPng);
        // The name is within the working folder, not a path; the checks below read it through
        // TEMP_WORK_PATH.
        const QString first = pane.backgroundFile;
        pane.setBackground(blueJpg);
        const QString second = pane.backgroundFile;
        QVERIFY(first != second);
        for (const QString& name : {first, second}) {
            // Each name starts with "bg-" and ends with ".jpg", even when the source was a PNG.
            QVERIFY2(name.startsWith("bg-") && name.endsWith(".jpg"), qPrintable(name));
            QVERIFY(Utils::isBareFileName(name));
        }
        // The file is copied unchanged, so the green copy keeps its PNG bytes under a ".jpg" name.
        QCOMPARE(fileData(TEMP_WORK_PATH + first), fileData(greenPng));
        QCOMPARE(fileData(TEMP_WORK_PATH + second), fileData(blueJpg));

        const QPoint corner = pane.canvasRect().topLeft();
        QImage frame = shot(pane);
        // JPEG compression shifts the colours, so only a blue well above 200 with little green is
        // required.
        QVERIFY(qBlue(frame.pixel(corner)) > 200 && qGreen(frame.pixel(corner)) < 60);
        // A PNG under a ".jpg" name still shows.
        pane.setBackgroundImage(first);
        frame = shot(pane);
        // The PNG decodes exactly, so full green is expected at the canvas corner.
        QCOMPARE(frame.pixelColor(corner), QColor(Qt::green));

        // An empty path clears the name, and the canvas shows ProjectSettings::bgColor again.
        pane.setBackground(QString());
        QVERIFY(pane.backgroundFile.isEmpty());
        QCOMPARE(shot(pane).pixelColor(corner), QColor(ProjectSettings::bgColor));
    }

    void backgroundNameFromAProject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        // Only a bare file name is kept. A name with a parent step or a leading folder is dropped,
        // leaving the name empty.
        QTest::newRow("a bare name") << "bg-1700000000.jpg" << "bg-1700000000.jpg";
        QTest::newRow("none") << "" << "";
        QTest::newRow("a way out of the working folder") << "../bg.jpg" << "";
        QTest::newRow("an absolute path") << "/etc/passwd" << "";
    }

    void backgroundNameFromAProject()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        ProjectPane pane;
        // A previous name is set first, so a refused name must clear it rather than leave the old
        // value.
        pane.backgroundFile = "bg-old.jpg";
        pane.setBackgroundImage(name);
        QCOMPARE(pane.backgroundFile, kept);
    }

    void resetForANewProject()
    {
        // On the heap, so it can be deleted only after reset() has detached the pane from it.
        auto* slide = new Slide();
        BaseItem* copied = addItem<ImageItem>(*slide, block, QPoint(100, 100));
        BaseItem* cut = addItem<ImageItem>(*slide, block, QPoint(250, 200));
        QPointer<BaseItem> cutAlive(cut);
        ProjectPane pane;
        attach(pane, *slide);
        select(pane, cut);
        // The cut item leaves the slide but lives on, held by the clipboard.
        pane.OnItemCut();
        QVERIFY(cutAlive);
        select(pane, copied);
        pane.OnItemCopy();
        // Copy let go of the cut item.
        flushDeletes();
        // Copying another item let go of the cut one, and the flush destroyed it.
        QVERIFY(!cutAlive);
        // Every field reset() should clear is set to a non-default value first.
        pane.mouseDown = true;
        pane.moving = true;
        pane.exportPath = "film.mp4";
        pane.backgroundFile = "bg-1.jpg";
        // The pane must drop this encoder on reset; videoEncoder is checked to be null afterwards.
        pane.videoEncoder = new QVideoEncoder();
        pane.setDrawHand(":/res/hands/1200_draw/x.png");
        pane.setDragHand(":/res/hands/1200_drag/x.png");
        pane.currentTime = 1200;

        pane.reset();
        QVERIFY(!pane.currentSlide);
        QVERIFY(!pane.selectedItem);
        QVERIFY(!pane.clipboardItem);
        QVERIFY(!pane.mouseDown && !pane.moving && !pane.copyMode);
        QVERIFY(pane.exportPath.isEmpty());
        QVERIFY(pane.backgroundFile.isEmpty());
        QVERIFY(!pane.videoEncoder);
        // After reset the draw hand equals a new pane's default, which the next line gives as a
        // resource path.
        QCOMPARE(pane.drawHand, ProjectPane().drawHand);
        QCOMPARE(pane.drawHand, QString(":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png"));
        QCOMPARE(pane.dragHand, QString(":/res/hands/750_drag/All/drag.hand_750.png"));
        // The copied item is still its slide's, which destroys it once.
        flushDeletes();
        // The clipboard's copy source stays on the slide; reset did not delete the slide's items.
        QCOMPARE(slide->itemList, QList<BaseItem*>{copied});
        // Deleting the slide destroys the copied item once; the pane no longer refers to it.
        delete slide;
    }

    void cutItemGoesWithTheCanvas()
    {
        Slide slide;
        BaseItem* item = addItem<ImageItem>(slide, block, QPoint(100, 100));
        QPointer<BaseItem> alive(item);
        {
            ProjectPane pane;
            attach(pane, slide);
            select(pane, item);
            // Cut takes the item off the slide, leaving the pane's clipboard as its only holder.
            pane.OnItemCut();
        }
        // Checked without a flush: destroying the pane destroyed the cut item directly.
        QVERIFY(!alive);
        QVERIFY(slide.itemList.isEmpty());
    }

    // The canvas rectangle, scaled to the size the slide column shows it.
    void thumbnailIsTheCanvasRectangle()
    {
        Slide slide;
        addItem<ImageItem>(slide, block, QPoint(200, 170));
        ProjectPane pane;
        attach(pane, slide);
        // Renders the canvas into slide.thumbnail at 116 x 120, the size the next check expects.
        pane.updateSlidePixmap();
        const QImage thumbnail = slide.thumbnail.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(thumbnail.size(), QSize(116, 120));
        const QRect r = pane.canvasRect();
        // The two scales differ because 116 x 120 is not the canvas's shape. If canvasRect is the
        // 320 x 240 canvas, they are 0.3625 and 0.5.
        const QPointF scale(116.0 / r.width(), 120.0 / r.height());
        // The item's offset from the canvas rectangle's top left, in widget pixels.
        const QPointF topLeft = QPointF(QPoint(200, 170) - r.topLeft());
        const QRectF expected(topLeft.x() * scale.x(), topLeft.y() * scale.y(),
                              100 * scale.x(), 60 * scale.y());
        const QRectF red(redBounds(thumbnail));
        // One pixel of slack on each edge allows for rounding in the downscaled thumbnail.
        QVERIFY2(std::abs(red.left() - expected.left()) <= 1
                     && std::abs(red.top() - expected.top()) <= 1
                     && std::abs(red.right() - expected.right()) <= 1
                     && std::abs(red.bottom() - expected.bottom()) <= 1,
                 qPrintable(QString("red %1,%2 %3x%4").arg(red.x()).arg(red.y())
                                .arg(red.width()).arg(red.height())));
    }

    void plainTextDragIsWelcomeButChangesNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        // The enter event is accepted for text/plain and refused for image/png; in both rows the
        // drop adds and moves nothing.
        QTest::newRow("plain text") << "text/plain" << true;
        QTest::newRow("a picture") << "image/png" << false;
    }

    void plainTextDragIsWelcomeButChangesNothing()
    {
        QFETCH(QString, format);
        QFETCH(bool, accepted);
        Slide slide;
        addItem<ImageItem>(slide, block, QPoint(100, 100));
        ProjectPane pane;
        attach(pane, slide);
        // Drops are enabled on the pane, so the enter event reaches its handler.
        QVERIFY(pane.acceptDrops());
        QMimeData data;
        data.setData(format, "dropped");
        QDragEnterEvent enter(QPoint(150, 130), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&pane, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // The drop is sent even when the enter event was refused, and must still leave the slide
        // unchanged.
        QDropEvent drop(QPointF(150, 130), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&pane, &drop);
        QCOMPARE(slide.itemList.size(), 1);
        // The item under the drop point stays at (100,100).
        QCOMPARE(slide.itemList.first()->itempos, QPoint(100, 100));
    }
};

// Creates the application object and runs each private slot in declaration order: initTestCase
// first, then every test and data row, with cleanup after each.
QTEST_MAIN(TestProjectPaneEdit)
#include "tst_projectpane_edit.moc"
