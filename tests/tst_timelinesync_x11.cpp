#include "baseitem.h"
#include "imageitem.h"
#include "pixels.h"
#include "scribeo.h"
#include "slide.h"
#include "timelineitem.h"
#include "timelinesync.h"
#include "x11.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtPlatformHeaders/QXcbWindowFunctions>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// Five small pictures drawn for this test, one per item.
const char* const kPictures[] = {
    // a house
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='100'>"
    "<rect x='20' y='45' width='80' height='50' fill='#ffcc80' stroke='#000' stroke-width='3'/>"
    "<path d='M 10 48 L 60 8 L 110 48 Z' fill='#c62828' stroke='#000' stroke-width='3'/>"
    "<rect x='50' y='65' width='20' height='30' fill='#6d4c41' stroke='#000' stroke-width='2'/>"
    "</svg>",
    // a sun
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='100'>"
    "<path d='M 60 5 V 95 M 15 50 H 105 M 28 18 L 92 82 M 92 18 L 28 82' stroke='#f57f17' "
    "stroke-width='4'/>"
    "<circle cx='60' cy='50' r='26' fill='#ffd54f' stroke='#000' stroke-width='3'/></svg>",
    // a tree
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='100'>"
    "<rect x='52' y='55' width='16' height='42' fill='#795548' stroke='#000' stroke-width='2'/>"
    "<circle cx='60' cy='38' r='32' fill='#43a047' stroke='#000' stroke-width='3'/></svg>",
    // a boat
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='100'>"
    "<path d='M 10 65 H 110 L 92 92 H 28 Z' fill='#1e88e5' stroke='#000' stroke-width='3'/>"
    "<path d='M 60 8 V 62 H 100 Z' fill='#ffffff' stroke='#000' stroke-width='3'/></svg>",
    // a flower
    "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='100'>"
    "<path d='M 60 55 V 98' stroke='#2e7d32' stroke-width='4'/>"
    "<circle cx='60' cy='18' r='14' fill='#ec407a' stroke='#000' stroke-width='2'/>"
    "<circle cx='40' cy='36' r='14' fill='#ec407a' stroke='#000' stroke-width='2'/>"
    "<circle cx='80' cy='36' r='14' fill='#ec407a' stroke='#000' stroke-width='2'/>"
    "<circle cx='60' cy='36' r='10' fill='#fdd835' stroke='#000' stroke-width='2'/></svg>",
};

using Pixels::countNear;

QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The test display's window manager fills the screen with every ordinary
// window, fixed size or not; a desktop's keeps the timeline at its size.
// Shown to it as a dialog, the window keeps its size there too.
class KeepsToolWindowsSmall : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window is mapped.
        auto* window = qobject_cast<TimelineSync*>(watched);
        if (window && event->type() == QEvent::Show && window->windowHandle())
            QXcbWindowFunctions::setWmWindowType(window->windowHandle(),
                                                 QXcbWindowFunctions::Dialog);
        return false;
    }
};

} // namespace

// The timeline window over the main window on a real X display, the second
// bar chosen and its item selected on the canvas; the screen is captured as
// the X server shows it.
class TestTimelineSyncX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;

