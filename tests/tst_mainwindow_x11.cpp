#include "x11.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

// Starts the real program in a real X window and looks at a screenshot of it.
class TestMainWindowX11 : public QObject
{
    Q_OBJECT

    QProcess app;

    static bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
    static bool isWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
    static bool isCanvasGray(QRgb c)
    {
        return qAbs(qRed(c) - 160) < 6 && qAbs(qGreen(c) - 160) < 6 && qAbs(qBlue(c) - 164) < 8;
    }

private slots:
    void initTestCase()
    {
        SCB_NEED_X_DISPLAY();
    }

    void showsTheMainWindow()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(SCB_APP_DIR "/scribeo", QStringList());
        QVERIFY(app.waitForStarted());

        QRect win;
        QTRY_VERIFY_WITH_TIMEOUT((win = X11::findWindow("Scribeo 3.0.1")).width() > 0, 20000);
        // Maximized by the window manager: the window fills the screen.
        QTRY_VERIFY_WITH_TIMEOUT((win = X11::findWindow("Scribeo 3.0.1")).width() >= 1200, 10000);
        QTest::qWait(1500);

        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        const QString xwd = dir + "/main_window.xwd";
        const QString png = dir + "/main_window.png";
        X11::run("xwd", {"-root", "-silent", "-out", xwd});
        X11::run("ffmpeg", {"-y", "-loglevel", "error", "-i", xwd, png});
        QImage shot(png);
        QVERIFY2(!shot.isNull(), qPrintable(png));
        shot = shot.convertToFormat(QImage::Format_RGB32);
        const QRect w = win.intersected(shot.rect());

        // The status bar: red across the bottom, 30 pixels high.
        for (int x : {w.left() + 5, w.center().x(), w.right() - 5}) {
            QVERIFY2(isRed(shot.pixel(x, w.bottom() - 1)), "status bar bottom");
            QVERIFY2(isRed(shot.pixel(x, w.bottom() - 29)), "status bar top row");
            QVERIFY2(!isRed(shot.pixel(x, w.bottom() - 30)), "above the status bar");
        }

        // The toolbar across the top: the canvas's gray starts below it.
        const int probeX = w.right() - 40;
        int canvasTop = -1;
        for (int y = w.top(); y < w.center().y(); ++y) {
            if (isCanvasGray(shot.pixel(probeX, y))) {
                canvasTop = y - w.top();
                break;
            }
        }
        QVERIFY2(canvasTop > 40 && canvasTop < 130, qPrintable(QString::number(canvasTop)));

        // The slide column, 170 pixels wide: the selected slide's red frame is
        // inside it, and the canvas (white, 640 wide) is centred to its right.
        int redLeft = w.right(), redRight = 0;
        for (int y = w.top() + canvasTop; y < w.top() + canvasTop + 200; ++y) {
            for (int x = w.left(); x < w.right(); ++x) {
                if (isRed(shot.pixel(x, y))) {
                    redLeft = qMin(redLeft, x);
                    redRight = qMax(redRight, x);
                }
            }
        }
        QVERIFY2(redRight > redLeft && redRight - w.left() < 170,
                 qPrintable(QString("%1..%2").arg(redLeft).arg(redRight)));

        const int freeHeight = w.height() - canvasTop - 30;
        const int midY = w.top() + canvasTop + freeHeight / 2;
        int whiteLeft = -1, whiteCount = 0;
        // Scanned from the column's edge to the vertical scroll bar.
        for (int x = w.left() + 170; x <= w.right() - 20; ++x) {
            if (isWhite(shot.pixel(x, midY))) {
                if (whiteLeft < 0)
                    whiteLeft = x;
                ++whiteCount;
            }
        }
        QVERIFY2(qAbs(whiteCount - 640) <= 2, qPrintable(QString::number(whiteCount)));
        const int expectedLeft = w.left() + 170 + (w.width() - 170 - 640) / 2;
        QVERIFY2(qAbs(whiteLeft - expectedLeft) <= 4,
                 qPrintable(QString("%1 vs %2").arg(whiteLeft).arg(expectedLeft)));
    }

    void cleanupTestCase()
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(10000))
                app.kill();
        }
    }
};

QTEST_GUILESS_MAIN(TestMainWindowX11)
#include "tst_mainwindow_x11.moc"
