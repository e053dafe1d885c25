/*
 * Runs the application window on an X display and drives it as a user would: xdotool moves the
 * real pointer and clicks, and ffmpeg grabs the whole screen into PNG files under the build's
 * screenshots folder. Each check counts canvas pixels near given colours. The slots run in order
 * against one shared window. The picture test needs an empty active slide. The hand test then
 * changes the drawing hand, and the backgrounds test opens and closes its own window. Each preview
 * is stopped before the next slot starts, and main picks the platform before QApplication is
 * built, since that is read at its construction.
 */
#include "backgroundslibrary.h"
#include "handscoordmap.h"
#include "handslibrary.h"
#include "imagelibrary.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "slide.h"
#include "x11.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>


namespace {

// Set in main from the display helper before any slot runs, and handed to the check at the top of
// initTestCase.
bool displayStarted = false;

} // namespace

// On a fresh start, a picture from the image library lands on the active
// slide and is drawn by the hand in the preview, and a hand from the hand
// library replaces the hand seen there. Driven through the real toolbar with
// real pointer clicks, and judged on screenshots.
class TestLibrariesX11 : public QObject
{
    Q_OBJECT

    Scribeo* window = nullptr;
    // Each screenshot overwrites the file of its name here, so after a run the folder holds the
    // last capture of every step.
    const QString shots = SCB_BUILD_DIR "/screenshots";

    // The default (-1, -1) stands for the widget's centre; any other point is in the widget's own
    // coordinates.
    static void click(QWidget* widget, QPoint local = QPoint(-1, -1))
    {
        // Where the widget is now: a bar that leaves the busy state lays its
        // buttons out again (their captions were cut short) on a posted event.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // Only x is tested, so any point with a negative x is replaced by the centre, whatever its
        // y.
        if (local.x() < 0)
            local = widget->rect().center();
        // xdotool takes global coordinates; --sync waits until the pointer has moved before the
        // click is sent.
        const QPoint p = widget->mapToGlobal(local);
        // QProcess::execute blocks until xdotool exits, so the click has been sent but not yet
        // handled here; callers wait for its effects with the QTRY macros.
        QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(p.x()),
                                      QString::number(p.y()), "click", "1"});
    }

    // Grabs one frame of the 1280x1024 X screen named by DISPLAY and reads it back as RGB32, so
    // pixelColor gives plain RGB values.
    QImage screenshot(const QString& name)
    {
        QDir().mkpath(shots);
        const QString png = shots + "/" + name + ".png";
        // Removed first so that a failed grab gives a null image instead of a picture left by an
        // earlier run.
        QFile::remove(png);
        QProcess::execute("ffmpeg", {"-y", "-loglevel", "error", "-f", "x11grab", "-video_size",
                                     "1280x1024", "-i", qgetenv("DISPLAY"), "-frames:v", "1",
                                     png});
        // With no file written this is a null image; countNear then counts nothing, because the
        // area meets an empty rectangle.
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }

    // Pixels of the canvas, as on the screen, near any of the colours.
    static int countNear(const QImage& shot, const QRect& area, const QList<QColor>& colours)
    {
        int n = 0;
        // Clipped to the shot, so no pixel of a canvas lying partly off the screen is read outside
        // the image.
        const QRect r = area.intersected(shot.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                for (const QColor& k : colours) {
                    // Near means the summed RGB difference is below 24; e.g. #f1c6a3 (241, 198,
                    // 163) against a pixel (250, 200, 160) gives 9 + 2 + 3 = 14, which counts.
                    if (qAbs(c.red() - k.red()) + qAbs(c.green() - k.green())
                            + qAbs(c.blue() - k.blue())
                        < 24) {
                        ++n;
                        // A pixel near two of the colours is counted once.
                        break;
                    }
                }
            }
        }
        return n;
    }

    QRect canvasOnScreen() const
    {
        // canvasRect is in projectPane's coordinates; mapping its corner to global makes it line
        // up with screenshot pixels.
        const QRect canvas = window->projectPane.canvasRect();
        return QRect(window->projectPane.mapToGlobal(canvas.topLeft()), canvas.size());
    }

    // True only once the widget is shown and its native window is exposed on the display; a null
    // pointer, for a library window not yet made, gives false.
    static bool exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle()
                                             && w->windowHandle()->isExposed(); }

    // Plays the slide and takes screenshots while it plays, until one shows
    // more than `atLeast` canvas pixels of the colours; that one, or the last.
    QImage previewShowing(const QString& name, const QList<QColor>& colours, int atLeast)
    {
        // The same button starts and stops the preview; isPreviewing tells which state it is in.
        click(window->toolbar.previewButton);
        QImage shot;
        // If no preview starts within 30 s, an empty image comes back, and the callers' count
        // checks fail on it.
        if (!QTest::qWaitFor([&] { return window->toolbar.isPreviewing; }, 30000))
            return shot;
        // The hand draws for the first three seconds of the item.
        QTest::qWait(600);
        // Each round takes one grab plus 100 ms; if the preview ends with no match, the last grab
        // is returned, or an empty image if it ended before the first one.
        while (window->toolbar.isPreviewing) {
            shot = screenshot(name);
            // Stops at the first frame whose count exceeds atLeast, so the callers' checks against
            // that same threshold pass on it.
            if (countNear(shot, canvasOnScreen(), colours) > atLeast)
                break;
            QTest::qWait(100);
        }
        return shot;
    }

    // "Stop", unless the preview has ended by itself already.
    void stopPreview()
    {
        // Clicking while not previewing would start a new preview instead of stopping one.
        if (window->toolbar.isPreviewing)
            click(window->toolbar.previewButton);
        // Waits up to 30 s for the flag to drop, then pauses briefly before the next step takes
        // its own screenshots.
        QTRY_VERIFY_WITH_TIMEOUT(!window->toolbar.isPreviewing, 30000);
        QTest::qWait(300);
    }

    // The default hand is judged by whiteSkin, and the BlackMale hand by blackSkin.
    const QList<QColor> whiteSkin{"#f1c6a3", "#dba27c", "#fbe3cf"};
    const QList<QColor> blackSkin{"#6e4631", "#553322", "#8a5a40"};

