#include "media.h"
#include "processes.h"
#include "testfiles.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The test binary also stands in for a second running copy of the program:
// with SCB_TEST_CHILD set it does one thing and ends.
namespace SecondCopy {

const char* const kModeVariable = "SCB_TEST_CHILD";

// As the program does when it starts: empty its working folder, then put a
// file in it. Prints the folder.
int start()
{
    Utils::clearTemp();
    QFile file(TEMP_WORK_PATH + "picture.svg");
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("<svg/>");
    std::printf("%s\n", qPrintable(TEMP_WORK_PATH));
    return 0;
}

// Runs both tools as the program would; prints what each run gave back.
int tools(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("ffmpeg:[%s]\n", qPrintable(Utils::runFFMPEG({"-version"}).output));
    std::printf("sox:[%s]\n", qPrintable(Utils::runSOX({"-n", "-n", "trim", "0", "0"}).output));
    std::printf("duration:%g\n", Utils::getMediaDuration("anything.mp3"));
    return 0;
}

// The binary's output of a run as a second copy, or a null text when it failed.
struct Run {
    QString out, err;
    bool ok = false;
};

Run run(const QString& mode, const QString& program = QCoreApplication::applicationFilePath())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kModeVariable, mode);
    process.setProcessEnvironment(env);
    process.start(program, QStringList());
    process.closeWriteChannel();
    Run result;
    result.ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace SecondCopy

class TestUtils : public QObject
{
    Q_OBJECT

private:
    // A word of its own on the command line of a run that never ends by
    // itself.
    static QString runMark()
    {
        return "endless-run-" + QString::number(QCoreApplication::applicationPid());
    }

    // Silence played in real time into nothing, known by runMark.
    static QStringList endlessRun()
    {
        return {"-re", "-f", "lavfi", "-i", "anullsrc", "-metadata", "comment=" + runMark(),
                "-f", "null", "-"};
    }

