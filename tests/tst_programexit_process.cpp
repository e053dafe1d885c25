#include "fakeprompts.h"
#include "handscoordmap.h"
#include "media.h"
#include "processes.h"
#include "testfiles.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "soundmerge.h"
#include "terminationsignals.h"
#include "toolprocess.h"
#include "utils.h"
#include "videodialog.h"
#include "workingfiles.h"
#include "ziptools.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// How the program ends: on a signal, as a quit does, and at once after a
// cancelled video import. Each run is a process of its own with a temp folder
// of its own, so that its working folder can be looked for after it ended.
// The test binary also plays the program: started with SCB_ROLE set it runs
// the program's window through one import instead of the tests.

namespace {

// A bound on waits that end at once when all is well, so that a hang fails
// the test instead of stopping it.
const int kHangGuardMs = 60000;

// The program's window, as main makes it, through an import that is
// cancelled once its first frames are there; then the import window and the
// main window are closed, as a user would. 0 when the program ended after a
// cancel.
int runCancelledImport(QApplication& app)
{
    initHandsCoordMap();
    auto* window = new Scribeo();
    window->show();
    auto* prompts = new FakePrompts();
    prompts->fileAnswers << qEnvironmentVariable("SCB_CLIP");
    static bool cancelled = false;
    QTimer::singleShot(0, window, [window]() {
        window->toolbar.videoButton->click();
        VideoDialog* dialog = window->toolbar.videoDialog;
        dialog->browseButton.click();
        dialog->highQualityCheck.setChecked(true);
        auto* watch = new QTimer(dialog);
        QObject::connect(watch, &QTimer::timeout, dialog, [dialog, watch]() {
            QProgressDialog* progress = dialog->progressDialog.get();
            if (!progress || !progress->isVisible() || !WorkingFiles::framesAppeared())
                return;
            watch->stop();
            cancelled = true;
            progress->cancel();
        });
        watch->start(10);
        dialog->addButton.click();
        dialog->close();
        window->close();
    });
    const int result = app.exec();
    return cancelled ? result : 20;
}

// The end of the program as main has it, with work on the pool at the end:
// the signals are caught while the event loop runs, then the pool is waited
// for (the application object does that as it goes), then the working folder
// goes. The work holds until something comes on standard input; "waiting" on
// standard output says the event loop has ended.
int runBusyAtExit(QApplication& app)
{
    QFile mark(TEMP_WORK_PATH + "project.svg");
    if (!mark.open(QIODevice::WriteOnly))
        return 21;
    mark.close();
    QtConcurrent::run([]() {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    });
    int result = 0;
    {
        TerminationSignals quitOnSignals;
        result = app.exec();
    }
    std::printf("waiting\n");
    std::fflush(stdout);
    QThreadPool::globalInstance()->waitForDone();
    return result;
}

// The program's window, as main makes it, once it has opened the project that
// SCB_PROJECT names: "opened" and its working folder on standard output.
// Then it ends on a signal, or closes its window (the project not saved) as
// soon as something comes on standard input.
int runOpenedProject(QApplication& app)
{
    initHandsCoordMap();
    TerminationSignals quitOnSignals;
    auto* window = new Scribeo();
    window->show();
    auto* prompts = new FakePrompts();
    prompts->fileAnswers << qEnvironmentVariable("SCB_PROJECT");
    QTimer::singleShot(0, window, [window]() {
        window->projectManager.OnOpenProject();
        std::printf("opened %s\n", qPrintable(TEMP_WORK_PATH));
        std::fflush(stdout);
    });
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
    QObject::connect(input, &QSocketNotifier::activated, window, [window, input]() {
        input->setEnabled(false);
        window->close();
    });
    return app.exec();
}

// The merge of an export of two seconds without sound, as the program runs
// it, catching the signals of its terminal meanwhile. "written" on standard
// output when it wrote the film.
int runMerge()
{
    TerminationSignals quitOnSignals;
    MergeSnapshot snapshot;
    MergeSnapshot::Item picture;
    picture.drawingtime = 2000;
    snapshot.items << picture;
    MergeTools tools;
    const bool written = SoundMerge::merge(snapshot, qEnvironmentVariable("SCB_RAW"),
                                           qEnvironmentVariable("SCB_FILM"), tools);
    std::printf(written ? "written\n" : "not written\n");
    std::fflush(stdout);
    return 0;
}

// The folders that programs made in a temp folder.
QStringList workingFolders(const QString& temp)
{
    return QDir(temp).entryList({"SCB-*"}, QDir::AllEntries | QDir::Hidden);
}

// The frame files below a temp folder.
int framesWritten(const QString& temp)
{
    int count = 0;
    QDirIterator it(temp, {"image-*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

class TestProgramExit : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Three minutes of tiny pictures, each written at the canvas size: some
    // minutes of work for ffmpeg.
    QString longClip;

    QProcessEnvironment environmentWithTemp(const QString& temp)
    {
        QDir().mkpath(temp);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("SCB_ROLE");
        return environment;
    }

    // Starts this test program as the program's window opening a project,
    // its standard error into a log beside its temp folder.
    bool startOpening(QProcess& program, const QString& temp, const QString& project)
    {
        QProcessEnvironment environment = environmentWithTemp(temp);
        environment.insert("SCB_ROLE", "opened-project");
        environment.insert("SCB_PROJECT", project);
        program.setProcessEnvironment(environment);
        program.setStandardErrorFile(temp + ".log");
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        return program.waitForStarted(kHangGuardMs);
    }

    // Starts this test program in the role its environment names, its
    // standard error into the log, and waits until it catches the signal:
    // its id, or -1 when it did not start or ended first.
    static qint64 startRole(QProcess& program, const QProcessEnvironment& environment,
                            const QString& log, int signal)
    {
        program.setProcessEnvironment(environment);
        program.setStandardErrorFile(log);
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!program.waitForStarted(kHangGuardMs))
            return -1;
        const qint64 id = program.processId();
        const bool catching = QTest::qWaitFor(
            [&]() {
                return TestProcesses::catches(id, signal) || program.state() != QProcess::Running;
            },
            kHangGuardMs);
        return catching && program.state() == QProcess::Running ? id : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A program started from a shell without job control ignores SIGINT,
        // and keeps ignoring it: the programs started here must not.
        for (int number : TerminationSignals::caughtSignals()) {
            struct sigaction old = {};
            if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
                std::signal(number, SIG_DFL);
        }
        longClip = dir.filePath("three minutes.mp4");
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-t",
                                      "180", "-c:v", "libx264", "-preset", "ultrafast",
                                      "-pix_fmt", "yuv420p", longClip}));
    }

    void signalEndsTheProgramAsAQuitDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM: a kill or a shutdown") << int(SIGTERM);
        QTest::newRow("SIGINT: Ctrl+C in a terminal") << int(SIGINT);
        QTest::newRow("SIGHUP: a logout") << int(SIGHUP);
    }

    void signalEndsTheProgramAsAQuitDoes()
    {
        QFETCH(int, signal);
        const QString temp = dir.filePath(QString("signal-%1").arg(signal));
        QProcess program;
        program.setProcessEnvironment(environmentWithTemp(temp));
        program.setStandardOutputFile(temp + ".log");
        program.setStandardErrorFile(temp + ".log", QIODevice::Append);
        program.start(QString(SCB_APP_DIR) + "/scribeo", QStringList());
        QVERIFY(program.waitForStarted(kHangGuardMs));
        const qint64 id = program.processId();
        QVERIFY(id > 0);
        // Ready once it catches the signal (its working folder is made
        // before); one that never does is sent the signal all the same.
        const bool catching = QTest::qWaitFor(
            [&]() {
                return TestProcesses::catches(id, signal) || program.state() != QProcess::Running;
            },
            kHangGuardMs);
        if (!catching)
            qWarning() << "The program does not catch signal" << signal;
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(workingFolders(temp).size(), 1);

        QCOMPARE(::kill(pid_t(id), signal), 0);
        const bool ended = program.waitForFinished(kHangGuardMs);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "the program runs on after the signal");
        QCOMPARE(workingFolders(temp), QStringList());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void quitsAtOnceAfterACancelledImport()
    {
        const QString temp = dir.filePath("import");
        QProcessEnvironment environment = environmentWithTemp(temp);
        environment.insert("SCB_ROLE", "cancelled-import");
        environment.insert("SCB_CLIP", longClip);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(temp + ".log");
        program.setStandardErrorFile(temp + ".log", QIODevice::Append);
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        const bool ended = program.waitForFinished(kHangGuardMs);
        // Tools of the program's that outlived it, working on its folder.
        const QList<qint64> left = TestProcesses::mentioning(temp);
        if (!ended) {
            program.kill();
            program.waitForFinished(-1);
        }
        QVERIFY2(ended, "the program waits for the cancelled import");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(left, QList<qint64>());
        QCOMPARE(workingFolders(temp), QStringList());
    }

    void theProgramsFolderGoesWhenItEnds_data()
    {
        QTest::addColumn<bool>("signalled");
        QTest::newRow("a signal, after an open") << true;
        QTest::newRow("the window closed, after an open") << false;
    }

    // An open puts the project's files in the working folder's place: in the
    // program's own folder, as the working folder itself. That folder is the
    // one thing the program has in the temp folder, its owner's only, and it
    // goes with everything in it when the program ends.
    void theProgramsFolderGoesWhenItEnds()
    {
        QFETCH(bool, signalled);
        const QString temp = dir.filePath(signalled ? "opened-signalled" : "opened-closed");
        const QString project = dir.filePath("star.scb3");
        ZipTools::write(project,
                        {{"settings.xml", "<root><slide><items><item type=\"1\"><svgpath>star.svg"
                                          "</svgpath></item></items></slide></root>"},
                         {"star.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='90' "
                                      "height='60'><path d='M 5 5 L 85 55' stroke='#000000' "
                                      "stroke-width='4'/></svg>"}});
        QProcess program;
        QVERIFY(startOpening(program, temp, project));
        QVERIFY(QTest::qWaitFor(
            [&]() { return program.canReadLine() || program.state() != QProcess::Running; },
            kHangGuardMs));
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        QVERIFY2(line.startsWith("opened "), qPrintable(line));
        const QString working = QDir::cleanPath(line.mid(7));

        const QStringList folders = workingFolders(temp);
        QCOMPARE(folders.size(), 1);
        const QFileInfo own(temp + "/" + folders.first());
        QVERIFY(own.isDir() && !own.isSymLink());
        const QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(own.permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(working).path(), own.filePath());
        QCOMPARE(QDir(working).entryList(QDir::Files, QDir::Name),
                 (QStringList{"settings.xml", "star.svg"}));

        if (signalled)
            QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        else
            program.write("\n");
        const bool ended = program.waitForFinished(kHangGuardMs);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "the program runs on");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(workingFolders(temp), QStringList());
    }

    // The program waits for its pool after the event loop has ended; a
    // second signal then must not end it before its working folder is gone.
    void aSecondSignalWhileWaitingForThePool()
    {
        const QString temp = dir.filePath("busy");
        QProcessEnvironment environment = environmentWithTemp(temp);
        environment.insert("SCB_ROLE", "busy-at-exit");
        QProcess program;
        const qint64 id = startRole(program, environment, temp + ".log", SIGTERM);
        QVERIFY(id > 0);
        QCOMPARE(workingFolders(temp).size(), 1);

        QCOMPARE(::kill(pid_t(id), SIGTERM), 0);
        QVERIFY(QTest::qWaitFor(
            [&]() { return program.canReadLine() || program.state() != QProcess::Running; },
            kHangGuardMs));
        QCOMPARE(program.readLine(), QByteArray("waiting\n"));
        QCOMPARE(::kill(pid_t(id), SIGTERM), 0);
        // Taken by the program, or the program has gone, before the pool's
        // work may end.
        QVERIFY(QTest::qWaitFor(
            [&]() {
                return !TestProcesses::pending(id, SIGTERM) || program.state() != QProcess::Running;
            },
            kHangGuardMs));
        program.write("\n");
        const bool ended =
            program.state() == QProcess::NotRunning || program.waitForFinished(kHangGuardMs);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "the program runs on after its pool's work");
        QCOMPARE(workingFolders(temp), QStringList());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void noToolOutlivesTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM: it ends as a quit does, at once") << int(SIGTERM);
        QTest::newRow("SIGKILL: its tools go with it") << int(SIGKILL);
    }

    // The program is ended while it opens a project and ffmpeg writes the
    // frames of its clip. Run on the window's thread, the clip kept a
    // termination signal waiting for minutes; and ffmpeg outlived a killed
    // program, writing frames into a folder that nothing removes any more.
    void noToolOutlivesTheProgram()
    {
        QFETCH(int, signal);
        const QString temp = dir.filePath(QString("opening-%1").arg(signal));
        const QString project = dir.filePath("long clip.scb3");
        if (!QFileInfo::exists(project)) {
            ZipTools::write(
                project,
                {{"settings.xml", "<root><slide><items><item type=\"2\"><videofilename>"
                                  "long.mp4</videofilename><videoduration>180000</videoduration>"
                                  "<ishighquality>1</ishighquality></item></items></slide></root>"},
                 {"long.mp4", TestFiles::readAll(longClip)}});
        }
        QProcess program;
        QVERIFY(startOpening(program, temp, project));
        // The program's tools name its working folder, below the temp folder.
        QVERIFY(QTest::qWaitFor(
            [&]() {
                return !TestProcesses::mentioning(temp + "/").isEmpty()
                       || program.state() != QProcess::Running;
            },
            kHangGuardMs));
        QVERIFY(QTest::qWaitFor([&]() { return framesWritten(temp) > 0; }, kHangGuardMs));
        QCOMPARE(program.state(), QProcess::Running);

        QElapsedTimer sinceSignal;
        sinceSignal.start();
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        const bool ended = program.waitForFinished(kHangGuardMs);
        const qint64 endedAfter = sinceSignal.elapsed();
        QVERIFY(QTest::qWaitFor([&]() { return TestProcesses::mentioning(temp + "/").isEmpty(); },
                                5000));
        if (!ended)
            program.kill();
        QVERIFY2(ended, "the program runs on after the signal");
        if (signal == SIGTERM) {
            QVERIFY2(endedAfter < 10000, qPrintable(QString("ended after %1 ms").arg(endedAfter)));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            QCOMPARE(workingFolders(temp), QStringList());
        }
        // Nothing writes into the folder any more.
        const int written = framesWritten(temp);
        QTest::qWait(500);
        QCOMPARE(framesWritten(temp), written);
    }

    // Ctrl+C in the terminal reaches every process of the terminal's
    // foreground group, the program's tools among them, while the program
    // waits for its merge before it ends. The tools do not take it: ffmpeg,
    // stopped early, would leave a film cut short. The raw film comes
    // through a named pipe, so that the signal comes while the cut is
    // running, waiting for its input.
    void ctrlCDuringTheMergeLeavesItsToolsAlone()
    {
        const QString temp = dir.filePath("merge");
        QProcessEnvironment environment = environmentWithTemp(temp);
        const QString made = temp + "/raw.mp4";
        // Its index first: a film read from a pipe is read from the front.
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t",
                                      "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                                      "+faststart", made}));
        const QByteArray rawBytes = TestFiles::readAll(made);
        const QString pipe = temp + "/raw film.mp4";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString film = temp + "/film.mp4";
        QVERIFY(TestMedia::makeClip(film, 1, false));
        environment.insert("SCB_ROLE", "merge");
        environment.insert("SCB_RAW", pipe);
        environment.insert("SCB_FILM", film);

        // Leader of a group of its own, as a program started from a terminal.
        ToolProcess program;
        const qint64 id = startRole(program, environment, temp + ".log", SIGINT);
        QVERIFY(id > 0);

        // Each run that reads the raw film is given it; the cut is the one
        // that writes the film. The signal goes to the whole group.
        bool signalled = false;
        QElapsedTimer guard;
        guard.start();
        while (program.state() == QProcess::Running && guard.elapsed() < kHangGuardMs) {
            const QList<qint64> readers = TestProcesses::mentioning(pipe);
            if (readers.isEmpty()) {
                QTest::qWait(5);
                continue;
            }
            const qint64 reader = readers.first();
            const QByteArray commandLine =
                TestFiles::readAll(QString("/proc/%1/cmdline").arg(reader));
            if (!signalled && commandLine.contains(QByteArray("-ss\0", 4))) {
                QCOMPARE(::kill(pid_t(-id), SIGINT), 0);
                signalled = true;
            }
            // A reader that stops early takes only what it read, or nothing.
            const int fd = TestProcesses::openPipeForWriting(pipe, kHangGuardMs, reader);
            if (fd >= 0) {
                TestProcesses::writeToPipe(fd, rawBytes);
                ::close(fd);
            }
            QVERIFY(QTest::qWaitFor(
                [&]() { return !TestProcesses::mentioning(pipe).contains(reader); },
                kHangGuardMs));
        }
        const bool ended =
            program.state() == QProcess::NotRunning || program.waitForFinished(kHangGuardMs);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "the merge did not end");
        QVERIFY(signalled);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.readAllStandardOutput(), QByteArray("written\n"));
        QCOMPARE(TestMedia::probeFrameCount(film), 50);
    }

    void cleanup()
    {
        // Tools a failed run left behind would work on for hours.
        TestProcesses::killAll(TestProcesses::mentioning(dir.path()));
        if (QTest::currentTestFailed()) {
            for (const QString& log : QDir(dir.path()).entryList({"*.log"})) {
                QFile file(dir.filePath(log));
                if (file.open(QIODevice::ReadOnly))
                    qWarning().noquote() << log << ":\n" << file.readAll().right(3000);
            }
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariable("SCB_ROLE") == "cancelled-import")
        return runCancelledImport(app);
    if (qEnvironmentVariable("SCB_ROLE") == "busy-at-exit")
        return runBusyAtExit(app);
    if (qEnvironmentVariable("SCB_ROLE") == "opened-project")
        return runOpenedProject(app);
    if (qEnvironmentVariable("SCB_ROLE") == "merge")
        return runMerge();
    TestProgramExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programexit_process.moc"
