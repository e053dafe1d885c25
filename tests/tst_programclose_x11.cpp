#include "x11.h"
#include "ziptools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Closing the real program in a real window under a window manager, with the
// keys a user presses: Alt+F4 asks whether to save the project, and Escape
// goes back to it.

namespace {

bool displayStarted = false;

// A bound on waits that end at once when all is well, so that a hang fails
// the test instead of stopping it.
const int kHangGuardMs = 20000;

const char* const kMainWindow = "Scribeo 3.0.1";

// The working folders that programs made in a temp folder.
QStringList workingFolders(const QString& temp)
{
    return QDir(temp).entryList({"SCB-*"}, QDir::AllEntries | QDir::Hidden);
}

// The title of the window that holds the keyboard focus.
QString activeWindow()
{
    return X11::run("xdotool", {"getactivewindow", "getwindowname"}).trimmed();
}

void pressKeys(const QString& keys)
{
    X11::run("xdotool", {"key", keys});
}

} // namespace

class TestProgramCloseX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QProcess program;
    QString temp;

    // Waits until the window of this title holds the focus; false when the
    // program ended first or the window never came.
    bool focusOn(const QString& title)
    {
        const bool settled = QTest::qWaitFor(
            [&]() { return program.state() != QProcess::Running || activeWindow() == title; },
            kHangGuardMs);
        return settled && program.state() == QProcess::Running && activeWindow() == title;
    }

    // A project of one slide with one picture.
    QString writeProject()
    {
        const QString path = dir.filePath("talk.scb3");
        ZipTools::write(
            path,
            {{"settings.xml", "<root><canvassettings/><slide><items><item type=\"1\">"
                              "<svgpath>star.svg</svgpath></item></items></slide></root>"},
             {"star.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">"
                          "<path d=\"M100 10 L130 150 L10 60 L190 60 L70 150 Z\" stroke=\"black\" "
                          "stroke-width=\"4\" fill=\"#f9a825\"/></svg>"}});
        return path;
    }

    // Ctrl+O, the project's path typed into the file dialog, and Return.
    // Return comes again while the dialog stays: a completion list shown
    // over the name field takes the first one.
    bool openProject(const QString& path)
    {
        pressKeys("ctrl+o");
        if (!focusOn("Load Project"))
            return false;
        X11::run("xdotool", {"type", "--delay", "20", path});
        for (int i = 0; i < 4; ++i) {
            pressKeys("Return");
            if (QTest::qWaitFor([]() { return activeWindow() != "Load Project"; }, 3000))
                break;
        }
        return focusOn(kMainWindow);
    }

private slots:
    void initTestCase()
    {
        SCB_NEED_OWN_DISPLAY(displayStarted);
        QVERIFY(dir.isValid());
    }

    void escapeOnTheOfferToSaveKeepsTheProgramAndItsProject()
    {
        const QString project = writeProject();
        QVERIFY(ZipTools::list(project).contains("star.svg"));
        temp = dir.filePath("run");
        QVERIFY(QDir().mkpath(temp));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("TMPDIR", temp);
        // The file dialog keeps its settings there.
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(temp + ".log");
        program.setStandardErrorFile(temp + ".log", QIODevice::Append);
        program.start(QString(SCB_APP_DIR) + "/scribeo", QStringList());
        QVERIFY(program.waitForStarted(kHangGuardMs));
        QVERIFY2(focusOn(kMainWindow), qPrintable(activeWindow()));
        QCOMPARE(workingFolders(temp).size(), 1);

        QVERIFY2(openProject(project), qPrintable(activeWindow()));

        pressKeys("alt+F4");
        QVERIFY2(focusOn("Save Project?"), qPrintable(activeWindow()));
        pressKeys("Escape");
        // The program goes on with the project: closing asks again.
        pressKeys("alt+F4");
        QVERIFY2(focusOn("Save Project?"), "the program ended, or kept no project to save");
        QCOMPARE(workingFolders(temp).size(), 1);

        // No: the program ends, its working folder with it.
        pressKeys("n");
        QVERIFY(program.waitForFinished(kHangGuardMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(workingFolders(temp), QStringList());
    }

    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(kHangGuardMs);
        }
        if (QTest::currentTestFailed()) {
            QFile log(temp + ".log");
            if (log.open(QIODevice::ReadOnly))
                qWarning().noquote() << "The program's log:\n" << log.readAll().right(3000);
        }
    }
};

int main(int argc, char* argv[])
{
    // A display of its own: the keys go to this test's program alone.
    X11::OwnDisplay display;
    displayStarted = display.started();
    QCoreApplication app(argc, argv);
    TestProgramCloseX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programclose_x11.moc"