private slots:
    void initTestCase()
    {
        SCB_NEED_OWN_DISPLAY(displayStarted);
        // Relative paths used by the program resolve from the application folder from here on.
        QDir::setCurrent(SCB_APP_DIR);
        initHandsCoordMap();
        window = new Scribeo();
        window->showMaximized();
        // Waits until the window is exposed and maximized to at least 1200 px, so the canvas falls
        // inside the 1280x1024 grab.
        QTRY_VERIFY_WITH_TIMEOUT(exposed(window) && window->width() >= 1200, 20000);
        QTest::qWait(500);
    }

    void pictureFromTheLibraryIsDrawnByTheHand()
    {
        Slide* slide = window->projectManager.getActiveSlide();
        QVERIFY(slide);
        // Needs a fresh project, so that the later count of 1 proves one click added exactly one
        // item.
        QCOMPARE(slide->itemList.size(), 0);

        click(window->toolbar.imageButton);
        QTRY_VERIFY_WITH_TIMEOUT(exposed(window->toolbar.imageLibrary), 30000);
        ImageLibrary* library = window->toolbar.imageLibrary;
        // The first page shows at most 30 thumbnails; e.g. a folder of 300 pictures gives 30, and
        // one of 7 gives 7.
        QCOMPARE(library->imageGrid.svgLabels.size(),
                 qMin(30, library->imageGrid.pictureFiles(library->imageGrid.folderPath).size()));
        QVERIFY(!library->imageGrid.svgLabels.isEmpty());
        QTest::qWait(500);
        screenshot("image_library");

        // A real click on the first thumbnail must add one item to the slide and hide the library.
        click(library->imageGrid.svgLabels.first());
        QTRY_COMPARE_WITH_TIMEOUT(slide->itemList.size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!library->isVisible(), 30000);
        // The new item holds strokes, which the preview's hand follows.
        QVERIFY(!slide->itemList.first()->paths.isEmpty());
        QCOMPARE(window->projectManager.getActiveSlide(), slide);

        QTest::qWait(300);
        const QImage still = screenshot("image_on_slide");
        // Skin-coloured pixels before the preview form the baseline that the hand must exceed.
        const int stillWhite = countNear(still, canvasOnScreen(), whiteSkin);
        // The new item shows on the canvas at once, nothing else having happened.
        const int blank = countNear(still, canvasOnScreen(), {Qt::white});
        // Fails when 95% or more of the canvas is white; e.g. on a 1280x720 canvas, 875520 white
        // pixels or more fail.
        QVERIFY2(blank < canvasOnScreen().width() * canvasOnScreen().height() * 95 / 100,
                 qPrintable(QString::number(blank)));

        // The hand must add more than 2000 skin-coloured pixels over the still frame's count.
        const QImage drawing = previewShowing("preview_default_hand", whiteSkin, stillWhite + 2000);
        const int white = countNear(drawing, canvasOnScreen(), whiteSkin);
        QVERIFY2(white > stillWhite + 2000, qPrintable(QString("%1 %2").arg(white).arg(stillWhite)));
        // The picture is being drawn, not yet shown whole.
        QVERIFY(drawing.copy(canvasOnScreen()) != still.copy(canvasOnScreen()));
        stopPreview();
    }

    void handFromTheLibraryReplacesTheHand()
    {
        click(window->toolbar.handsButton);
        QTRY_VERIFY_WITH_TIMEOUT(exposed(window->toolbar.handsLibrary), 30000);
        HandsLibrary* hands = window->toolbar.handsLibrary;
        QTest::qWait(500);
        screenshot("hands_library");

        QTreeWidgetItem* group = nullptr;
        // Looks for the BlackMale group among the root's children; if two had that name, the last
        // one would win.
        QTreeWidgetItem* top = hands->folderTree.topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i) {
            if (top->child(i)->text(0) == "BlackMale")
                group = top->child(i);
        }
        QVERIFY(group);
        // Scrolled into view and given time to lay out, so visualItemRect gives an on-screen point
        // inside the viewport.
        hands->folderTree.scrollToItem(group);
        QTest::qWait(200);
        // visualItemRect is in viewport coordinates, so the click is aimed at the viewport, not at
        // the tree.
        click(hands->folderTree.viewport(), hands->folderTree.visualItemRect(group).center());
        QTRY_COMPARE_WITH_TIMEOUT(hands->folderTree.currentItem(), group, 30000);
        QVERIFY(!hands->imageGrid.imageLabels.isEmpty());
        // The thumbnail's tooltip holds its path, which must become the pane's drawHand once it is
        // clicked.
        const QString chosen = hands->imageGrid.imageLabels.first()->toolTip();
        click(hands->imageGrid.imageLabels.first());
        QTRY_VERIFY_WITH_TIMEOUT(!hands->isVisible(), 30000);
        QCOMPARE(window->projectPane.drawHand, chosen);
        QVERIFY(chosen.startsWith(":/res/hands/750_draw/BlackMale/"));

        QTest::qWait(300);
        const QImage still = screenshot("hand_chosen");
        const int stillBlack = countNear(still, canvasOnScreen(), blackSkin);
        const QImage drawing = previewShowing("preview_chosen_hand", blackSkin, stillBlack + 2000);
        const int black = countNear(drawing, canvasOnScreen(), blackSkin);
        const int white = countNear(drawing, canvasOnScreen(), whiteSkin);
        QVERIFY2(black > stillBlack + 2000, qPrintable(QString("%1 %2").arg(black).arg(stillBlack)));
        // The default hand must be gone: fewer than a tenth as many white-skin pixels as black
        // ones; e.g. 5000 black allows at most 499 white.
        QVERIFY2(white < black / 10, qPrintable(QString("%1 %2").arg(white).arg(black)));
        stopPreview();
    }

    void backgroundsWindowShowsTheLibrary()
    {
        click(window->toolbar.backgroundsButton);
        // On a timeout the message reports whether the window exists, whether it is visible,
        // whether the button is enabled and whether a preview is still running.
        QTRY_VERIFY2_WITH_TIMEOUT(exposed(window->toolbar.backgroundsLibrary),
                                  qPrintable(QString("window %1 visible %2 button enabled %3 previewing %4")
                                                 .arg(!window->toolbar.backgroundsLibrary.isNull())
                                                 .arg(window->toolbar.backgroundsLibrary
                                                      && window->toolbar.backgroundsLibrary->isVisible())
                                                 .arg(window->toolbar.backgroundsButton->isEnabled())
                                                 .arg(window->toolbar.isPreviewing)),
                                  30000);
        BackgroundsLibrary* backgrounds = window->toolbar.backgroundsLibrary;
        QVERIFY(!backgrounds->imageGrid.imageLabels.isEmpty());
        QTest::qWait(500);
        const QImage shot = screenshot("backgrounds_library");
        // The thumbnails are on the screen as they were read.
        ImageLibraryLabel* first = backgrounds->imageGrid.imageLabels.first();
        const QPoint p = first->mapToGlobal(first->rect().center());
        const QImage thumb = first->pixmap(Qt::ReturnByValue).toImage();
        // The screen pixel at the first label's centre must equal, in RGB, the centre pixel of its
        // pixmap.
        QCOMPARE(shot.pixelColor(p).rgb(), thumb.pixelColor(thumb.rect().center()).rgb());

        click(backgrounds->removeButton);
        // The window must hide after removeButton is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!backgrounds->isVisible(), 30000);
    }

    void cleanupTestCase()
    {
        if (!window)
            return;
        // Each library window is deleted before the main window; deleting a null pointer, for a
        // library never opened, does nothing.
        delete window->toolbar.imageLibrary.data();
        delete window->toolbar.handsLibrary.data();
        delete window->toolbar.backgroundsLibrary.data();
        delete window;
    }
};

int main(int argc, char* argv[])
{
    // The display object lives until main returns, so it outlasts every test.
    X11::OwnDisplay display;
    displayStarted = display.started();
    // The xcb platform is set only when the own display started, and before QApplication reads it.
    if (displayStarted)
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestLibrariesX11 test;
    // Records this file's path for QFINDTESTDATA.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_libraries_x11.moc"
