/*
 * Checks WindowPlacement's two services: the top-left point that centres a window of a given size
 * on a desktop rectangle, and the tool-window setup that fixes a widget's size, makes it
 * application-modal, gives it an icon, centres it and chains it to the window it is opened from.
 * The first is a data-driven test whose rows carry desktop, size and expected corner.
 */
#include "windowplacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <QtTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void centredTopLeft_data()
    {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("topLeft");
        // 1280 x 1024 with 350 x 120: (640 - 175, 512 - 60) gives (465, 452).
        QTest::newRow("one screen") << QRect(0, 0, 1280, 1024) << QSize(350, 120) << QPoint(465, 452);
        QTest::newRow("two screens side by side, centre on the seam")
            << QRect(0, 0, 2560, 1024) << QSize(500, 220) << QPoint(1030, 402);
        // The centre of (-1280, 0, 2560, 1024) is x = 0, so a 500-wide window starts at -250.
        QTest::newRow("a screen left of the primary one")
            << QRect(-1280, 0, 2560, 1024) << QSize(500, 220) << QPoint(-250, 402);
        // Halves are taken separately: 351 / 2 = 175 and 121 / 2 = 60, so the corner matches the
        // even case.
        QTest::newRow("odd window: each half rounded down")
            << QRect(0, 0, 1280, 1024) << QSize(351, 121) << QPoint(465, 452);
        // 1281 / 2 = 640 and 1025 / 2 = 512, again landing on (465, 452).
        QTest::newRow("odd desktop and window")
            << QRect(0, 0, 1281, 1025) << QSize(351, 121) << QPoint(465, 452);
        // No clamping: 320 - 400 and 240 - 300 give a corner of (-80, -60), off the desktop.
        QTest::newRow("window larger than the desktop")
            << QRect(0, 0, 640, 480) << QSize(800, 600) << QPoint(-80, -60);
    }

    void centredTopLeft()
    {
        QFETCH(QRect, desktop);
        QFETCH(QSize, size);
        QFETCH(QPoint, topLeft);
        QCOMPARE(WindowPlacement::centredTopLeft(desktop, size), topLeft);
    }

    void toolWindow()
    {
        QWidget w;
        WindowPlacement::setUpToolWindow(&w, QSize(301, 157));
        // Equal minimum and maximum sizes are how the window is kept at a fixed size.
        QCOMPARE(w.minimumSize(), QSize(301, 157));
        QCOMPARE(w.maximumSize(), QSize(301, 157));
        QCOMPARE(w.windowModality(), Qt::ApplicationModal);
        QVERIFY(!w.windowIcon().isNull());
        // The expected position is taken against the whole virtual desktop, not just the primary
        // screen's own area.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QVERIFY(!desktop.isEmpty());
        QCOMPARE(w.pos(), WindowPlacement::centredTopLeft(desktop, QSize(301, 157)));
        // Compared again after show(), so showing the window does not move it from where setup
        // placed it.
        w.show();
        QCOMPARE(w.pos(), WindowPlacement::centredTopLeft(desktop, QSize(301, 157)));
    }

    void toolWindowIsOwnedByTheWindowItIsOpenedFrom()
    {
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget tool;
        tool.setWindowFlags(Qt::Dialog);
        WindowPlacement::setUpToolWindow(&tool, QSize(300, 200));
        tool.show();
        QVERIFY(tool.windowHandle());
        // The shown main window becomes the transient parent of a tool window set up while the
        // main window is current.
        QCOMPARE(tool.windowHandle()->transientParent(), main.windowHandle());

        // One opened from the tool window belongs to the tool window.
        QApplication::setActiveWindow(&tool);
        QWidget inner;
        inner.setWindowFlags(Qt::Dialog);
        WindowPlacement::setUpToolWindow(&inner, QSize(200, 100));
        inner.show();
        QCOMPARE(inner.windowHandle()->transientParent(), tool.windowHandle());

        // Never a loop: the tool window, shown again from the inner one, does
        // not become its owner's child.
        tool.hide();
        // With the inner window active, showing the tool again must not take the inner window as
        // its owner, since that owner chain would loop back to the tool.
        QApplication::setActiveWindow(&inner);
        tool.show();
        QVERIFY(tool.windowHandle()->transientParent() != inner.windowHandle());
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
