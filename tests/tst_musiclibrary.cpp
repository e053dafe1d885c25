/*
 * Exercises the music library window from end to end: listing the library below the current
 * directory, choosing files, converting a source with ffmpeg into the temporary work folder,
 * playback state, and relaying the result through the main window's toolbar. initTestCase makes a
 * temporary application folder current and creates every test sound and film. Before each test,
 * init clears the work folder, creates a new FakePrompts and opens a refreshed, shown window.
 * Dialog answers are queued in FakePrompts' fileAnswers and buttonAnswers, and the tests read back
 * what was asked from asked. Buttons are driven by emitting pressed() directly, and what reaches
 * the project is read through a QSignalSpy on addMusicToProject.
 */
#include "fakeprompts.h"
#include "media.h"
#include "musiclibrary.h"
#include "projectsettings.h"
#include "processes.h"
#include "pulse.h"
#include "scribeo.h"
#include "testfiles.h"
#include "utils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <thread>

#include <csignal>
#include <sys/stat.h>

namespace {

// Timeout in milliseconds for every QTRY wait. It is also the limit handed to killWhileWriting and
// the delay of the fallback release in progressCancelHandsNothingOn.
const int kWait = 15000;

// Parent folders are created first, so nested paths such as "Pop/Old/c.ogg" can be written. A
// failed QVERIFY here returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The default single byte gives a non-empty file; the library tests look only at names and at
    // the fact that each entry is a file.
    f.write(bytes);
}

// Counts top-level widgets that inherit MusicLibrary, each adding 0 or 1. It shows that repeated
// toolbar clicks make only one window.
int musicWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->inherits("MusicLibrary");
    return n;
}

// Icons are compared by rendering both at 16x16 and comparing the pixels shown.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Makes a folder the application's folder for a while: the music library is
// found below the current directory.
class CurrentFolder
{
public:
    // The old directory is saved before the change so the destructor can restore it. Instances
    // nest, as libraryList's does inside the suite's: each restores the folder that was current
    // when it was made.
    explicit CurrentFolder(const QString& path)
        : saved(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentFolder() { QDir::setCurrent(saved); }

private:
    QString saved;
};

// Holds every thread of the global pool until released, so that work queued
// behind it has surely not started.
class PoolBlocker
{
public:
    // The pool is limited to one thread before the gate task is queued. That one thread then
    // blocks in acquire, and any task queued later waits behind it. With the old limit still in
    // place, a second thread would start the queued work at once.
    PoolBlocker()
        : savedMax(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The semaphore starts with no permits, so acquire blocks until release is called.
        QThreadPool::globalInstance()->start([this]() { gate.acquire(); });
    }
    // The gate is released first; otherwise waitForDone would wait forever on the blocked task.
    // Only after that is the saved thread limit restored.
    ~PoolBlocker()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(savedMax);
    }
    // Because of the flag, the test and the fallback timer can both call release while the gate
    // gains at most one permit.
    void release()
    {
        if (!released)
            gate.release();
        released = true;
    }

private:
    QSemaphore gate;
    int savedMax;
    bool released = false;
};

} // namespace

class TestMusicLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    // This folder becomes the current directory for the whole test case, so the library folder is
    // created inside it.
    QTemporaryDir app;
    // Holds the suite's temporary folder current until cleanupTestCase resets it.
    std::unique_ptr<CurrentFolder> inApp;
    std::unique_ptr<MusicLibrary> window;
    std::unique_ptr<FakePrompts> prompts;

    QString mediaFile(const QString& name) const { return media.filePath(name); }
    // The name may include a subfolder, as in "Calm/short tone.mp3".
    static QString libraryTrack(const QString& name) { return MusicLibrary::libraryFolder() + name; }

    // A window as the toolbar makes it: refreshed once, then shown.
    void openWindow()
    {
        // The window is refreshed before it is shown, so the box is already filled when it
        // appears.
        window.reset(new MusicLibrary());
        window->refresh();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void selectTrack(const QString& name)
    {
        // findText looks for the exact box text. Library entries show only the file name, so
        // "short tone.mp3" selects the file inside Calm. Changing the index lets the window react
        // to the new choice, and the tests check that currentFile follows it.
        const int index = window->trackBox.findText(name);
        QVERIFY(index >= 0);
        window->trackBox.setCurrentIndex(index);
    }

    // Presses Add and gives back what reached the project: the file name,
    // or nothing when no signal came.
    QList<QVariant> pressAdd()
    {
        // The spy is created before the press, so a signal sent during pressed() is recorded. Its
        // arguments are the file name, the volume and the loop flag.
        QSignalSpy added(window.get(), &MusicLibrary::addMusicToProject);
        window->addButton.pressed();
        return added.isEmpty() ? QList<QVariant>() : added.takeFirst();
    }

    void startListening()
    {
        window->playButton.pressed();
        // The player reaches PlayingState asynchronously, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(window->player.state(), QMediaPlayer::PlayingState, kWait);
        QVERIFY(window->isPlaying);
        QCOMPARE(window->playButton.text(), QString("Pause"));
        QCOMPARE(iconImage(window->playButton.icon()), iconImage(QIcon(":/res/16.pause.png")));
    }

    void checkStopped()
    {
        // Stopping can also be asynchronous, for example at the end of a track, so the state is
        // awaited before the flag, the text and the icon are checked.
        QTRY_COMPARE_WITH_TIMEOUT(window->player.state(), QMediaPlayer::StoppedState, kWait);
        QVERIFY(!window->isPlaying);
        QCOMPARE(window->playButton.text(), QString("Play"));
        QCOMPARE(iconImage(window->playButton.icon()), iconImage(QIcon(":/res/16.play.png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(media.isValid() && app.isValid());
        // The file has an .mp3 name but holds only text, so it has no audio for badSourceWarns to
        // find.
        writeFile(mediaFile("not sound.mp3"), "ID3 but no sound at all\n");
        // The application folder with its music library.
        inApp = std::make_unique<CurrentFolder>(app.path());
        // The Calm subfolder holds the short tone, so the library has one track one level down.
        QVERIFY(QDir().mkpath(MusicLibrary::libraryFolder() + "Calm"));
        // Every sound and film in one ffmpeg run: starting it is the slow part.
        const QStringList mp3{"-ac", "2", "-ab", "128000", "-ar", "44100"};
        // Five generated inputs, each mapped by index to one output, because options written
        // before an output file apply only to that output. Input 0 (1 s) becomes browsed.mp3;
        // input 1 becomes a mono 22050 Hz wav for conversionGivesStereo44kMp3; input 2 is video
        // only, giving silent film.mp4; input 3 (2.5 s) is the library's long tone; input 4 (0.4
        // s) is short tone in Calm. The durations matter: 2.5 s shows as "2 secs", the 1 s file
        // converts smaller than the 2.5 s one, and the short tone soon ends by itself.
        QVERIFY(TestMedia::runFfmpeg(
            QStringList{"-f", "lavfi", "-i", "sine=frequency=660:duration=1",
                        "-f", "lavfi", "-i", "sine=frequency=300:duration=1",
                        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                        "-f", "lavfi", "-i", "sine=frequency=440:duration=2.5",
                        "-f", "lavfi", "-i", "sine=frequency=880:duration=0.4"}
            + QStringList{"-map", "0"} + mp3 + QStringList{mediaFile("browsed.mp3")}
            + QStringList{"-map", "1", "-ac", "1", "-ar", "22050", mediaFile("mono22k.wav")}
            + QStringList{"-map", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                          mediaFile("silent film.mp4")}
            + QStringList{"-map", "3"} + mp3 + QStringList{libraryTrack("long tone.mp3")}
            + QStringList{"-map", "4"} + mp3 + QStringList{libraryTrack("Calm/short tone.mp3")}));
        // Logged because playbackReachesTheSoundServer takes a different path when no server is
        // running.
        qInfo() << "PulseAudio server" << (TestPulse::serverRunning() ? "running" : "not running");
    }

    void init()
    {
        // The work folder is cleared before each test; addWithoutSourceChangesNothing expects it
        // to be empty.
        Utils::clearTemp();
        // A new FakePrompts for each test, so counts of asked prompts start from nothing.
        prompts = std::make_unique<FakePrompts>();
        openWindow();
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    // Restores the directory that was current before the suite started.
    void cleanupTestCase() { inApp.reset(); }

    void windowAsShown()
    {
        QCOMPARE(window->windowTitle(), QString("Music Library"));
        QCOMPARE(window->size(), QSize(600, 200));
        // Equal minimum and maximum sizes fix the window at 600x200.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->volumeSlider.value(), 10);
        QVERIFY(!window->loopBox.isChecked());
        QCOMPARE(window->loopBox.text(), QString("Loop Music"));
        QVERIFY(window->durationLabel.text().isEmpty());
        const QList<QPushButton*> buttons{&window->playButton, &window->addButton,
                                          &window->browseButton, &window->removeButton,
                                          &window->cancelButton};
        for (QPushButton* button : buttons)
            QVERIFY2(!button->icon().isNull(), qPrintable(button->text()));
        QVERIFY(QFile::exists(":/res/16.pause.png"));

        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        // The image is saved for people to look at; only the success of the save is checked.
        QVERIFY(window->grab().save(dir + "/music_library.png"));
    }

    void libraryList_data()
    {
        // Each file entry is a path below the library: a trailing "/" makes a folder, and
        // "name->target" makes a symbolic link named name that points to target.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("tracks");
        QTest::newRow("files at every depth, of any type")
            << QStringList{"a.mp3", "Pop/b.mp3", "Pop/Old/c.ogg", "Pop/Old/Older/notes.txt"}
            << QStringList{"a.mp3", "b.mp3", "c.ogg", "notes.txt"};
        QTest::newRow("hidden files and folders passed over")
            << QStringList{".hidden.mp3", ".cache/x.mp3", "Jazz/.y.mp3", "Jazz/seen.mp3"}
            << QStringList{"seen.mp3"};
        QTest::newRow("empty folders give no track") << QStringList{"A/", "B/C/"} << QStringList{};
        // With no files, the library folder itself is never created.
        QTest::newRow("no library folder") << QStringList{} << QStringList{};
        // "Loop/up" points to "..", which is the library folder itself; following it would find
        // the same tracks again without end.
        QTest::newRow("a link back up the tree is not followed")
            << QStringList{"one.mp3", "Loop/two.mp3", "Loop/up->.."} << QStringList{"one.mp3", "two.mp3"};
    }

    void libraryList()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, tracks);
        // A new application folder for each row keeps the suite's library out of the listing.
        // CurrentFolder puts the suite's folder back when the row ends.
        QTemporaryDir otherApp;
        CurrentFolder here(otherApp.path());
        if (!files.isEmpty())
            QVERIFY(QDir().mkpath(MusicLibrary::libraryFolder()));
        for (const QString& f : files) {
            // The part before "->" is the path to create; section("->", 1) gives the link target,
            // and QFile::link takes the target first.
            const QString path = MusicLibrary::libraryFolder() + f.section("->", 0, 0);
            if (f.contains("->"))
                QVERIFY(QFile::link(f.section("->", 1), path));
            else if (f.endsWith('/'))
                QVERIFY(QDir().mkpath(path));
            else
                writeFile(path);
        }

        window->refresh();
        // A second refresh would double every entry if it added to the list instead of rebuilding
        // it.
        window->refresh(); // the list is made anew, never added to

        QStringList shown;
        for (int i = 0; i < window->trackBox.count(); ++i) {
            shown << window->trackBox.itemText(i);
            // value(i) gives an empty string when trackPaths is shorter than the box, and the
            // absolute-path check then fails.
            const QFileInfo path(window->trackPaths.value(i));
            QVERIFY(path.isAbsolute());
            QCOMPARE(path.fileName(), window->trackBox.itemText(i));
            QVERIFY(path.filePath().startsWith(MusicLibrary::libraryFolder()));
            QVERIFY(path.isFile());
        }
        // Only the set of names is checked, not their order.
        shown.sort();
        QCOMPARE(shown, tracks);
        QCOMPARE(window->trackPaths.size(), tracks.size());
        // The first track listed is the source; no track, no source.
        QCOMPARE(window->currentFile, window->trackPaths.value(0));
        QCOMPARE(window->currentFile.isEmpty(), tracks.isEmpty());
    }

    void durationText_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        // The label shows whole seconds rounded down, with no minutes: 59999 ms gives 59, 999
        // gives 0, and 3723000 gives 3723.
        QTest::newRow("just under a minute is cut down") << qint64(59999) << "59 secs";
        QTest::newRow("under a second") << qint64(999) << "0 secs";
        QTest::newRow("long track") << qint64(3723000) << "3723 secs";
    }

    void durationText()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        // Emitting the player's signal directly drives the label without loading any media.
        emit window->player.durationChanged(milliseconds);
        QCOMPARE(window->durationLabel.text(), text);
    }

    void volumeAndLoopFromTheWindow_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("volume");
        // The player volume is ten times the slider value: 7 gives 70, and 0 gives 0.
        QTest::newRow("slider 7, looped") << 7 << true << 70;
        QTest::newRow("slider 0 is silence") << 0 << false << 0;
    }

    void volumeAndLoopFromTheWindow()
    {
        QFETCH(int, slider);
        QFETCH(bool, loop);
        QFETCH(int, volume);
        window->volumeSlider.setValue(slider);
        window->loopBox.setChecked(loop);

        // Play starts the first library track; its volume is read at once.
        window->playButton.pressed();
        QCOMPARE(window->player.volume(), volume);
        // Set when listening starts: moving the slider now changes nothing heard.
        window->volumeSlider.setValue(5);
        QCOMPARE(window->player.volume(), volume);
        // The slider is put back before Add, so the check holds whichever of the two values Add
        // reports.
        window->volumeSlider.setValue(slider);

        const QList<QVariant> added = pressAdd();
        QCOMPARE(added.size(), 3);
        QCOMPARE(added.at(1).toInt(), volume);
        QCOMPARE(added.at(2).toBool(), loop);
    }

    void conversionGivesStereo44kMp3()
    {
        // The queued path answers the file dialog that the Browse press opens.
        prompts->fileAnswers << mediaFile("mono22k.wav");
        window->browseButton.pressed();
        const QList<QVariant> added = pressAdd();

        QCOMPARE(added.size(), 3);
        const QString name = added.at(0).toString();
        QVERIFY2(Utils::isBareFileName(name), qPrintable(name));
        // The converted file has a bare name with the prefix "element-" and lives in
        // TEMP_WORK_PATH.
        QVERIFY(name.startsWith("element-") && name.endsWith(".mp3"));
        QCOMPARE(name, window->outputName);
        // The probe must report codec mp3, 44100 Hz and 2 channels, although the source is mono at
        // 22050 Hz.
        QCOMPARE(TestMedia::probeAudioStreams(TEMP_WORK_PATH + name), QStringList{"mp3|44100|2"});
        // The 1-second source must keep its length within 0.1 s.
        QVERIFY(qAbs(TestMedia::probeDuration(TEMP_WORK_PATH + name) - 1.0) < 0.1);
        // A successful Add hides the window.
        QVERIFY(!window->isVisible());
        QCOMPARE(window->progressDialog->windowTitle(), QString("Processing..."));
        QCOMPARE(window->progressDialog->labelText(), QString("Processing Music"));
        QCOMPARE(prompts->asked.size(), 1); // the file dialog, nothing more
    }

    void secondAddKeepsTheFirstFile()
    {
        // Two Adds within one second: the project's first file must survive
        // until the project takes the second.
        selectTrack("long tone.mp3");
        // The first Add converts the 2.5-second library track; its size is recorded at once for
        // comparison after the second Add.
        const QString first = pressAdd().value(0).toString();
        const qint64 firstSize = QFileInfo(TEMP_WORK_PATH + first).size();
        // Shown again because the first Add hid the window.
        window->show();
        prompts->fileAnswers << mediaFile("browsed.mp3");
        window->browseButton.pressed();
        const QString second = pressAdd().value(0).toString();

        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        QVERIFY(firstSize > 0);
        // An unchanged size shows that the second conversion did not write over the first file.
        QCOMPARE(QFileInfo(TEMP_WORK_PATH + first).size(), firstSize);
        // The shorter source makes the smaller file.
        QVERIFY(QFileInfo(TEMP_WORK_PATH + second).size() < firstSize);
    }

    void browse_data()
    {
        // Each answer is queued for one Browse press; an empty answer becomes a null string, which
        // acts as a cancelled dialog.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("source");
        QTest::newRow("a chosen file becomes the source") << QStringList{"browsed.mp3"} << "browsed.mp3";
        QTest::newRow("a cancelled choice keeps the library track") << QStringList{""} << "long tone.mp3";
        QTest::newRow("a cancelled choice keeps the file chosen before")
            << QStringList{"browsed.mp3", ""} << "browsed.mp3";
        QTest::newRow("a second choice replaces the first")
            << QStringList{"mono22k.wav", "browsed.mp3"} << "browsed.mp3";
    }

    void browse()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, source);
        selectTrack("long tone.mp3");
        const int tracks = window->trackBox.count();
        for (const QString& answer : answers) {
            prompts->fileAnswers << (answer.isEmpty() ? QString() : mediaFile(answer));
            window->browseButton.pressed();
        }
        // Only the rows whose final source is browsed.mp3 end with a browsed file; the others keep
        // the library track.
        const bool browsed = source == "browsed.mp3";
        QCOMPARE(window->currentFile, browsed ? mediaFile(source) : libraryTrack(source));
        // The box shows the file that Add takes; a browsed file is one more
        // entry, whatever the number of choices.
        QCOMPARE(window->trackBox.currentText(), source);
        QCOMPARE(window->trackBox.count(), tracks + (browsed ? 1 : 0));

        // The recorded text is the dialog's starting folder, then "|", then the file filter.
        const FakePrompts::Asked asked = prompts->asked.first();
        QCOMPARE(asked.kind, QString("file"));
        QCOMPARE(asked.title, QString("Choose Music"));
        QCOMPARE(asked.text,
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     + "|Music Files (*.mp3)");

        // What is added is the source kept, converted.
        if (!browsed) {
            const QString name = pressAdd().value(0).toString();
            QVERIFY(!name.isEmpty());
            // The added file is the 2.5-second library track, converted.
            QVERIFY(qAbs(TestMedia::probeDuration(TEMP_WORK_PATH + name) - 2.5) < 0.1);
        } else {
            // A library track chosen afterwards is the source again, and the
            // browsed file can be chosen back from the box.
            selectTrack("long tone.mp3");
            QCOMPARE(window->currentFile, libraryTrack("long tone.mp3"));
            // The browsed entry is chosen again by its text in the box.
            window->trackBox.setCurrentIndex(window->trackBox.findText(source));
            QCOMPARE(window->currentFile, mediaFile(source));
        }
    }

    void badSourceWarns_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("not a sound file") << "not sound.mp3";
        QTest::newRow("a film without sound") << "silent film.mp4";
        // gone.mp3 is never created, so the chosen path names no file.
        QTest::newRow("a file gone since it was chosen") << "gone.mp3";
    }

    void badSourceWarns()
    {
        QFETCH(QString, source);
        prompts->fileAnswers << mediaFile(source);
        window->browseButton.pressed();

        QVERIFY(pressAdd().isEmpty());
        QCOMPARE(prompts->count("warning"), 1);
        QVERIFY(prompts->asked.last().text.contains(mediaFile(source)));
        // The file the warning names is the one the window shows.
        QCOMPARE(window->trackBox.currentText(), source);
        QVERIFY(window->isVisible()); // the user may choose again
        // QFileInfo gives size 0 for a missing file, so this holds whether the output was never
        // written or left empty.
        QCOMPARE(QFileInfo(TEMP_WORK_PATH + window->outputName).size(), 0);
    }

    // The source comes through a named pipe, and ffmpeg is killed once two
    // thirds of it have come (ffmpeg reads five seconds before it converts)
    // and part of the conversion is written: a track that ends early is no
    // conversion.
    void aConversionKilledOnTheWayWarns()
    {
        const QString tone = mediaFile("thirty seconds.mp3");
        QVERIFY(TestMedia::makeTone(tone, 30, 500));
        // The whole tone is read into memory so that only part of it can be written into the pipe.
        const QByteArray bytes = TestFiles::readAll(tone);
        const QString source = mediaFile("piped.mp3");
        // mkfifo returns 0 on success; 0600 gives read and write access to the owner only. Reading
        // the pipe blocks until the feeder writes to it.
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        prompts->fileAnswers << source;
        window->browseButton.pressed();

        // Returns the size of the first .mp3 in the work folder, or 0 when there is none.
        // killWhileWriting uses it to see that output has begun, and the test uses it at the end
        // to see that none is left.
        auto converted = []() {
            const QFileInfoList files = QDir(TEMP_WORK_PATH).entryInfoList({"*.mp3"}, QDir::Files);
            return files.isEmpty() ? qint64(0) : files.first().size();
        };
        bool killed = false;
        // The feeder runs on its own thread because pressAdd does not return until the conversion
        // ends. It is joined before killed is read.
        std::thread feeder([&]() {
            // Integer division: two thirds of the byte count, rounded down.
            killed = TestProcesses::killWhileWriting(source, bytes.left(bytes.size() * 2 / 3),
                                                     converted, kWait);
        });
        const QList<QVariant> added = pressAdd();
        feeder.join();
        QVERIFY(killed);
        QVERIFY(added.isEmpty());
        QCOMPARE(prompts->count("warning"), 1);
        QCOMPARE(prompts->asked.last().text,
                 QString("The music could not be converted from %1.").arg(source));
        // No partial conversion is left in the work folder.
        QCOMPARE(converted(), qint64(0));
        QVERIFY(window->isVisible());
    }

    void addWithoutSourceChangesNothing()
    {
        // An empty application folder has no library, so the refresh leaves no track, and the
        // cancelled Browse keeps the source empty.
        QTemporaryDir empty;
        CurrentFolder here(empty.path());
        window->refresh();
        prompts->fileAnswers << QString();
        window->browseButton.pressed();
        QVERIFY(window->currentFile.isEmpty());

        QVERIFY(pressAdd().isEmpty());
        // A null progressDialog shows that no conversion was ever started.
        QVERIFY(!window->progressDialog);
        QCOMPARE(prompts->asked.size(), 1); // the file dialog only
        QVERIFY(window->isVisible());
        QVERIFY(QDir(TEMP_WORK_PATH).isEmpty());
        // With nothing to play, Play stays a Play button.
        window->playButton.pressed();
        QVERIFY(!window->isPlaying);
        // The player has no media set.
        QVERIFY(window->player.media().isNull());
        QCOMPARE(window->playButton.text(), QString("Play"));
    }

    // A project opened with music: its file is the chosen track, shown as a
    // browsed file is, and Add keeps it unless another track is chosen.
    void projectMusicIsTheChosenTrack_data()
    {
        // "then" is what happens after the project's music is shown: nothing, a library track, a
        // browsed file, or a library track followed by the project's file again.
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Add as shown: the project's file, with the volume and loop set")
            << "" << true;
        QTest::newRow("a library track chosen instead: converted") << "library" << false;
        QTest::newRow("a file browsed instead: converted") << "browse" << false;
        QTest::newRow("chosen back after a library track: kept") << "back" << true;
    }

    void projectMusicIsTheChosenTrack()
    {
        QFETCH(QString, then);
        QFETCH(bool, kept);
        const QString music = TEMP_WORK_PATH + "element-1700000000.mp3";
        QVERIFY(TestMedia::makeTone(music, 1.0));
        const int libraryTracks = window->trackBox.count();
        // Passes the bare name, volume 30 and loop on; the window then shows the full work-folder
        // path as the tooltip and as the source.
        window->showProjectMusic("element-1700000000.mp3", 30, true);
        QCOMPARE(window->trackBox.currentText(), QString("element-1700000000.mp3"));
        QCOMPARE(window->trackBox.toolTip(), music);
        QCOMPARE(window->trackBox.count(), libraryTracks + 1);
        QCOMPARE(window->currentFile, music);
        // Volume 30 maps back to slider 3, the inverse of the ten-times scale.
        QCOMPARE(window->volumeSlider.value(), 3);
        QVERIFY(window->loopBox.isChecked());

        if (then == "library" || then == "back")
            selectTrack("long tone.mp3");
        if (then == "back")
            selectTrack("element-1700000000.mp3");
        if (then == "browse") {
            prompts->fileAnswers << mediaFile("browsed.mp3");
            window->browseButton.pressed();
            // In the place of the project's file.
            QCOMPARE(window->trackBox.count(), libraryTracks + 1);
        }
        window->volumeSlider.setValue(6);
        window->loopBox.setChecked(false);
        // The list of work files is taken before Add, so a kept file can be shown to have written
        // nothing.
        const QStringList before = QDir(TEMP_WORK_PATH).entryList(QDir::Files);
        const QList<QVariant> added = pressAdd();
        QCOMPARE(added.size(), 3);
        // Slider 6 gives 60. The new volume and loop flag are sent even when the file itself is
        // kept.
        QCOMPARE(added.at(1).toInt(), 60);
        QCOMPARE(added.at(2).toBool(), false);
        QVERIFY(!window->isVisible());
        const QString name = added.at(0).toString();
        if (kept) {
            QCOMPARE(name, QString("element-1700000000.mp3"));
            // Nothing converted, nothing written.
            QVERIFY(!window->progressDialog);
            QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), before);
        } else {
            QVERIFY(name != "element-1700000000.mp3");
            QCOMPARE(name, window->outputName);
            QVERIFY(QFileInfo(TEMP_WORK_PATH + name).size() > 0);
        }
    }

    // A project without music: the box lists the library as before, and the
    // music of a project before, whose file is gone, is no longer offered.
    void projectWithoutMusic_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("shown");
        QTest::newRow("after a project with music: the first library track, as at first")
            << "" << "";
        QTest::newRow("a library track chosen since stays chosen") << "library" << "short tone.mp3";
        QTest::newRow("a file browsed since stays chosen") << "browse" << "browsed.mp3";
        QTest::newRow("a project that had no music either: nothing changes")
            << "no music" << "";
    }

    void projectWithoutMusic()
    {
        QFETCH(QString, between);
        QFETCH(QString, shown);
        // The library names are captured while the box holds only the library.
        const QStringList library = [this]() {
            QStringList names;
            for (int i = 0; i < window->trackBox.count(); ++i)
                names << window->trackBox.itemText(i);
            return names;
        }();
        // The "no music" row skips the first project, so its box never holds a project entry.
        if (between != "no music")
            window->showProjectMusic("m.mp3", 70, true);
        if (between == "library")
            selectTrack("short tone.mp3");
        if (between == "browse") {
            prompts->fileAnswers << mediaFile("browsed.mp3");
            window->browseButton.pressed();
        }

        // An empty name with volume 100 and loop off: 100 maps back to slider 10, and the loop box
        // is cleared.
        window->showProjectMusic(QString(), 100, false);
        const QString expected = shown.isEmpty() ? library.first() : shown;
        QCOMPARE(window->trackBox.currentText(), expected);
        // A library choice keeps currentFile equal to trackPaths at the current index; a browsed
        // file keeps its own path.
        QCOMPARE(window->currentFile,
                 between == "browse" ? mediaFile(shown) : window->trackPaths.value(
                                                              window->trackBox.currentIndex()));
        QCOMPARE(window->trackBox.count(), library.size() + (between == "browse" ? 1 : 0));
        QCOMPARE(window->trackBox.findText("m.mp3"), -1);
        QCOMPARE(window->volumeSlider.value(), 10);
        QVERIFY(!window->loopBox.isChecked());
        // The projects' music comes and goes; what stays is the library.
        window->showProjectMusic("n.mp3", 50, false);
        window->showProjectMusic("o.mp3", 50, false);
        QCOMPARE(window->trackBox.count(), library.size() + 1);
        QCOMPARE(window->trackBox.currentText(), QString("o.mp3"));
    }

    void remove_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        // Answers are QMessageBox buttons, kept as int in the table and cast back when queued.
        QTest::newRow("No changes nothing") << int(QMessageBox::No) << false;
        QTest::newRow("Yes removes, with no conversion ever made") << int(QMessageBox::Yes) << true;
    }

    void remove()
    {
        QFETCH(int, answer);
        QFETCH(bool, removed);
        QSignalSpy added(window.get(), &MusicLibrary::addMusicToProject);
        selectTrack("long tone.mp3");
        const QString source = window->currentFile;
        startListening();
        // 2.5 s shows as "2 secs" once the player knows the duration, so the later check that the
        // label was cleared means something.
        QTRY_COMPARE_WITH_TIMEOUT(window->durationLabel.text(), QString("2 secs"), kWait);
        prompts->buttonAnswers << QMessageBox::StandardButton(answer);

        window->removeButton.pressed();

        QCOMPARE(prompts->count("question"), 1);
        QCOMPARE(prompts->asked.first().title, QString("Remove Music?"));
        QCOMPARE(prompts->asked.first().text, QString("Remove current music track from project?"));
        if (removed) {
            QCOMPARE(added.size(), 1);
            // Remove sends an empty name, volume 0 and loop off.
            QCOMPARE(added.first(), (QList<QVariant>{QString(), 0, false}));
            QVERIFY(window->currentFile.isEmpty());
            QVERIFY(window->durationLabel.text().isEmpty());
            QVERIFY(!window->isVisible());
            checkStopped();
        } else {
            QVERIFY(added.isEmpty());
            QCOMPARE(window->currentFile, source);
            QCOMPARE(window->durationLabel.text(), QString("2 secs"));
            QVERIFY(window->isVisible());
            QVERIFY(window->isPlaying);
        }
    }

    void listeningStops_data()
    {
        QTest::addColumn<QString>("how");
        // The track the next press of Play should play. After choosing short tone, or letting it
        // end on its own, that is the track in Calm.
        QTest::addColumn<QString>("nextTrack");
        QTest::newRow("by Pause") << "pause" << "long tone.mp3";
        QTest::newRow("by choosing another track") << "choose" << "Calm/short tone.mp3";
        QTest::newRow("at the end of the track") << "end" << "Calm/short tone.mp3";
        QTest::newRow("by closing the window") << "close" << "long tone.mp3";
        QTest::newRow("by Add") << "add" << "long tone.mp3";
    }

    void listeningStops()
    {
        QFETCH(QString, how);
        QFETCH(QString, nextTrack);
        // The "end" row uses the 0.4-second short tone so that it ends soon on its own.
        selectTrack(how == "end" ? "short tone.mp3" : "long tone.mp3");
        startListening();
        // The player's media is the current file as a local file URL.
        QCOMPARE(window->player.media().request().url(), QUrl::fromLocalFile(window->currentFile));

        if (how == "pause")
            window->playButton.pressed();
        else if (how == "choose")
            selectTrack("short tone.mp3");
        else if (how == "close")
            QVERIFY(window->close());
        else if (how == "add")
            QVERIFY(!pressAdd().isEmpty());
        checkStopped();

        // The next press plays again, the track now chosen.
        window->show();
        startListening();
        QCOMPARE(window->player.media().request().url(), QUrl::fromLocalFile(libraryTrack(nextTrack)));
        window->playButton.pressed();
        checkStopped();
    }

    void durationShownWhileListening()
    {
        selectTrack("long tone.mp3");
        startListening();
        QTRY_COMPARE_WITH_TIMEOUT(window->durationLabel.text(), QString("2 secs"), kWait);
        window->playButton.pressed();
        checkStopped();
    }

    void progressCancelHandsNothingOn()
    {
        QSignalSpy added(window.get(), &MusicLibrary::addMusicToProject);
        {
            // The conversion cannot start before the wait is cancelled.
            PoolBlocker blocker;
            // Should the cancel go unheard, the conversion ends the wait.
            QObject guard;
            // The guard is the timer's context object: when the guard goes out of scope at the
            // closing brace, the timer is dropped, so it can never fire on a destroyed blocker.
            QTimer::singleShot(kWait, &guard, [&blocker]() { blocker.release(); });
            // A zero-delay timer runs the next time events are processed, which happens inside the
            // Add press while the progress wait turns the event loop. It finds the dialog's cancel
            // button and clicks it.
            QTimer::singleShot(0, this, [this]() {
                QVERIFY(window->progressDialog && window->progressDialog->isVisible());
                QPushButton* cancel = window->progressDialog->findChild<QPushButton*>();
                QVERIFY(cancel);
                cancel->click();
            });
            window->addButton.pressed();
            // pressed() has returned, so the cancel was handled inside it.
            QVERIFY(!window->progressDialog->isVisible());
            // Released after the Add returns, so the queued conversion can now run; the destructor
            // waits for it to finish.
            blocker.release();
        }
        // Delivers anything the finished conversion posted, so a late signal would still reach the
        // spy.
        QCoreApplication::processEvents();
        QVERIFY(added.isEmpty());
        QVERIFY(window->isVisible());
        // Cancelling raises no warning or other prompt.
        QCOMPARE(prompts->asked.size(), 0);

        // The window and its progress window serve the next Add as before.
        QCOMPARE(pressAdd().size(), 3);
        QVERIFY(!window->isVisible());
    }

    void toolbarMakesOneWindowAndRelaysToTheProject()
    {
        // The test's own window is removed so that musicWindows counts only the toolbar's window.
        window.reset();
        ProjectSettings::m_currentMode = MODE_EDIT;
        Scribeo main;
        ProjectManager& pm = main.projectManager;
        // The spy watches the toolbar's relay signal, not the music window's.
        QSignalSpy relayed(&main.toolbar, &ToolbarPane::addMusicToProject);

        main.toolbar.musicButton->click();
        QPointer<MusicLibrary> music = main.toolbar.musicLibrary;
        QVERIFY(music && music->isVisible());
        // No parent: the window is a top-level window.
        QVERIFY(!music->parent());
        QCOMPARE(musicWindows(), 1);
        QVERIFY(relayed.isEmpty());
        QVERIFY(prompts->asked.isEmpty());
        // Two tracks, long tone and short tone, from the suite's library, because the suite's
        // folder is still current.
        QCOMPARE(music->trackBox.count(), 2);
        music->volumeSlider.setValue(4);
        music->loopBox.setChecked(true);
        music->addButton.pressed();
        QCOMPARE(relayed.size(), 1);
        QVERIFY(!pm.musicFile.isEmpty());
        QCOMPARE(pm.musicFile, music->outputName);
        // Slider 4 reaches the project as volume 40.
        QCOMPARE(pm.musicVolume, 40);
        QVERIFY(pm.musicRepeat);

        // Shown again as it was left; the relay still reaches the project once.
        main.toolbar.musicButton->click();
        // The second click reuses the same window instead of making a new one.
        QVERIFY(main.toolbar.musicLibrary == music);
        QCOMPARE(musicWindows(), 1);
        QVERIFY(music->isVisible());
        QCOMPARE(music->volumeSlider.value(), 4);
        QCOMPARE(music->trackBox.count(), 2);
        // Yes answers the removal question.
        prompts->buttonAnswers << QMessageBox::Yes;
        music->removeButton.pressed();
        QCOMPARE(relayed.size(), 2);
        QVERIFY(pm.musicFile.isEmpty());
        QCOMPARE(pm.musicVolume, 0);
        QVERIFY(!pm.musicRepeat);

        // Add with no source left leaves the project as it is.
        pm.OnAddMusic("kept.mp3", 80, true);
        main.toolbar.musicButton->click();
        music->addButton.pressed();
        QCOMPARE(relayed.size(), 2);
        QCOMPARE(pm.musicFile, QString("kept.mp3"));
        // Deleted while main still exists; the QPointer then becomes null.
        delete music;
    }

    void playbackReachesTheSoundServer()
    {
        selectTrack("long tone.mp3");
        startListening();
        if (!TestPulse::serverRunning()) {
            qInfo("No sound server runs: only the player's own playback is checked");
            // Without a sound server, the test only checks that the player's position passes 200
            // ms.
            QTRY_VERIFY_WITH_TIMEOUT(window->player.position() > 200, kWait);
            window->playButton.pressed();
            checkStopped();
            return;
        }
        int stream = -1;
        // The helper returns -1 while this process has no playing stream, so the wait lasts until
        // one appears.
        QTRY_VERIFY_WITH_TIMEOUT((stream = TestPulse::playingStreamOfThisProcess()) >= 0, kWait);
        TestPulse::StreamRecorder recorder(stream);
        // The tone is made at 1/8 of full scale; silence would stay at 0.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.peak() > 0.03, kWait);
        // A tone at 1/8 of full scale has a peak of 0.125, inside the range 0.03 to 0.2.
        QVERIFY(recorder.peak() < 0.2);

        window->playButton.pressed();
        checkStopped();
        // A stop silences: the stream is corked or gone.
        QTRY_COMPARE_WITH_TIMEOUT(TestPulse::playingStreamOfThisProcess(), -1, kWait);
    }
};

QTEST_MAIN(TestMusicLibrary)
#include "tst_musiclibrary.moc"