    static void touch(const QString& path, const QByteArray& content = "x")
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir scratch;

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QVERIFY(TEMP_WORK_PATH.startsWith(QDir::tempPath() + "/SCB-"));
        QVERIFY(TEMP_WORK_PATH.endsWith("/"));
        QVERIFY(QFileInfo(Utils::ffmpegPath()).isExecutable());
        QVERIFY(QFileInfo(Utils::soxPath()).isExecutable());
    }

    void parseDuration_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("ms");
        QTest::newRow("typical report line")
            << "Input #0\n  Duration: 00:01:23.45, start: 0.000000, bitrate: 128 kb/s\n" << 83450.0;
        QTest::newRow("one hour") << "Duration: 01:00:00.00, start: 0" << 3600000.0;
        QTest::newRow("not available") << "  Duration: N/A, bitrate: N/A" << 0.0;
        QTest::newRow("no duration line") << "Stream #0:0: Audio: mp3\n" << 0.0;
        QTest::newRow("empty output, tool missing") << "" << 0.0;
        QTest::newRow("only the first line counts")
            << "  Duration: 00:00:02.50, start: 0\n  Duration: 00:00:09.00, start: 0" << 2500.0;
        QTest::newRow("lower case still matches") << "duration: 00:00:01.00, x" << 1000.0;
        QTest::newRow("fewer than three parts") << "Duration: 12:34, start" << 0.0;
        QTest::newRow("unreadable part counts as zero") << "Duration: xx:01:02.5, start" << 62500.0;
    }

    void parseDuration()
    {
        QFETCH(QString, output);
        QFETCH(double, ms);
        QCOMPARE(Utils::parseDuration(output), ms);
    }

    void mediaDurationOfRealFiles()
    {
        const QString tone = scratch.filePath("tone.mp3");
        QVERIFY(TestMedia::makeTone(tone, 2));
        QVERIFY(qAbs(Utils::getMediaDuration(tone) - 2000) < 80);
        QCOMPARE(Utils::getMediaDuration(scratch.filePath("missing.mp3")), 0.0);
        // A name with spaces and a hash reaches the tool as one argument.
        const QString odd = scratch.filePath("a tone #1; 'x'.mp3");
        QVERIFY(QFile::copy(tone, odd));
        QVERIFY(qAbs(Utils::getMediaDuration(odd) - 2000) < 80);
    }

    void soundTrackFromVideo()
    {
        Utils::clearTemp();
        const QString withSound = scratch.filePath("with sound.mp4");
        const QString silent = scratch.filePath("silent.mp4");
        QVERIFY(TestMedia::makeClip(withSound, 1, true));
        QVERIFY(TestMedia::makeClip(silent, 1, false));

        const QString track = Utils::getAudioTrackFromVideo(withSound);
        QVERIFY(track.startsWith("element-"));
        QVERIFY(track.endsWith(".mp3"));
        QVERIFY(QFileInfo(TEMP_WORK_PATH + track).size() > 0);

        // A clip without sound gives no track, not the name of a missing file.
        QCOMPARE(Utils::getAudioTrackFromVideo(silent), QString());

        // Nor does one whose ffmpeg is killed on the way, a track that ends
        // early: the clip comes through a named pipe, its index first, and
        // ffmpeg reads a few seconds of it before it writes anything.
        const QString tone = scratch.filePath("thirty seconds.mp4");
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=32x24:r=25:d=30",
                                      "-f", "lavfi", "-i", "sine=frequency=500:duration=30",
                                      "-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart",
                                      tone}));
        const QString piped = scratch.filePath("piped clip.mp4");
        QCOMPARE(::mkfifo(QFile::encodeName(piped).constData(), 0600), 0);
        Utils::clearTemp();
        QFuture<QString> killed =
            QtConcurrent::run([piped]() { return Utils::getAudioTrackFromVideo(piped); });
        const QByteArray bytes = TestFiles::readAll(tone);
        auto written = []() {
            qint64 total = 0;
            for (const QFileInfo& file : QDir(TEMP_WORK_PATH).entryInfoList(QDir::Files))
                total += file.size();
            return total;
        };
        QVERIFY(TestProcesses::killWhileWriting(piped, bytes.left(bytes.size() * 2 / 3), written,
                                                60000));
        QCOMPARE(killed.result(), QString());
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), QStringList());
    }

    void delayedSoundTrack()
    {
        Utils::clearTemp();
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "track.mp3", 1));
        const QStringList before = QDir(TEMP_WORK_PATH).entryList(QDir::Files);

        // No delay: the same name back and no tool run (nothing new in the folder).
        QCOMPARE(Utils::getAudioTrackFromVideoOffset("track.mp3", 0), QString("track.mp3"));
        QCOMPARE(Utils::getAudioTrackFromVideoOffset("track.mp3", -40), QString("track.mp3"));
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), before);

        const QString delayed = Utils::getAudioTrackFromVideoOffset("track.mp3", 2500);
        QVERIFY(delayed.startsWith("element-"));
        const double ms = Utils::getMediaDuration(TEMP_WORK_PATH + delayed);
        QVERIFY2(ms > 3400 && ms < 3700, qPrintable(QString::number(ms)));

        QCOMPARE(Utils::getAudioTrackFromVideoOffset("missing.mp3", 40), QString());
    }

    void tempFileNames()
    {
        const QString bare = Utils::getTempFile("");
        QVERIFY(QRegularExpression("element-\\d+$").match(bare).hasMatch());
        QVERIFY(bare.startsWith(QDir::toNativeSeparators(TEMP_WORK_PATH)));
        QVERIFY(!QFileInfo::exists(bare));
        QVERIFY(Utils::getTempFile(".mp3").endsWith(".mp3"));

        // Names asked for at once from many threads never meet.
        QList<int> jobs;
        for (int i = 0; i < 2000; ++i)
            jobs << i;
        std::function<QString(int)> name = [](int) { return Utils::getTempFile(".svg"); };
        const QStringList names = QtConcurrent::blockingMapped<QStringList>(jobs, name);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    void tempFileNeverNamesAnExistingFile()
    {
        Utils::clearTemp();
        // Take a name, make that file, and keep asking: the taken name never comes back.
        QSet<QString> made;
        for (int i = 0; i < 300; ++i) {
            const QString name = Utils::getTempFile(".x");
            QVERIFY(!QFileInfo::exists(name));
            touch(name);
            made.insert(name);
        }
        QCOMPARE(made.size(), 300);
    }

    void removeDirAndClearTemp()
    {
        QVERIFY(Utils::removeDir(scratch.filePath("does-not-exist")));

        // A folder outside, reached from the working folder only by links.
        const QString outside = scratch.filePath("outside");
        QVERIFY(QDir().mkpath(outside + "/deep"));
        touch(outside + "/keep.txt");
        touch(outside + "/deep/keep2.txt");

        Utils::clearTemp();
        QVERIFY(QDir().mkpath(TEMP_WORK_PATH + "sub/inner"));
        touch(TEMP_WORK_PATH + "a.mp3");
        touch(TEMP_WORK_PATH + ".hidden");
        touch(TEMP_WORK_PATH + "sub/inner/b.png");
        QVERIFY(QFile::link(outside, TEMP_WORK_PATH + "dirlink"));
        QVERIFY(QFile::link(outside + "/keep.txt", TEMP_WORK_PATH + "filelink"));
        QVERIFY(QFile::link(outside, TEMP_WORK_PATH + "sub/dirlink2"));
        QVERIFY(QFile::link(scratch.filePath("nowhere"), TEMP_WORK_PATH + "broken"));

        Utils::clearTemp();
        QVERIFY(QDir(TEMP_WORK_PATH).exists());
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                | QDir::Hidden | QDir::System),
                 QStringList());
        QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
        QVERIFY(QFileInfo::exists(outside + "/deep/keep2.txt"));

        // A missing working folder comes back empty.
        QVERIFY(Utils::removeDir(TEMP_WORK_PATH));
        QVERIFY(!QDir(TEMP_WORK_PATH).exists());
        Utils::clearTemp();
        QVERIFY(QDir(TEMP_WORK_PATH).exists());
    }

    // The program made its working folder itself: a new one, for its owner
    // only, inside a folder of its own in the temp folder, for its owner only
    // too, that holds nothing else. Folders made beside the working folder
    // are made in there.
    void workingFolderOfItsOwn()
    {
        const QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileInfo folder(QDir::cleanPath(TEMP_WORK_PATH));
        QVERIFY(folder.isDir());
        QVERIFY(!folder.isSymLink());
        QCOMPARE(folder.permissions() & others, QFileDevice::Permissions());
        QVERIFY(folder.permissions().testFlag(QFileDevice::WriteOwner));
        const QFileInfo parent(folder.path());
        QCOMPARE(parent.path(), QDir::tempPath());
        QVERIFY(parent.fileName().startsWith("SCB-"));
        QVERIFY(parent.isDir() && !parent.isSymLink());
        QCOMPARE(parent.permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QDir(parent.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                   | QDir::Hidden),
                 QStringList{folder.fileName()});
        {
            QTemporaryDir beside(Utils::besideWorkingFolder());
            QVERIFY(beside.isValid());
            QCOMPARE(QFileInfo(beside.path()).path(), parent.filePath());
        }

        // Emptied, it keeps its permissions; made again after it went, the same.
        Utils::clearTemp();
        QCOMPARE(QFileInfo(TEMP_WORK_PATH).permissions(), folder.permissions());
        QVERIFY(QDir(TEMP_WORK_PATH).removeRecursively());
        Utils::clearTemp();
        QVERIFY(QFileInfo(TEMP_WORK_PATH).isDir());
        QCOMPARE(QFileInfo(TEMP_WORK_PATH).permissions(), folder.permissions());
    }

    // A second copy started while this one works leaves this one's files alone,
    // and takes its own folder away with it when it ends.
    void twoRunningCopies()
    {
        Utils::clearTemp();
        touch(TEMP_WORK_PATH + "unsaved.png", "mine");

        const SecondCopy::Run second = SecondCopy::run("start");
        QVERIFY2(second.ok, qPrintable(second.err));
        const QString theirs = second.out.trimmed();
        QVERIFY(theirs.startsWith(QDir::tempPath() + "/SCB-"));
        QVERIFY(theirs != TEMP_WORK_PATH);
        QVERIFY(!QFileInfo::exists(theirs));
        // The folder of its own that held it went with it.
        const QString theirFolder = QFileInfo(QDir::cleanPath(theirs)).path();
        QVERIFY(theirFolder != QDir::tempPath());
        QVERIFY(!QFileInfo::exists(theirFolder));

        QFile mine(TEMP_WORK_PATH + "unsaved.png");
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
    }

    // Another user's link at the place where working folders used to be is
    // never followed, by this copy or by one starting now.
    void plantedLinkIsNeverFollowed()
    {
        const QString victim = scratch.filePath("victim");
        QVERIFY(QDir().mkpath(victim + "/deep"));
        touch(victim + "/precious.txt");
        touch(victim + "/deep/precious2.txt");
        const QString fixedPlace = QDir::tempPath() + "/SCB/temp";
        if (QFileInfo(fixedPlace).isSymLink())
            QVERIFY(QFile::remove(fixedPlace));
        QVERIFY(QDir(fixedPlace).removeRecursively());
        QVERIFY(QDir().mkpath(QDir::tempPath() + "/SCB"));
        QVERIFY(QFile::link(victim, fixedPlace));

        Utils::clearTemp();
        const SecondCopy::Run second = SecondCopy::run("start");
        QVERIFY2(second.ok, qPrintable(second.err));

        const QStringList left = QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY(QFile::remove(fixedPlace));
        QDir().rmdir(QDir::tempPath() + "/SCB");
        QCOMPARE(left, QStringList({"deep", "precious.txt"}));
        QVERIFY(QFileInfo::exists(victim + "/deep/precious2.txt"));
    }

    void removeDirOnALink_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("link to a folder") << "" << false;
        QTest::newRow("link to a folder, with a trailing slash") << "/" << false;
        QTest::newRow("link to a folder, with two trailing slashes") << "//" << false;
        QTest::newRow("link to a file") << "" << true;
    }

    // The link goes; what it leads to stays as it was.
    void removeDirOnALink()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, toFile);
        const QString target = scratch.filePath("target");
        QVERIFY(QDir().mkpath(target + "/sub"));
        touch(target + "/kept.txt");
        touch(target + "/sub/kept2.txt");
        const QString link = scratch.filePath("link");
        QFile::remove(link);
        QVERIFY(QFile::link(toFile ? target + "/kept.txt" : target, link));

        QVERIFY(Utils::removeDir(link + suffix));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target + "/kept.txt"));
        QVERIFY(QFileInfo::exists(target + "/sub/kept2.txt"));
        QVERIFY(QDir(target).removeRecursively());
    }

    void missingTool_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("no program at the path") << false;
        QTest::newRow("a program that cannot start") << true;
    }

    // A copy of the program in a folder with no working tools beside it:
    // every run gives what it always gave, and a warning names the program.
    void missingTool()
    {
        QFETCH(bool, present);
        QTemporaryDir folder(scratch.filePath("app-XXXXXX"));
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath("tst_utils");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
        const QString ffmpeg = folder.filePath("bin/ffmpeg_mac/ffmpeg");
        const QString sox = folder.filePath("bin/sox_mac/sox");
        if (present) {
            QVERIFY(QDir().mkpath(folder.filePath("bin/ffmpeg_mac")));
            QVERIFY(QDir().mkpath(folder.filePath("bin/sox_mac")));
            touch(ffmpeg, "not a program");
            touch(sox, "not a program");
        }

        const SecondCopy::Run tools = SecondCopy::run("tools", copy);
        QVERIFY2(tools.ok, qPrintable(tools.err));
        QCOMPARE(tools.out, QString("ffmpeg:[]\nsox:[]\nduration:0\n"));
        const QStringList warnings = tools.err.split('\n').filter("Cannot run");
        QCOMPARE(warnings.size(), 3);
        QVERIFY2(warnings[0].contains(ffmpeg), qPrintable(warnings[0]));
        QVERIFY2(warnings[1].contains(sox), qPrintable(warnings[1]));
        QVERIFY2(warnings[2].contains(ffmpeg), qPrintable(warnings[2]));
    }

    void copyFolder()
    {
        const QString src = scratch.filePath("lib-src");
        const QString dst = scratch.filePath("lib-dst/nested");
        QVERIFY(QDir().mkpath(src + "/animals"));
        QVERIFY(QDir().mkpath(src + "/photos"));
        touch(src + "/top.svg", "<svg/>");
        touch(src + "/animals/cat.svg", "<svg>cat</svg>");
        touch(src + "/animals/cat.jpg");
        touch(src + "/photos/only.jpg");
        // A link back up the tree must not be followed.
        QVERIFY(QFile::link(src, src + "/animals/loop"));

        Utils::copyFolder(scratch.filePath("no-such-folder"), scratch.filePath("never-made"), "*.svg");
        QVERIFY(!QFileInfo::exists(scratch.filePath("never-made")));

        QVERIFY(QDir().mkpath(dst + "/animals"));
        touch(dst + "/animals/cat.svg", "old");
        Utils::copyFolder(src, dst, "*.svg");

        QVERIFY(QFileInfo(dst + "/top.svg").isFile());
        QVERIFY(!QFileInfo::exists(dst + "/animals/cat.jpg"));
        QVERIFY(QFileInfo(dst + "/photos").isDir());
        QCOMPARE(QDir(dst + "/photos").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(!QFileInfo::exists(dst + "/animals/loop"));
        // An existing file is never overwritten.
        QFile cat(dst + "/animals/cat.svg");
        QVERIFY(cat.open(QIODevice::ReadOnly));
        QCOMPARE(cat.readAll(), QByteArray("old"));

        // An empty filter copies every file.
        const QString all = scratch.filePath("lib-all");
        Utils::copyFolder(src, all, "");
        QVERIFY(QFileInfo(all + "/animals/cat.jpg").isFile());
        QVERIFY(QFileInfo(all + "/photos/only.jpg").isFile());
    }

    void toolRuns()
    {
        // A tool that asks a question (ffmpeg about overwriting a file) reads
        // end-of-file and gives up instead of waiting for an answer.
        const QString out = scratch.filePath("exists.mp3");
        QVERIFY(TestMedia::makeTone(out, 0.2));
        const QString text = Utils::runFFMPEG(
            {"-f", "lavfi", "-i", "sine=duration=0.1", out}).output;
        QVERIFY2(text.contains("Overwrite?") || text.contains("exists"), qPrintable(text));

        QVERIFY(Utils::runSOX({"no-such-file.wav", "-n"}).output.contains("FAIL"));
        QVERIFY(Utils::runSOX({"-n", "-n", "trim", "0", "0"}).output.trimmed().isEmpty());

        // Tools are found beside the program, wherever the current directory is.
        const QString before = QDir::currentPath();
        QDir::setCurrent(scratch.path());
        QVERIFY(Utils::runFFMPEG({"-version"}).output.contains("ffmpeg version"));
        QDir::setCurrent(before);
    }

    void toolRunStatus_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("said");
        const QString out = scratch.filePath("status.wav");
        QTest::newRow("ffmpeg writes what it was asked: status 0")
            << "ffmpeg" << QStringList{"-y", "-f", "lavfi", "-i", "sine=duration=0.1", out} << 0
            << true << "Output #0";
        QTest::newRow("ffmpeg cannot read its input: status 1")
            << "ffmpeg" << QStringList{"-y", "-i", scratch.filePath("missing.wav"), out} << 0
            << false << "No such file";
        QTest::newRow("sox cannot read its input")
            << "sox" << QStringList{"no-such-file.wav", "-n"} << 0 << false << "FAIL";
        const QStringList endless = endlessRun();
        QTest::newRow("ffmpeg killed while it works")
            << "ffmpeg" << endless << int(SIGKILL) << false << "";
        // ffmpeg then ends as if it had done its work, and says so.
        QTest::newRow("ffmpeg interrupted while it works")
            << "ffmpeg" << endless << int(SIGINT) << false << "received signal 2";
    }

    // Whether a tool did its work is told by how it ended, and the tool runs
    // apart from the program's terminal: a signal meant for the program, or
    // for its terminal's group, is never the tool's.
    void toolRunStatus()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(int, signal);
        QFETCH(bool, succeeded);
        QFETCH(QString, said);
        QFuture<Utils::ToolRun> running = QtConcurrent::run([tool, args]() {
            return tool == "sox" ? Utils::runSOX(args) : Utils::runFFMPEG(args);
        });
        if (signal) {
            QList<qint64> ids;
            QVERIFY(QTest::qWaitFor(
                [&]() { return !(ids = TestProcesses::mentioning(runMark())).isEmpty(); }, 60000));
            const pid_t id = pid_t(ids.first());
            // Once ffmpeg has made its start, and handles the signals it handles.
            QVERIFY(QTest::qWaitFor([&]() { return TestProcesses::catches(id, SIGINT); }, 60000));
            QVERIFY(::getsid(id) != ::getsid(0));
            QVERIFY(::getpgid(id) != ::getpgrp());
            QCOMPARE(::kill(id, signal), 0);
        }
        QVERIFY(QTest::qWaitFor([&]() { return running.isFinished(); }, 60000));
        const Utils::ToolRun run = running.result();
        QCOMPARE(run.succeeded, succeeded);
        QVERIFY2(run.output.contains(said), qPrintable(run.output.right(500)));
    }

    void cancelledToolRun()
    {
        const QString mark = runMark();
        const QStringList endless = endlessRun();
        // Shared with the run, which a failed test would leave behind.
        const auto flag = std::make_shared<std::atomic_bool>(false);
        std::atomic_bool& cancel = *flag;
        QFuture<Utils::ToolRun> running = QtConcurrent::run(
            [flag, endless]() { return Utils::runFFMPEG(endless, flag.get()); });
        QVERIFY(QTest::qWaitFor([&]() { return !TestProcesses::mentioning(mark).isEmpty(); },
                                60000));
        cancel = true;
        // At once, and with the tool gone.
        QVERIFY(QTest::qWaitFor([&]() { return running.isFinished(); }, 60000));
        QCOMPARE(running.result().output, QString());
        QVERIFY(running.result().stopped);
        QCOMPARE(TestProcesses::mentioning(mark), QList<qint64>());

        // Once the flag is set, no tool starts.
        const QString out = scratch.filePath("never.mp3");
        QVERIFY(Utils::runFFMPEG({"-f", "lavfi", "-i", "sine=duration=0.1", out}, &cancel).stopped);
        QVERIFY(!QFileInfo::exists(out));
        // A flag never set changes nothing.
        cancel = false;
        QVERIFY(Utils::runFFMPEG({"-version"}, &cancel).output.contains("ffmpeg version"));
    }

    void cleanup()
    {
        // A run a failed test could not stop would play on for ever.
        TestProcesses::killAll(TestProcesses::mentioning(runMark()));
    }
};

int main(int argc, char* argv[])
{
    const QByteArray mode = qgetenv(SecondCopy::kModeVariable);
    if (mode == "start")
        return SecondCopy::start();
    if (mode == "tools")
        return SecondCopy::tools(argc, argv);
    QCoreApplication app(argc, argv);
    TestUtils test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_utils.moc"
