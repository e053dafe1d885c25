#include "fakeprompts.h"
#include "imageloader.h"
#include "utils.h"
#include "x11.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The picture import window in a real X window, with the edge preview of a
// photograph, photographed for a look by eye.
class TestImageLoaderX11 : public QObject
{
    Q_OBJECT

    // Grace Hopper's official portrait, a public-domain work shipped by Debian.
    const QString photo = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";

private slots:
    void initTestCase()
    {
        SCB_NEED_X_DISPLAY();
        QVERIFY2(QFile::exists(photo), "scripts/install-deps.sh installs python-matplotlib-data");
        Utils::clearTemp();
    }

    void showsTheEdgePreviewOfAPhotograph()
    {
        FakePrompts prompts;
        prompts.fileAnswers << photo;
        ImageLoader w;
        w.reset();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QPushButton*>("browseButton")->click();
        QVERIFY(w.findChild<QPushButton*>("addButton")->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(X11::findWindow("Load Image From PC").width() >= 700, 10000);
        QTest::qWait(1000);
        // Where the window manager put the window, frame included.
        const QRect win = w.frameGeometry();

        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        QTemporaryDir scratch;
        const QImage screen = X11::captureScreen(scratch.filePath("screen.png"));
        QVERIFY(!screen.isNull());
        const QImage shot = screen.copy(win);
        QVERIFY(shot.save(dir + "/image_loader.png"));

        // The preview fills the middle of the window: white, with the
        // portrait's edges in its own colours.
        const QLabel* preview = w.findChild<QLabel*>("previewLabel");
        const QRect area(preview->mapToGlobal(QPoint(0, 0)) - win.topLeft(), preview->size());
        QVERIFY2(shot.rect().contains(area), qPrintable(QString("%1,%2 %3x%4")
                                                             .arg(area.x())
                                                             .arg(area.y())
                                                             .arg(area.width())
                                                             .arg(area.height())));
        QVERIFY(area.height() > 350);
        int white = 0, dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb c = shot.pixel(x, y);
                white += qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
                dark += qGray(c) < 128;
            }
        }
        const int all = area.width() * area.height();
        QVERIFY2(white > all * 3 / 5 && dark > all / 100,
                 qPrintable(QString("white %1, dark %2 of %3").arg(white).arg(dark).arg(all)));
    }
};

int main(int argc, char** argv)
{
    // A real window on the X display the test command started.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestImageLoaderX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imageloader_x11.moc"
