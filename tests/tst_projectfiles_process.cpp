#include "fakeprompts.h"
#include "handscoordmap.h"
#include "media.h"
#include "projectfixture.h"
#include "projectsettings.h"
#include "scribeo.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A project saved by the program opens in a fresh start of the program, in a
// process of its own with a working folder of its own, as the same project,
// and records the same frames for export. The test binary plays the program: started with
// SCB_ROLE set it runs one side of the round trip instead of the tests.

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines.join('\n').toUtf8());
    return true;
}

// Records the open project's film as an export does, frame by frame, and
// keeps it. The sound merge that follows in the program is left out: it
// changes no frame, and its tool runs would only add time.
bool recordFilm(Scribeo& window, FakePrompts& prompts, const QString& film)
{
    ProjectManager& pm = window.projectManager;
    QObject::disconnect(&window.projectPane, &ProjectPane::finishExport, &pm,
                        &ProjectManager::OnFinishExport);
    QObject::connect(&window.projectPane, &ProjectPane::finishExport,
                     [film](QString raw, QString) { QFile::copy(raw, film); });
    prompts.fileAnswers << film + ".output.mp4";
    QSignalSpy finished(&pm, &ProjectManager::previewFinished);
    pm.OnExportProject();
    // A generous bound only, so that a hang ends the process.
    for (int i = 0; i < 1200 && finished.isEmpty(); ++i)
        finished.wait(100);
    return !finished.isEmpty() && QFileInfo(film).size() > 0;
}

// One side of the round trip: 0 when it did its part.
int runRole(const QString& role)
{
    initHandsCoordMap();
    ProjectSettings::m_currentMode = MODE_EDIT;
    Scribeo window;
    window.resize(1500, 950);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 10;
    ProjectManager& pm = window.projectManager;
    FakePrompts prompts;
    prompts.fileAnswers << env("SCB_PROJECT");
    if (role == "save") {
        if (!ProjectFixture::build(pm, window.projectPane, env("SCB_FIXTURES")))
            return 11;
        pm.OnSaveProject();
        if (prompts.count("information") != 1 || prompts.asked.last().title != "File Saved")
            return 12;
    } else {
        pm.OnOpenProject();
        if (prompts.count("warning") != 0 || pm.projectFilePath != env("SCB_PROJECT"))
            return 13;
    }
    if (!writeLines(env("SCB_DUMP"), ProjectFixture::describe(pm, window.projectPane)))
        return 14;
    return recordFilm(window, prompts, env("SCB_FILM")) ? 0 : 15;
}

} // namespace

class TestProjectFilesProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Runs one side in a new process with its own temporary folder.
    int runSide(const QString& role)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString temp = dir.filePath("tmp-" + role);
        QDir().mkpath(temp);
        environment.insert("TMPDIR", temp);
        environment.insert("SCB_ROLE", role);
        environment.insert("SCB_PROJECT", dir.filePath("round trip.scb3"));
        environment.insert("SCB_FIXTURES", dir.filePath("fixtures"));
        environment.insert("SCB_DUMP", dir.filePath(role + ".txt"));
        environment.insert("SCB_FILM", dir.filePath(role + ".mp4"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(dir.filePath(role + ".log"));
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    QStringList lines(const QString& name)
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n')
                                              : QStringList();
    }

private slots:
    void savedProjectReopensInAFreshProcess()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath("fixtures")));
        QVERIFY(ProjectFixture::makeMedia(dir.filePath("fixtures")));

        QCOMPARE(runSide("save"), 0);
        QCOMPARE(runSide("open"), 0);

        const QStringList saved = lines("save.txt");
        QCOMPARE(saved.size(), 13); // seven canvas lines, two slides, four items
        QCOMPARE(lines("open.txt"), saved);

        const int frames = TestMedia::probeFrameCount(dir.filePath("save.mp4"));
        QVERIFY(frames > 50);
        QCOMPARE(TestMedia::probeFrameCount(dir.filePath("open.mp4")), frames);
        QCOMPARE(TestMedia::probeStreams(dir.filePath("open.mp4")),
                 TestMedia::probeStreams(dir.filePath("save.mp4")));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const char* role : {"save", "open"})
                qWarning().noquote() << role << "side:\n" << lines(QString(role) + ".log").mid(0, 40).join('\n');
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString role = qEnvironmentVariable("SCB_ROLE");
    if (!role.isEmpty())
        return runRole(role);
    TestProjectFilesProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectfiles_process.moc"
