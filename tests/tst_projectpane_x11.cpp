#include "baseitem.h"
#include "imageitem.h"
#include "pixels.h"
#include "scribeo.h"
#include "slide.h"
#include "x11.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// A small house under a sun, drawn for this test.
const char* kHouseSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='160'>"
    "<circle cx='165' cy='30' r='18' fill='#ffd54f' stroke='#000000' stroke-width='2'/>"
    "<rect x='30' y='70' width='120' height='80' fill='#ffcc80' stroke='#000000' stroke-width='3'/>"
    "<path d='M 20 75 L 90 20 L 160 75 Z' fill='#c62828' stroke='#000000' stroke-width='3'/>"
    "<rect x='75' y='105' width='30' height='45' fill='#6d4c41' stroke='#000000' stroke-width='2'/>"
    "<rect x='40' y='85' width='25' height='20' fill='#90caf9' stroke='#000000' stroke-width='2'/>"
    "<rect x='115' y='85' width='25' height='20' fill='#90caf9' stroke='#000000' stroke-width='2'/>"
    "</svg>";

using Pixels::countNear;

} // namespace

// The main window on a real X display with a picture selected on the canvas,
// turned and enlarged by its corner handle, and the canvas menu open; the
// screen is captured as the X server shows it.
class TestProjectPaneX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;

    static void send(QWidget& w, QEvent::Type type, QPointF pos)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, pos, QPointF(w.mapToGlobal(pos.toPoint())),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &event);
    }

private slots:
    void initTestCase()
    {
        SCB_NEED_X_DISPLAY();
        QVERIFY(scratch.isValid());
    }

    void turnedItemWithItsMenu()
    {
        Scribeo window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.width() >= 1200, 10000);
        QTest::qWait(300);

        const QString svg = scratch.filePath("house.svg");
        {
            QFile file(svg);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kHouseSvg);
        }
        auto* item = new ImageItem();
        item->loadImage(svg);
        window.projectManager.OnAddImage(item);
        ProjectPane& pane = window.projectPane;
        QCOMPARE(pane.currentSlide->itemList.size(), 1);

        // Double click selects; the bottom-right handle turns the picture a
        // third of a right angle clockwise and pushes it 40 pixels outward.
        const QPointF centre(item->itempos.x() + item->width / 2,
                             item->itempos.y() + item->height / 2);
        send(pane, QEvent::MouseButtonPress, centre);
        send(pane, QEvent::MouseButtonRelease, centre);
        send(pane, QEvent::MouseButtonDblClick, centre);
        send(pane, QEvent::MouseButtonRelease, centre);
        QCOMPARE(pane.selectedItem.data(), item);

        const QPointF grab = centre + item->corners.at(0) - QPoint(6, 6);
        const QPointF arm = grab - centre;
        const double length = std::hypot(arm.x(), arm.y());
        send(pane, QEvent::MouseButtonPress, grab);
        QVERIFY(item->handleGrabbed);
        QPointF last;
        for (int step = 1; step <= 10; ++step) {
            const double a = 30.0 * step / 10 * M_PI / 180;
            const double l = (length + 4.0 * step) / length;
            last = centre + QPointF((arm.x() * std::cos(a) - arm.y() * std::sin(a)) * l,
                                    (arm.x() * std::sin(a) + arm.y() * std::cos(a)) * l);
            send(pane, QEvent::MouseMove, last);
            QTest::qWait(20);
        }
        send(pane, QEvent::MouseButtonRelease, last);
        QVERIFY2(std::abs(item->rotation - 30) <= 2, qPrintable(QString::number(item->rotation)));
        QVERIFY2(std::abs(item->resize - 40) <= 2, qPrintable(QString::number(item->resize)));
        QCOMPARE(pane.selectedItem.data(), item);

        // The menu opens where the right button went down, below and right of
        // the picture, leaving its handles in view.
        const QPoint at = (centre + QPointF(item->width / 2 + 60, item->height / 2 + 80)).toPoint();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, pane.mapToGlobal(at));
        QCoreApplication::sendEvent(&pane, &request);
        QTRY_VERIFY(pane.contextMenu->isVisible());
        QTest::qWait(800);

        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        const QImage shot = X11::captureScreen(dir + "/canvas_editing.png");
        QVERIFY(!shot.isNull());

        // The menu as drawn: its icons' colours inside its rectangle.
        const QRect menu = pane.contextMenu->geometry();
        QVERIFY2(shot.rect().contains(menu), qPrintable(QString("%1,%2 %3x%4").arg(menu.x())
                                                          .arg(menu.y()).arg(menu.width())
                                                          .arg(menu.height())));
        QVERIFY(countNear(shot, menu, QColor("#f9a825")) > 20);
        QVERIFY(countNear(shot, menu, QColor("#1565c0")) > 20);
        QVERIFY(countNear(shot, menu, QColor("#c62828")) > 10);

        // The turned holder box: a handle on every turned corner, and the
        // selected box's tint over the white canvas inside it.
        const QPoint origin = pane.mapToGlobal(QPoint(0, 0));
        const QPoint c = origin + centre.toPoint();
        const QColor handle(125, 125, 255);
        for (const QPoint& corner : item->corners) {
            const QRect around(c + corner - QPoint(5, 5), QSize(11, 11));
            QVERIFY(!menu.intersects(around));
            QVERIFY2(countNear(shot, around, handle, 60) > 10,
                     qPrintable(QString("%1,%2").arg(corner.x()).arg(corner.y())));
        }
        // The roof's red under the selected box's tint fills much of the box.
        const QColor tint = item->selectedBoxColor;
        const double a = tint.alphaF();
        const QColor roof("#c62828");
        const QColor tinted(qRound(roof.red() * (1 - a) + tint.red() * a),
                            qRound(roof.green() * (1 - a) + tint.green() * a),
                            qRound(roof.blue() * (1 - a) + tint.blue() * a));
        QVERIFY(countNear(shot, QRect(c - QPoint(120, 120), QSize(240, 240)), tinted) > 500);
        pane.contextMenu->close();
    }
};

int main(int argc, char** argv)
{
    // A real window needs the X display that the test command started.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestProjectPaneX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectpane_x11.moc"
