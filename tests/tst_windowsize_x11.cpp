#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "projectfixture.h"
#include "scribeo.h"
#include "slide.h"
#include "x11.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// One project exported from the main window on a real X display, maximised
// and in a smaller window: the films are the same frame for frame.
class TestWindowSizeX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;

private slots:
    void initTestCase()
    {
        SCB_NEED_X_DISPLAY();
        QVERIFY(scratch.isValid());
    }

    void filmDoesNotDependOnTheWindowSize()
    {
        Scribeo window;
        ProjectManager& pm = window.projectManager;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.width() >= 1200, 10000);
        const QSize maximised = window.projectPane.size();

        // Two slides of stars: in the middle of the canvas, and off it to
        // either side.
        const QString star = scratch.filePath("star.svg");
        QVERIFY(ProjectFixture::writeStar(star, "#c62828"));
        const QList<QList<QPoint>> places{{QPoint(0, 0), QPoint(-180, -110)}, {QPoint(170, 90)}};
        for (int s = 0; s < places.size(); ++s) {
            if (s > 0)
                pm.addNewSlide();
            for (const QPoint& offset : places[s]) {
                auto* item = new ImageItem();
                item->loadImage(star);
                pm.OnAddImage(item);
                item->moveBy(offset);
                item->drawingtime = 600;
                item->fadingtime = 200;
                item->timeafter = 100;
                item->update(false);
            }
        }

        const QString project = scratch.filePath("project.scb3");
        {
            FakePrompts prompts;
            prompts.fileAnswers << project;
            pm.OnSaveProject();
            QCOMPARE(prompts.count("information"), 1);
        }
        const QStringList atFullSize = exportFilm(pm, "maximised.mp4");
        QCOMPARE(atFullSize.size(), 2 * 25);

        // Matchbox keeps an ordinary window maximised; as a dialog the same
        // window keeps the size asked for.
        window.setWindowFlag(Qt::Dialog);
        window.show();
        window.resize(1000, 700);
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(1000, 700), 10000);
        QVERIFY(window.projectPane.size() != maximised);
        QCOMPARE(exportFilm(pm, "resized.mp4"), atFullSize);

        // Opened in the smaller window.
        {
            FakePrompts prompts;
            prompts.buttonAnswers << QMessageBox::No;
            prompts.fileAnswers << project;
            pm.OnOpenProject();
            QCOMPARE(pm.projectFilePath, project);
        }
        QCOMPARE(exportFilm(pm, "opened.mp4"), atFullSize);
    }

private:
    // Exports the project through the controller; the film's frame digests.
    QStringList exportFilm(ProjectManager& pm, const QString& name)
    {
        const QString film = scratch.filePath(name);
        FakePrompts prompts;
        prompts.fileAnswers << film;
        prompts.buttonAnswers << QMessageBox::No;
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        pm.OnExportProject();
        if (!QTest::qWaitFor([&finished]() { return finished.count() > 0; }, 60000))
            return {"the export did not finish"};
        if (prompts.count("question") != 1)
            return {"the film was not written"};
        return TestMedia::frameDigests(film);
    }
};

int main(int argc, char** argv)
{
    // A real window needs the X display that the test command started.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowSizeX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsize_x11.moc"
