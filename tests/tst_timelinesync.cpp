/*
 * Tests the timeline window by building slides of coloured SVG blocks on one shared ProjectPane,
 * opening a TimelineSync on them, and checking its bars, how choosing a bar spreads selection to
 * the slide and canvas, its three buttons and how a bar paints. It also drives the window through
 * ProjectManager and a full Scribeo window, down to which clip frame the canvas and the encoder
 * show. initTestCase has to run first, because it writes the block files and the copied clip
 * frames that later tests read. The fixture owns the current slide, and cleanup detaches it from
 * the pane and frees it after each test.
 */
#include "edgepass.h"
#include "imageitem.h"
#include "media.h"
#include "pixels.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "slide.h"
#include "slidescontainer.h"
#include "timelineitem.h"
#include "timelinesync.h"
#include "keepingencoder.h"
#include "utils.h"
#include "videoitem.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Each item of a test slide is a block of its own colour, so that a bar
// shows which item it stands for.
const QStringList kColours{"#e53935", "#43a047", "#1e88e5", "#fdd835", "#8e24aa"};

// Builds a 160 by 100 picture filled edge to edge with one colour, so its 16:10 proportions decide
// how barPainting expects it to be letterboxed inside a bar.
QByteArray blockSvg(const QString& colour)
{
    return QString("<svg xmlns='http://www.w3.org/2000/svg' width='160' height='100'>"
                   "<rect x='0' y='0' width='160' height='100' fill='%1'/></svg>")
        .arg(colour)
        .toLatin1();
}

// Succeeds only when the file opens and every byte is written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Uses the same tolerance of 40 as countNear below, so single-pixel checks and area counts agree
// on what matches.
bool near(QRgb pixel, const QColor& colour)
{
    return Pixels::near(pixel, colour, 40);
}

// Counts over the whole image rather than a region.
int countNear(const QImage& image, const QColor& colour)
{
    return Pixels::countNear(image, image.rect(), colour, 40);
}

