#include "handscoordmap.h"
#include "imageitem.h"
#include "scribeo.h"
#include "slide.h"
#include "x11.h"
#include "ziptools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <cstdio>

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

// A click on the close button of the title bar that the window manager draws
// above the window with the focus, at its right end.
void clickTheCloseButton()
{
    const QString window = X11::run("xdotool", {"getactivewindow"}).trimmed();
    const QString info = X11::run("xwininfo", {"-id", window});
    const auto number = [&info](const QString& name) {
        return QRegularExpression(name + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    const int right = number("Absolute upper-left X") + number("Width");
    const int top = number("Absolute upper-left Y");
    X11::run("xdotool", {"mousemove", QString::number(right - 9), QString::number(top - 11),
                         "click", "1"});
}

// The test binary also plays the program, started with SCB_ROLE set: its
// window as main makes it, with a picture on its slide and the merge of an
// earlier export still running; then Open, which waits for that merge. The
// merge ends when a line comes on standard input. Every Escape, close request
// and Ctrl key that reaches the wait's window is reported on standard output,
// once handled, with whether the window is still there ("shown") or not.
QSemaphore heldMerge;

class WaitReporter : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QString what;
        if (event->type() == QEvent::Close && watched->isWindowType())
            what = "close";
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape)
                what = "Escape";
            else if (key->modifiers() & Qt::ControlModifier && key->key() >= Qt::Key_A
                     && key->key() <= Qt::Key_Z)
                what = QString("Ctrl+") + QChar(key->key());
        }
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // A key that the widget with the focus passes on to its parents
        // comes here again: it is reported once.
        if (what.isEmpty() || pending || !dialog || dialog->windowTitle() != "Exporting...")
            return false;
        pending = true;
        QTimer::singleShot(0, this, [this, what, dialog = QPointer<QProgressDialog>(dialog)]() {
            pending = false;
            const bool shown =
                dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            std::printf("%s: %s\n", qPrintable(what), shown ? "shown" : "gone");
            std::fflush(stdout);
        });
        return false;
    }

private:
    bool pending = false;
};

int runOpenBehindAMerge(int argc, char* argv[])
{
    QApplication app(argc, argv);
    initHandsCoordMap();
    auto* window = new Scribeo();
    window->showMaximized();
    window->projectManager.getActiveSlide()->addItem(new ImageItem());
    window->projectManager.mergeFuture = QtConcurrent::run([]() {
        heldMerge.acquire();
        return true;
    });
    WaitReporter reporter;
    app.installEventFilter(&reporter);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input]() {
        input.setEnabled(false);
        heldMerge.release();
    });
    QTimer::singleShot(0, window, [window]() {
        window->projectManager.OnOpenProject();
        ProjectManager& pm = window->projectManager;
        std::printf("Open returned: %d slides, %d items\n", int(pm.slides.size()),
                    int(pm.slides.first()->itemList.size()));
        std::fflush(stdout);
    });
    return app.exec();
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

    // Waits for the next line of the program's output; empty when the
    // program ended first.
    QString nextLine()
    {
        const bool came = QTest::qWaitFor(
            [&]() { return program.canReadLine() || program.state() != QProcess::Running; },
            kHangGuardMs);
        return came ? QString::fromUtf8(program.readLine()).trimmed() : QString();
    }


    // Open waits for the merge of an earlier export behind its "Exporting..."
    // window. Escape, the window manager's close (Alt+F4) and the project's
    // shortcuts leave it where it is, modal, until the merge ends; then Open
    // goes on, once, with the project as it was.
    void theWaitForAMergeStaysUnderTheUsersKeys()
    {
        temp = dir.filePath("waiting");
        QVERIFY(QDir().mkpath(temp));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("TMPDIR", temp);
        environment.insert("SCB_ROLE", "open-behind-a-merge");
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(QString());
        program.setStandardErrorFile(temp + ".log");
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(program.waitForStarted(kHangGuardMs));
        QVERIFY2(focusOn("Exporting..."), qPrintable(activeWindow()));

        const QList<QPair<QString, QString>> keys{{"Escape", "Escape"},
                                                  {"the close button", "close"},
                                                  {"ctrl+n", "Ctrl+N"},
                                                  {"ctrl+o", "Ctrl+O"},
                                                  {"ctrl+s", "Ctrl+S"}};
        for (const auto& key : keys) {
            if (key.first == "the close button")
                clickTheCloseButton();
            else
                pressKeys(key.first);
            QCOMPARE(nextLine(), key.second + ": shown");
            QVERIFY(!X11::findWindow("Exporting...").isEmpty());
            QCOMPARE(activeWindow(), QString("Exporting..."));
        }
        // The merge ends: Open goes on with its question. Escape there goes
        // back to the project.
        program.write("\n");
        QVERIFY2(focusOn("Save Project?"), qPrintable(activeWindow()));
        pressKeys("Escape");
        QCOMPARE(nextLine(), QString("Open returned: 1 slides, 1 items"));
        QVERIFY2(focusOn(kMainWindow), qPrintable(activeWindow()));
        for (const char* other : {"Confirmation", "Load Project", "Save Project"})
            QVERIFY2(X11::findWindow(other).isEmpty(), other);

        pressKeys("alt+F4");
        QVERIFY2(focusOn("Save Project?"), qPrintable(activeWindow()));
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
    if (qEnvironmentVariable("SCB_ROLE") == "open-behind-a-merge")
        return runOpenBehindAMerge(argc, argv);
    // A display of its own: the keys go to this test's program alone.
    X11::OwnDisplay display;
    displayStarted = display.started();
    QCoreApplication app(argc, argv);
    TestProgramCloseX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programclose_x11.moc"