private slots:
    void initTestCase()
    {
        SCB_NEED_X_DISPLAY();
        QVERIFY(scratch.isValid());
    }

    void chosenBarOverTheCanvas()
    {
        KeepsToolWindowsSmall dialogs;
        qApp->installEventFilter(&dialogs);
        Scribeo window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.width() >= 1200, 10000);
        QTest::qWait(300);

        // Five pictures in a row along the bottom of the canvas, clear of
        // the timeline window in the middle of the screen.
        ProjectPane& pane = window.projectPane;
        const QRect canvas = pane.canvasRect();
        int n = 0;
        for (const char* picture : kPictures) {
            const QString svg = scratch.filePath(QString("picture%1.svg").arg(n));
            QFile file(svg);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(picture);
            file.close();
            auto* item = new ImageItem();
            item->loadImage(svg);
            window.projectManager.OnAddImage(item);
            const QPoint at = canvas.bottomLeft() + QPoint(5 + 127 * n++, -115);
            item->x = at.x();
            item->y = at.y();
            item->itempos = at;
            item->update(false);
        }
        pane.update();
        Slide* slide = window.projectManager.getActiveSlide();
        QCOMPARE(slide->itemList.size(), 5);

        QTest::mouseClick(window.toolbar.timelineButton, Qt::LeftButton);
        TimelineSync* timeline = window.projectManager.timeline;
        QVERIFY(timeline);
        QVERIFY(QTest::qWaitForWindowExposed(timeline));
        QTest::qWait(300);
        TimelineItem* bar = timeline->itemBars.at(1);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        BaseItem* item = slide->itemList.at(1);
        QCOMPARE(pane.selectedItem.data(), item);
        QTest::qWait(800);

        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        const QImage shot = X11::captureScreen(dir + "/timeline.png");
        QVERIFY(!shot.isNull());

        // The window as the user sees it: its size, in the middle of the desktop.
        const QRect frame = onScreen(timeline);
        QCOMPARE(frame.size(), QSize(400, 200));
        QVERIFY(shot.rect().contains(frame));
        QVERIFY(std::abs(frame.center().x() - shot.width() / 2) <= 2);
        QVERIFY(std::abs(frame.center().y() - shot.height() / 2) <= 2);

        // Each button shows its picture: the settings card's colours, the
        // green play triangle and the blue viewfinder corners of "Bring to canvas".
        int colourful = 0;
        const QRect properties = onScreen(&timeline->propertiesButton);
        for (int y = properties.top(); y <= properties.bottom(); ++y)
            for (int x = properties.left(); x <= properties.right(); ++x)
                colourful += QColor(shot.pixel(x, y)).hsvSaturation() > 100;
        QVERIFY2(colourful > 5, qPrintable(QString::number(colourful)));
        QVERIFY(countNear(shot, onScreen(&timeline->playFromHereButton), QColor("#2e7d32")) > 10);
        QVERIFY(countNear(shot, onScreen(&timeline->bringToCanvasButton), QColor("#1565c0")) > 10);

        // The bars: the house and the sun side by side, the sun's bar framed.
        const QRect first = onScreen(timeline->itemBars.at(0));
        const QRect second = onScreen(bar);
        QVERIFY(countNear(shot, first, QColor("#c62828")) > 200);
        QVERIFY(countNear(shot, second, QColor("#ffd54f")) > 200);
        int framed = 0;
        for (int y = second.top() + 10; y < second.top() + 110; ++y)
            framed += qGray(shot.pixel(second.left(), y)) < 170;
        QVERIFY2(framed > 90, qPrintable(QString::number(framed)));
        int unframed = 0;
        for (int y = first.top() + 10; y < first.top() + 110; ++y)
            unframed += qGray(shot.pixel(first.left(), y)) < 170;
        QCOMPARE(unframed, 0);

        // On the canvas the sun carries the selected item's box with a handle
        // on each corner; the boat and the flower further along have none.
        const QPoint origin = pane.mapToGlobal(QPoint(0, 0));
        const QColor handle(125, 125, 255);
        const auto handlesOf = [&](const BaseItem* it) {
            const QPoint centre = origin + it->itempos + QPoint(it->width / 2, it->height / 2);
            int found = 0;
            for (const QPoint& corner : it->corners) {
                const QRect around(centre + corner - QPoint(5, 5), QSize(11, 11));
                if (!frame.intersects(around) && countNear(shot, around, handle, 60) > 10)
                    ++found;
            }
            return found;
        };
        QCOMPARE(handlesOf(item), 4);
        QCOMPARE(handlesOf(slide->itemList.at(3)), 0);
        QCOMPARE(handlesOf(slide->itemList.at(4)), 0);
        timeline->close();
    }
};

int main(int argc, char** argv)
{
    // A real window needs the X display that the test command started.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestTimelineSyncX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timelinesync_x11.moc"