// grab renders the widget even when it has not been shown, and RGB32 gives every shot one format
// for pixel() comparisons.
QImage shot(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Matches the exact button text and returns the first hit, or nullptr when no button carries that
// text.
QPushButton* button(TimelineSync& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// The timeline window: its bars, choosing one, its three buttons, and the
// way the controller opens it.
class TestTimelineSync : public QObject
{
    Q_OBJECT

private:
    // Holds the block SVGs and the copied clip frames for the whole test case, so their paths stay
    // valid in every test.
    QTemporaryDir scratch;
    // One path per kColours entry, in the same order, filled by initTestCase.
    QStringList blocks;
    // The single canvas that every test shares; cleanup clears its slide after each test.
    ProjectPane pane;
    // Owned here so the slide's items outlive the TimelineSync made inside a test, until cleanup
    // or the test itself resets it.
    std::unique_ptr<Slide> slide;

    // A slide shown on the canvas, holding one coloured block per item.
    Slide* makeSlide(int items, bool onCanvas = true)
    {
        // Assigning frees any slide left from before.
        slide = std::make_unique<Slide>();
        // Without this step the slide is never linked to the pane; choosingBars uses that to check
        // that bars still work with no canvas.
        if (onCanvas) {
            slide->projectPane = &pane;
            pane.showSlide(slide.get());
        }
        for (int i = 0; i < items; ++i) {
            auto* item = new ImageItem();
            // The modulo cycles the colours, so a sixth item would reuse the first. The tests use
            // at most five, so each item gets its own colour.
            item->loadImage(blocks.at(i % blocks.size()));
            // The order of adding fixes itemList order, which the tests expect to match bar order.
            slide->OnAddItem(item);
        }
        return slide.get();
    }

    // Point (60, 60) lies near the middle of a 120 by 140 bar.
    static void choose(TimelineItem* bar)
    {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    }

    // The items whose selection flag is set.
    static QList<BaseItem*> flagged(const Slide& s)
    {
        // Keeps itemList order, so a comparison with a one-item list checks both which item is
        // flagged and that no other is.
        QList<BaseItem*> result;
        for (BaseItem* item : s.itemList)
            if (item->selected)
                result << item;
        return result;
    }

    // A clip's frames at the canvas size, extracted once: black with a white
    // frame until 0.48 s, then all lime.
    VideoItem::Media clipMedia;

private slots:
    void initTestCase()
    {
        // Every file below goes into this folder, so nothing can run without it.
        QVERIFY(scratch.isValid());
        // Later tests start from the default canvas, which clipDrawnWhereItStands expects to be
        // 640 by 480.
        ProjectSettings::resetCanvasDefaults();
        const QString clip = scratch.filePath("marked.mp4");
        // A one-second clip that changes at 0.48 s, matching the description of clipMedia.
        QVERIFY(TestMedia::makeMarkedClip(clip, 1.0, 0.48, 0));
        EdgePass pass;
        // The duration is read from the file and truncated to int before extraction.
        const VideoItem::Media extracted =
            VideoItem::extractMedia(clip, VIDEO_QUALITY_HIGH, false, pass,
                                    int(Utils::getMediaDuration(clip)));
        // Kept out of the working folder, which every main window empties.
        clipMedia = extracted;
        // Each extracted frame is copied here one by one, and any failed copy fails the whole
        // setup.
        clipMedia.folder = scratch.filePath("frames");
        QVERIFY(QDir().mkpath(clipMedia.folder));
        for (const QFileInfo& f : QDir(extracted.folder).entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(f.filePath(), clipMedia.folder + "/" + f.fileName()));
        // firstFrame must point into the copy as well, or the clip would read from the folder that
        // main windows empty.
        clipMedia.firstFrame = clipMedia.folder + "/image-00000001.png";
        QVERIFY(QFileInfo::exists(clipMedia.firstFrame));
        // Needed so QSignalSpy can record BaseItem* arguments and value<BaseItem*>() can read them
        // back.
        qRegisterMetaType<BaseItem*>();
        for (const QString& colour : kColours) {
            // The name drops the '#', so "#e53935" becomes blocke53935.svg.
            const QString path = scratch.filePath("block" + colour.mid(1) + ".svg");
            QVERIFY(writeFile(path, blockSvg(colour)));
            blocks << path;
        }
        // A fixed pane size keeps geometry that depends on it, such as the centring in
        // openedByTheController, the same on every run.
        pane.resize(700, 540);
    }

    void cleanup()
    {
        // The pane lets go of the slide before the slide is freed, so it never holds a freed
        // slide.
        pane.showSlide(nullptr);
        slide.reset();
    }

    void windowAsBuilt()
    {
        // Equal minimum and maximum sizes make the window a fixed 400 by 200.
        TimelineSync window;
        QCOMPARE(window.windowTitle(), QString("Timeline"));
        QCOMPARE(window.minimumSize(), QSize(400, 200));
        QCOMPARE(window.maximumSize(), QSize(400, 200));
        QCOMPARE(window.windowModality(), Qt::ApplicationModal);
        QVERIFY(!window.parentWidget());
        QVERIFY(!window.selectedItem);
        // Every button shows its picture, the focus picture included.
        for (const char* text : {"Properties", "Play from here", "Bring to canvas"}) {
            QPushButton* b = button(window, text);
            QVERIFY2(b, text);
            QVERIFY2(!b->icon().pixmap(16, 16).isNull(), text);
        }
        QVERIFY(QFile::exists(":/res/16.focus.png"));
    }

    void emptyStrip_data()
    {
        QTest::addColumn<bool>("withSlide");
        QTest::newRow("slide without items") << true;
        QTest::newRow("no slide") << false;
    }

    void emptyStrip()
    {
        QFETCH(bool, withSlide);
        TimelineSync window;
        // Recorded before init so the test can tell that an empty strip adds no width.
        const int initialWidth = window.barRow.width();
        window.init(withSlide ? makeSlide(0) : nullptr);
        window.show();
        QVERIFY(window.itemBars.isEmpty());
        QVERIFY(window.barItems.isEmpty());
        QVERIFY(window.barRow.findChildren<TimelineItem*>().isEmpty());
        QCOMPARE(window.barRow.width(), initialWidth);
        QVERIFY(!window.propertiesButton.isEnabled());
        QVERIFY(!window.playFromHereButton.isEnabled());
        // Only Bring to canvas stays enabled. The two disabled actions are called directly below,
        // because clicking a disabled button would not reach them.
        QVERIFY(window.bringToCanvasButton.isEnabled());

        // Nothing is chosen: the actions do nothing, and the window stays.
        QSignalSpy preview(&window, &TimelineSync::previewProject);
        QSignalSpy focus(&window, &TimelineSync::bringToFocus);
        QTest::mouseClick(&window.bringToCanvasButton, Qt::LeftButton);
        window.PreviewProject();
        window.OpenItemProperties();
        QCOMPARE(focus.count(), 0);
        QCOMPARE(preview.count(), 0);
        QVERIFY(window.isVisible());
    }

    void fiveItemsMakeAScrollingRow()
    {
        // With the fixed colour cycle, the fifth bar is the only one that is purple.
        Slide* s = makeSlide(5);
        TimelineSync window;
        const int initialWidth = window.barRow.width();
        window.init(s);
        // Each bar adds 120 pixels, so five bars widen the row by 5 × 120 = 600.
        QCOMPARE(window.barRow.width(), initialWidth + 600);
        QCOMPARE(window.barRow.height(), 140);
        QCOMPARE(window.barRow.pos(), QPoint(0, 0));

        // One bar per item, in playing order, each showing the item's media.
        QCOMPARE(window.itemBars.size(), 5);
        for (int i = 0; i < 5; ++i) {
            TimelineItem* bar = window.itemBars.at(i);
            QCOMPARE(window.barItems.value(bar).data(), s->itemList.at(i));
            QCOMPARE(bar->svgFile, TEMP_WORK_PATH + s->itemList.at(i)->svgpath);
            QCOMPARE(bar->parentWidget(), &window.barRow);
        }
        QVERIFY(!window.propertiesButton.isEnabled());
        QVERIFY(!window.playFromHereButton.isEnabled());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The row keeps its size; the bars stand side by side, one step each.
        QCOMPARE(window.barRow.width(), initialWidth + 600);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(window.itemBars.at(i)->geometry(), QRect(120 * i, 0, 120, 140));

        // The last bar is out of view until the strip is scrolled to it.
        QWidget* view = window.scrollArea.viewport();
        const QColor last(kColours.at(4));
        // Before scrolling, the 400-wide window cannot show the bar at x = 480, so no purple pixel
        // is in view.
        QCOMPARE(countNear(shot(*view), last), 0);
        QScrollBar* bar = window.scrollArea.horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Zero margins scroll just far enough, and since the last bar ends the row, that is the
        // scroll bar's maximum.
        window.scrollArea.ensureWidgetVisible(window.itemBars.last(), 0, 0);
        QCOMPARE(bar->value(), bar->maximum());
        // A one-pixel-high rectangle the bar's width, whose top-right corner is the bar's last
        // column; if it is in view, the whole width is visible.
        const QRect lastBar(window.itemBars.last()->mapTo(view, QPoint(0, 0)), QSize(120, 1));
        QVERIFY(view->rect().contains(lastBar.topRight()));
        // A bar's picture covers about 115 × 72 pixels, so more than 6000 matching pixels shows
        // most of it is on screen.
        QVERIFY(countNear(shot(*view), last) > 100 * 60);
    }

    void choosingBars_data()
    {
        QTest::addColumn<bool>("onCanvas");
        QTest::newRow("slide on the canvas") << true;
        QTest::newRow("slide without a canvas") << false;
    }

    void choosingBars()
    {
        QFETCH(bool, onCanvas);
        Slide* s = makeSlide(3, onCanvas);
        if (onCanvas) {
            // The user chose the topmost item on the canvas before.
            BaseItem* top = s->itemList.last();
            // itempos is the top-left corner, so half the size is added to click the item's centre
            // on the canvas.
            pane.checkSelection(top->itempos + QPoint(top->width / 2, top->height / 2));
            QCOMPARE(pane.selectedItem.data(), top);
        }
        TimelineSync window;
        window.init(s);

        // Choosing bar 0 and then bar 1 checks that the second choice clears the first bar and the
        // first item's flag.
        for (int chosen : {0, 1}) {
            choose(window.itemBars.at(chosen));
            BaseItem* item = s->itemList.at(chosen);
            QCOMPARE(window.selectedItem.data(), item);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(window.itemBars.at(i)->selected, i == chosen);
            // Only the chosen item stays flagged, even though the canvas had selected the top item
            // beforehand.
            QCOMPARE(flagged(*s), QList<BaseItem*>{item});
            if (onCanvas) {
                QCOMPARE(pane.selectedItem.data(), item);
                QCOMPARE(pane.getSelection(), item);
            }
            QVERIFY(window.propertiesButton.isEnabled());
            QVERIFY(window.playFromHereButton.isEnabled());
        }

        // Clearing the bars disables both item actions again.
        window.deselectAll();
        for (TimelineItem* bar : window.itemBars)
            QVERIFY(!bar->selected);
        QVERIFY(!window.propertiesButton.isEnabled());
        QVERIFY(!window.playFromHereButton.isEnabled());
    }

    void pressAndRelease_data()
    {
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("releases");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left press, release") << true << int(Qt::LeftButton) << 1 << 1;
        QTest::newRow("right press, release") << true << int(Qt::RightButton) << 1 << 1;
        QTest::newRow("release without a press") << false << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("second release of one press") << true << int(Qt::LeftButton) << 2 << 1;
    }

    void pressAndRelease()
    {
        QFETCH(bool, press);
        QFETCH(int, button);
        // The data column stores the button as int, so it is cast back here.
        const auto mouseButton = Qt::MouseButton(button);
        QFETCH(int, releases);
        QFETCH(int, clicks);
        Slide* s = makeSlide(2);
        TimelineSync window;
        window.init(s);
        TimelineItem* bar = window.itemBars.at(1);
        QSignalSpy clicked(bar, &TimelineItem::clicked);

        if (press) {
            // Pressing alone marks the bar but emits nothing; clicked waits for the release.
            QTest::mousePress(bar, mouseButton, Qt::NoModifier, QPoint(50, 50));
            QVERIFY(bar->pressed);
            QCOMPARE(clicked.count(), 0);
        }
        // A second release after one press must not add a click, and a release with no press must
        // not make one.
        for (int i = 0; i < releases; ++i)
            QTest::mouseRelease(bar, mouseButton, Qt::NoModifier, QPoint(50, 50));

        QVERIFY(!bar->pressed);
        QCOMPARE(clicked.count(), clicks);
        if (clicks)
            QCOMPARE(clicked.first().at(0).value<TimelineItem*>(), bar);
        // A click both marks the bar and selects its item in the window; without one, neither
        // happens.
        QCOMPARE(bar->selected, clicks > 0);
        QCOMPARE(window.selectedItem.data(), clicks ? s->itemList.at(1) : nullptr);
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("previews");
        QTest::addColumn<int>("focuses");
        QTest::addColumn<bool>("properties");
        QTest::newRow("Play from here") << "Play from here" << true << 1 << 0 << false;
        QTest::newRow("Properties") << "Properties" << false << 0 << 0 << true;
        QTest::newRow("Bring to canvas") << "Bring to canvas" << false << 0 << 1 << false;
    }

    void buttons()
    {
        QFETCH(QString, text);
        QFETCH(bool, closes);
        QFETCH(int, previews);
        QFETCH(int, focuses);
        QFETCH(bool, properties);
        Slide* s = makeSlide(3);
        BaseItem* item = s->itemList.at(2);
        // A recognisable drawing time, so the properties row can check that the dialog's slider
        // shows it.
        item->drawingtime = 2500;
        TimelineSync window;
        window.init(s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy preview(&window, &TimelineSync::previewProject);
        QSignalSpy focus(&window, &TimelineSync::bringToFocus);
        // "Play from here" hands the item on while the window is still open.
        bool openWhilePreviewing = false;
        // Records visibility at the moment the signal fires. Play from here must emit before the
        // window hides, or this would stay false.
        connect(&window, &TimelineSync::previewProject, &window,
                [&]() { openWhilePreviewing = window.isVisible(); });

        choose(window.itemBars.at(2));
        QTest::mouseClick(button(window, text), Qt::LeftButton);

        QCOMPARE(window.isVisible(), !closes);
        QCOMPARE(preview.count(), previews);
        QCOMPARE(focus.count(), focuses);
        // Whichever signal fired must carry the chosen third item.
        for (const QSignalSpy* spy : {&preview, &focus})
            if (spy->count())
                QCOMPARE(spy->first().at(0).value<BaseItem*>(), item);
        QCOMPARE(openWhilePreviewing, previews > 0);
        QCOMPARE(item->properties().isVisible(), properties);
        if (properties)
            QCOMPARE(item->properties().drawingSlider.value(), 2500);
        // Hidden so the dialog does not stay on screen after the test.
        item->properties().hide();
    }

    void deletedItemIsNeverTouched()
    {
        Slide* s = makeSlide(3);
        TimelineSync window;
        window.init(s);
        window.show();
        QSignalSpy preview(&window, &TimelineSync::previewProject);
        QSignalSpy focus(&window, &TimelineSync::bringToFocus);

        // The chosen item is deleted from the canvas while the window is open.
        choose(window.itemBars.at(1));
        // A QPointer becomes null when the item is freed, which lets the test prove the deletion
        // happened.
        QPointer<BaseItem> gone = s->itemList.at(1);
        QCOMPARE(pane.selectedItem.data(), gone.data());
        // Deletes the canvas's selected item, which choosing the bar made the same item.
        pane.OnItemDelete();
        QVERIFY(!gone);
        // The window's own pointer clears with it, so none of its actions can reach freed memory.
        QVERIFY(!window.selectedItem);

        // Called directly because the buttons may already be disabled; none of the three may emit
        // or close the window.
        window.BringToFocus();
        window.OpenItemProperties();
        window.PreviewProject();
        QCOMPARE(focus.count(), 0);
        QCOMPARE(preview.count(), 0);
        QVERIFY(window.isVisible());

        // Its bar stays, but stands for nothing; the others still work.
        choose(window.itemBars.at(1));
        QVERIFY(!window.selectedItem);
        QVERIFY(!window.itemBars.at(1)->selected);
        QVERIFY(!window.playFromHereButton.isEnabled());
        QVERIFY(!window.propertiesButton.isEnabled());

        // Deleting the item shifts the list, so bar 2's item now sits at itemList index 1.
        // Selection still follows the object, not the old index.
        choose(window.itemBars.at(2));
        QCOMPARE(window.selectedItem.data(), s->itemList.at(1));
        QCOMPARE(flagged(*s), QList<BaseItem*>{s->itemList.at(1)});
        QCOMPARE(pane.selectedItem.data(), s->itemList.at(1));
        window.BringToFocus();
        QCOMPARE(focus.count(), 1);

        // Every item goes with its slide; the window is closed afterwards.
        slide.reset();
        pane.showSlide(nullptr);
        window.BringToFocus();
        choose(window.itemBars.at(0));
        QCOMPARE(focus.count(), 1);
        QVERIFY(!window.selectedItem);
    }

    void barPainting_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("picture");
        QTest::newRow("SVG picture") << "svg" << false << true;
        QTest::newRow("chosen SVG picture") << "svg" << true << true;
        QTest::newRow("bitmap frame picture") << "png" << false << false;
        QTest::newRow("missing file, chosen") << "none" << true << false;
    }

    void barPainting()
    {
        QFETCH(QString, media);
        QFETCH(bool, chosen);
        QFETCH(bool, picture);
        const QColor red(kColours.at(0));
        // The path stays missing only for the "none" row; the other rows replace it.
        QString file = scratch.filePath("absent.svg");
        if (media == "svg") {
            file = blocks.at(0);
        } else if (media == "png") {
            QImage frame(160, 100, QImage::Format_RGB32);
            frame.fill(red);
            file = scratch.filePath("frame.png");
            // A red PNG placed where an SVG is expected; the data table expects it to paint no
            // red.
            QVERIFY(frame.save(file));
        }
        TimelineItem bar;
        bar.svgFile = file;
        bar.selected = chosen;
        bar.resize(120, 140);
        // The bar is never shown; grab renders it anyway.
        const QImage image = shot(bar);

        // The whole 160 x 100 picture fits the square at (5, 5), 115 a side,
        // in its own proportions: 115 x 72, in the middle of the square.
        QCOMPARE(near(image.pixel(6, 63), red), picture);
        QCOMPARE(near(image.pixel(118, 63), red), picture);
        QCOMPARE(near(image.pixel(60, 28), red), picture);
        QCOMPARE(near(image.pixel(60, 97), red), picture);
        const int area = countNear(image, red);
        if (picture)
            QVERIFY2(area >= 115 * 71 && area <= 115 * 73, qPrintable(QString::number(area)));
        else
            QCOMPARE(area, 0);
        QVERIFY(!near(image.pixel(60, 20), red));
        QVERIFY(!near(image.pixel(60, 105), red));
        QVERIFY(!near(image.pixel(3, 63), red));

        // The frame of the chosen bar: its left and top edges, beside the picture.
        const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
        QCOMPARE(dark(0, 60), chosen);
        QCOMPARE(dark(60, 0), chosen);
        // Column 2 stays light even for a chosen bar, so the frame stays within the first two
        // columns.
        QVERIFY(!dark(2, 60));
    }

    // The controller opens the window for the active slide and routes its
    // two signals; a new window replaces the last one.
    void openedByTheController()
    {
        SlidesContainer container;
        ProjectManager pm;
        pm.projectPane = &pane;
        pm.slidesContainer = &container;
        // A fresh project comes before the slides, so only the two added here exist.
        pm.initNewProject();
        pm.addNewSlide();
        // The second slide is active, and both images are expected on it.
        Slide* active = pm.addNewSlide();
        for (int i = 0; i < 2; ++i) {
            auto* item = new ImageItem();
            item->loadImage(blocks.at(i));
            pm.OnAddImage(item);
        }
        // The controller must pass the window's previewProject on as its own signal.
        QSignalSpy relayed(&pm, &ProjectManager::previewProject);

        pm.OnShowTimeline();
        // Guarded so the test can see the controller delete this window when it opens the next.
        QPointer<TimelineSync> first = pm.timeline;
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->itemBars.size(), 2);

        BaseItem* item = active->itemList.at(1);
        // Moved off centre so the effect of Bring to canvas can be seen.
        item->x = item->y = 3;
        item->itempos = QPoint(3, 3);
        choose(first->itemBars.at(1));
        QCOMPARE(pane.selectedItem.data(), item);
        QTest::mouseClick(&first->bringToCanvasButton, Qt::LeftButton);
        // Centred within the pane; at 700 wide, x = (700 − width) / 2.
        QCOMPARE(item->itempos, QPoint((pane.width() - item->width) / 2,
                                       (pane.height() - item->height) / 2));
        QTest::mouseClick(&first->playFromHereButton, Qt::LeftButton);
        QCOMPARE(relayed.count(), 1);
        QCOMPARE(relayed.first().at(0).value<BaseItem*>(), item);
        QVERIFY(!first->isVisible());

        pm.OnShowTimeline();
        // Opening the timeline again deleted the first window.
        QVERIFY(!first);
        QVERIFY(pm.timeline->isVisible());
        QCOMPARE(pm.timeline->itemBars.size(), 2);
        // Starts a fresh project again before the controller and container go out of scope.
        pm.initNewProject();
    }

    // A 640 x 480 project with a plain clip that fills the canvas and then a
    // block that shows nothing while it plays: the clip is drawn where it
    // stands, whichever way the frame is made. At 2040 ms the clip is over
    // and shows its last frame, as the film does.
    void clipDrawnWhereItStands_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("turn");
        QTest::newRow("the edit view: its first frame") << "edit" << 0;
        QTest::newRow("a preview from the start") << "preview" << 0;
        QTest::newRow("play from here") << "from here" << 0;
        QTest::newRow("the export's frame") << "export" << 0;
        QTest::newRow("play from here after a quarter turn in edit mode") << "from here" << 90;
        QTest::newRow("the export after a quarter turn") << "export" << 90;
    }

    void clipDrawnWhereItStands()
    {
        QFETCH(QString, road);
        QFETCH(int, turn);
        // The mode is static and shared, so it is set here rather than assumed from earlier tests.
        ProjectSettings::m_currentMode = MODE_EDIT;
        Scribeo window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ProjectManager& pm = window.projectManager;
        ProjectPane& canvas = window.projectPane;
        auto* clip = new VideoItem();
        clip->takeMedia(clipMedia, false);
        clip->videoduration = 1000;
        pm.OnAddVideo(clip);
        // At the default canvas, the clip fills it exactly.
        QCOMPARE(QSize(clip->width, clip->height), QSize(640, 480));
        auto* block = new ImageItem();
        block->loadImage(blocks.at(2));
        pm.OnAddImage(block);
        block->drawingmode = STYLE_NONE;
        if (turn) {
            // As a handle drag leaves it.
            clip->rotation = turn;
            // The geometry is redrawn the way a handle drag would leave it.
            clip->update(true);
        }

        const QRect r = canvas.canvasRect();
        QImage frame; // the canvas rectangle and the grey margin around it
        // 100 pixels of margin on each side, so the checks can see whether anything is drawn
        // beyond the canvas.
        const QRect around = r.adjusted(-100, -100, 100, 100);
        if (road == "edit") {
            frame = shot(canvas).copy(around);
        } else if (road == "export") {
            // The canvas hands its frames to this encoder, which keeps them so the test can
            // inspect the last one.
            auto* film = new KeepingEncoder();
            canvas.videoEncoder = film;
            ProjectSettings::m_currentMode = MODE_EXPORT;
            pm.OnPreviewProject(true);
            // The timer is stopped so the clock moves only through the explicit timeouts below,
            // which makes the frame count and final time repeatable.
            pm.previewTimer.stop();
            while (canvas.currentTime < 2040)
                pm.OnPreviewTimeout();
            QCOMPARE(film->frames.size(), 52);
            // The film holds the canvas rectangle alone.
            frame = QImage(around.size(), QImage::Format_RGB32);
            frame.fill(Qt::gray);
            QPainter painter(&frame);
            painter.drawImage(100, 100, film->frames.last());
        } else {
            if (road == "preview") {
                window.toolbar.previewButton->click();
                pm.previewTimer.stop();
                while (canvas.currentTime < 2040)
                    pm.OnPreviewTimeout();
            } else {
                QTest::mouseClick(window.toolbar.timelineButton, Qt::LeftButton);
                TimelineSync* timeline = pm.timeline;
                // Bar 1 is the block, so play starts at the block rather than at the clip.
                choose(timeline->itemBars.at(1));
                QTest::mouseClick(&timeline->playFromHereButton, Qt::LeftButton);
                pm.previewTimer.stop();
                // A single timeout from the block's start reaches 2040 ms, the same moment the
                // other roads step to.
                pm.OnPreviewTimeout();
            }
            QCOMPARE(canvas.currentTime, 2040.0);
            frame = shot(canvas).copy(around);
        }
        // Leaves edit mode and stops the preview before the checks, so later tests start from
        // editing.
        ProjectSettings::m_currentMode = MODE_EDIT;
        pm.OnPreviewProject(false);

        // In the canvas's coordinates, 100 pixels of margin all round.
        const QColor shown = road == "edit" ? QColor(Qt::black) : QColor(0, 255, 0);
        QList<QPair<QPoint, QColor>> expected;
        if (!turn) {
            // Corner to corner over the canvas, and nothing beyond it.
            for (const QPoint& p : {QPoint(8, 8), QPoint(631, 8), QPoint(8, 471), QPoint(631, 471)})
                expected.append({p, shown});
            // Points 8 pixels outside the canvas must keep the grey margin.
            for (const QPoint& p : {QPoint(-8, -8), QPoint(320, -8), QPoint(-8, 240)})
                expected.append({p, QColor(Qt::gray)});
        } else {
            // Turned about its centre: 480 wide and 640 high, from the top of
            // the canvas to its bottom, clear of its left and right ends.
            for (const QPoint& p : {QPoint(320, 240), QPoint(90, 240), QPoint(549, 240),
                                    QPoint(320, 8), QPoint(320, 471)})
                expected.append({p, shown});
            // The turned clip spans 320 ± 240, that is x = 80 to 560, so x = 20 and x = 619 show
            // the white canvas.
            for (const QPoint& p : {QPoint(20, 240), QPoint(619, 240)})
                expected.append({p, QColor(Qt::white)});
        }
        QStringList wrong;
        for (const auto& e : qAsConst(expected)) {
            // Shifted by the 100-pixel margin to go from canvas coordinates to frame coordinates.
            const QRgb pixel = frame.pixel(e.first + QPoint(100, 100));
            if (!near(pixel, e.second))
                wrong << QString("(%1, %2) is %3, not %4")
                             .arg(e.first.x())
                             .arg(e.first.y())
                             .arg(QColor(pixel).name(), e.second.name());
        }
        // All mismatches are reported together instead of stopping at the first.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    }

    // "Play from here" in the whole program: the toolbar plays, the clock
    // starts at the chosen item, and the window is gone.
    void playFromHereInTheMainWindow()
    {
        Scribeo window;
        window.resize(1200, 800);
        for (int i = 0; i < 3; ++i) {
            auto* item = new ImageItem();
            item->loadImage(blocks.at(i));
            window.projectManager.OnAddImage(item);
        }
        // The three images land on the active slide, in the order they were added.
        Slide* active = window.projectManager.getActiveSlide();
        BaseItem* item = active->itemList.at(2);

        QTest::mouseClick(window.toolbar.timelineButton, Qt::LeftButton);
        TimelineSync* timeline = window.projectManager.timeline;
        QVERIFY(timeline && timeline->isVisible());
        choose(timeline->itemBars.at(2));
        QTest::mouseClick(&timeline->playFromHereButton, Qt::LeftButton);

        QVERIFY(!timeline->isVisible());
        QVERIFY(window.toolbar.isPreviewing);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_PREVIEW));
        QVERIFY(window.projectManager.previewTimer.isActive());
        // The preview starts at the chosen third item's start time, 8000 ms here, rather than at
        // zero.
        QCOMPARE(window.projectManager.previewStartOffset, 8000);
        QCOMPARE(item->startTime, 8000);
        // The canvas plays; nothing stays selected.
        QVERIFY(!window.projectPane.selectedItem);
        QVERIFY(!item->selected);

        // A second click on the preview button stops playback and returns to edit mode.
        QTest::mouseClick(window.toolbar.previewButton, Qt::LeftButton);
        QVERIFY(!window.projectManager.previewTimer.isActive());
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
    }
};

// Creates the application and runs the private slots in order, so initTestCase runs before the
// tests that need its files.
QTEST_MAIN(TestTimelineSync)

#include "tst_timelinesync.moc"
