/*
 * Exercises the voice-over recording window through its widgets and signals, with FakePrompts
 * answering file and message prompts from queued answers and recording each one asked. Before each
 * test, init empties the working folder, makes a new fake and opens a new window; cleanup destroys
 * the window before the fake. initTestCase builds the shared media once in a temporary directory:
 * an undecodable mp3, a one-second spoken.mp3 and an eight-second tone.wav. Recording tests press
 * Record, wait for the button to read "Stop" as the sign that the recorder runs, and inspect the
 * files with ffmpeg- and sox-based helpers. The last two tests reach the window through the main
 * window's toolbar.
 */
#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "projectsettings.h"
#include "pulse.h"
#include "scribeo.h"
#include "utils.h"
#include "vodialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Timeout in milliseconds for every QTRY_..._WITH_TIMEOUT and signal wait here, because recorder
// and player states arrive some time after the press that asks for them.
const int kWait = 15000;

QImage iconImage(const QIcon& icon)
{
    // QIcon has no value comparison, so icons are rendered at 16x16 and the resulting QImages are
    // compared pixel by pixel.
    return icon.pixmap(16, 16).toImage();
}

// The toolbar test uses this to prove that a second click reuses one window rather than making
// another.
int voiceOverWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->inherits("VODialog");
    return n;
}

// Counts only strongly red pixels, with red above 200 and green and blue under 60, so most blended
// edge pixels fall outside the count.
int redPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return n;
}

// The canvas rectangle as the main window shows it now, without painting it.
QImage shownCanvas(Scribeo& main)
{
    // The screen's picture of the window is used rather than grab(), so a canvas that has not
    // repainted still shows its old content.
    const QImage shot = main.screen()->grabWindow(main.winId()).toImage();
    const QRect r = main.projectPane.canvasRect();
    // canvasRect is in projectPane coordinates; mapTo moves its corner into the main window's
    // coordinates, which the shot uses.
    return shot.copy(QRect(main.projectPane.mapTo(&main, r.topLeft()), r.size()));
}

// What togglePreview said, in order.
QList<bool> toggles(const QSignalSpy& spy)
{
    QList<bool> said;
    // Each spy entry holds one emission's arguments; the first is the preview flag.
    for (const QList<QVariant>& args : spy)
        said << args.at(0).toBool();
    return said;
}

} // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it; a slot
// ending in _data feeds rows to the test of the same name.
class TestVODialog : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    // Recreated for each test by init; the tests that build a main window reset it first, so that
    // only the toolbar's dialog exists.
    std::unique_ptr<VODialog> window;
    // Holds queued file and button answers and records every prompt in asked; reset after the
    // window, so it outlives any prompt the window makes.
    std::unique_ptr<FakePrompts> prompts;

    // A path inside the temporary media directory; the file need not exist yet.
    QString mediaFile(const QString& name) const { return media.filePath(name); }

    void openWindow()
    {
        window.reset(new VODialog());
        window->show();
        // Waits until the window is mapped, so that geometry and screenshots reflect the real
        // layout.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void browse(const QString& name)
    {
        // The answer is queued before the press, because the file prompt is asked and answered
        // inside the press itself.
        prompts->fileAnswers << mediaFile(name);
        // Emitting the button's pressed signal runs the window's handler without any mouse events.
        window->browseButton.pressed();
        QCOMPARE(window->sourceFile, mediaFile(name));
        // The window shows the file that Add takes.
        QCOMPARE(window->sourceLabel.text(), name);
    }

    // Presses Record and waits until the recorder says that it records.
    void startRecording()
    {
        // The press sets isRecording at once, but "Stop" appears only once the recorder reports
        // that it records, hence the polling.
        window->recordButton.pressed();
        QVERIFY(window->isRecording);
        QTRY_COMPARE_WITH_TIMEOUT(window->recordButton.text(), QString("Stop"), kWait);
    }

    // Waits until the recorder has taken this much sound.
    void recordFor(qint64 milliseconds)
    {
        // duration counts milliseconds of sound taken, so this waits out however long the recorder
        // takes to begin, up to kWait.
        QTRY_VERIFY_WITH_TIMEOUT(window->recorder->duration() >= milliseconds, kWait);
    }

    // Presses Record again and waits until the recorder has finished its file.
    void stopRecording()
    {
        window->recordButton.pressed();
        // isRecording drops at once; the "Record" text returns only after the recorder reports its
        // stop, which is when its file is complete.
        QVERIFY(!window->isRecording);
        QTRY_COMPARE_WITH_TIMEOUT(window->recordButton.text(), QString("Record"), kWait);
    }

    void startListening()
    {
        window->playButton.pressed();
        // The player reaches PlayingState asynchronously, so isPlaying is checked only after that.
        QTRY_COMPARE_WITH_TIMEOUT(window->player.state(), QMediaPlayer::PlayingState, kWait);
        QVERIFY(window->isPlaying);
    }

    // Presses Add and gives back what reached the project, or nothing.
    QList<QVariant> pressAdd()
    {
        // The spy exists before the press, so an emission made inside the press is caught; only
        // the first emission is returned, as file name and volume, e.g. a name ending in ".mp3"
        // and 70.
        QSignalSpy added(window.get(), &VODialog::addVOToProject);
        window->addButton.pressed();
        return added.isEmpty() ? QList<QVariant>() : added.takeFirst();
    }

    // The recording decoded by ffmpeg, measured by sox: the file keeps the
    // recorder's own format under the name the window gives it.
    double recordedAmplitude(const QString& path)
    {
        // Decoded into the media directory, not the working folder, so that the working folder's
        // file list is unaffected.
        const QString wav = mediaFile("decoded.wav");
        // Returns -1 when the decode fails, which then fails the callers' "> 0.03" checks.
        if (!TestMedia::runFfmpeg({"-i", path, wav}))
            return -1;
        const double amplitude = TestMedia::maxAmplitude(wav);
        // Removed so that a later call does not meet an existing decoded.wav.
        QFile::remove(wav);
        return amplitude;
    }

private slots:
    void initTestCase()
    {
        // Every media file below lives in this directory, so a failed creation ends the whole
        // case.
        QVERIFY(media.isValid());
        // The font a desktop gives (the offscreen platform's own is 12 points),
        // so that the window is laid out and pictured as users see it.
        QApplication::setFont(QFont("Sans Serif", 9));
        // An .mp3 name and an ID3-like start with no audio after it, which is the input that
        // badSourceWarns expects to be refused on Add.
        QFile garbage(mediaFile("not sound.mp3"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("ID3 but no sound at all\n");
        garbage.close();
        // One ffmpeg run with two generated sine inputs and two outputs: -map 0 sends the
        // one-second 660 Hz tone to spoken.mp3 (stereo, 128 kbit/s, 44.1 kHz), and -map 1 sends
        // the eight-second 440 Hz tone to tone.wav, which outlasts the recording it feeds.
        QVERIFY(TestMedia::runFfmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=660:duration=1", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=8", "-map", "0", "-ac", "2", "-ab", "128000", "-ar",
             "44100", mediaFile("spoken.mp3"), "-map", "1", "-ac", "2", "-ar", "44100",
             mediaFile("tone.wav")}));
        // Logged for diagnosis only, since whether a recording holds sound depends on the server.
        qInfo() << "PulseAudio server" << (TestPulse::serverRunning() ? "running" : "not running");
        // A throwaway QAudioRecorder lists the inputs this machine offers.
        qInfo() << "Audio inputs" << QAudioRecorder().audioInputs();
    }

    void init()
    {
        // Each test starts with an empty working folder, which the exact entryList comparisons
        // need.
        Utils::clearTemp();
        // A new fake for each test, so that queued answers and recorded prompts never carry over;
        // it is made before the window, which may prompt.
        prompts = std::make_unique<FakePrompts>();
        openWindow();
    }

    void cleanup()
    {
        // The window goes first, while the prompts it may still call exist.
        window.reset();
        prompts.reset();
    }

    void windowAsShown()
    {
        QCOMPARE(window->windowTitle(), QString("Record VoiceOver"));
        QCOMPARE(window->size(), QSize(600, 200));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QVERIFY(!window->parent());
        // The slider counts tenths of full volume: 10 is full, and elsewhere 3 becomes player
        // volume 30 and 7 becomes 70 in addVOToProject.
        QCOMPARE(window->volumeSlider.value(), 10);
        QCOMPARE(window->previewBox.text(), QString("Preview Scene"));
        QVERIFY(!window->previewBox.isChecked());
        QVERIFY(window->durationLabel.text().isEmpty());
        QVERIFY(window->sourceFile.isEmpty());
        QVERIFY(window->sourceLabel.text().isEmpty());
        QVERIFY(prompts->asked.isEmpty());

        // The inputs in the recorder's order, the first one current.
        const QStringList inputs = window->recorder->audioInputs();
        QVERIFY2(!inputs.isEmpty(), "this machine offers no audio input");
        QStringList shown;
        for (int i = 0; i < window->deviceBox.count(); ++i)
            shown << window->deviceBox.itemText(i);
        // List equality checks the same inputs, in the same order and the same number.
        QCOMPARE(shown, inputs);
        QCOMPARE(window->deviceBox.currentIndex(), 0);
        QCOMPARE(window->deviceBox.maximumWidth(), 200);
        // Full level: the recorder's own default records silence.
        QCOMPARE(window->recorder->volume(), 1.0);

        const QStringList labels{"Recording Device:", "Track: ", "Track Duration: ", "Volume:",
                                 "Options:"};
        for (int row = 0; row < labels.size(); ++row) {
            // qobject_cast gives null when the row's label is not a QLabel, and QVERIFY catches
            // that before the text is read.
            auto* label = qobject_cast<QLabel*>(
                window->formLayout.itemAt(row, QFormLayout::LabelRole)->widget());
            QVERIFY(label);
            QCOMPARE(label->text(), labels.at(row));
        }
        // Buttons and texts are parallel lists, matched by index.
        const QList<QPushButton*> buttons{&window->addButton,    &window->removeButton,
                                          &window->playButton,   &window->recordButton,
                                          &window->browseButton, &window->cancelButton};
        const QStringList texts{"Add", "Remove", "Play", "Record", "Browse...", "Cancel"};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons.at(i)->text(), texts.at(i));
            // The failure message names the button whose icon is missing.
            QVERIFY2(!buttons.at(i)->icon().isNull(), qPrintable(texts.at(i)));
        }

        // Every label whole, and no widget lying on another.
        const QList<QWidget*> widgets = window->findChildren<QWidget*>();
        // Only siblings are compared, since geometry is relative to the parent; each pair is
        // checked from both sides.
        for (QWidget* w : widgets) {
            if (auto* label = qobject_cast<QLabel*>(w))
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            for (QWidget* other : widgets) {
                if (w != other && w->parent() == other->parent())
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(w->objectName() + w->metaObject()->className()
                                        + " over " + other->metaObject()->className()));
            }
        }

        // SCB_BUILD_DIR is a string literal, joined to "/screenshots" at compile time.
        const QString dir = SCB_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        // grab renders the laid-out window; the picture is saved for people to look at, and a
        // failed save fails the test.
        QVERIFY(window->grab().save(dir + "/vo_dialog.png"));
    }

    void recordingCodec_data()
    {
        // The rows expect the plain "audio/mpeg" when it is listed, the layer 3 caps entry over
        // layer 2 when caps strings are listed, and "audio/mpeg" as the fallback when the list is
        // empty.
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QString>("codec");
        // The full GStreamer caps string for MPEG-1 layer 3 audio.
        const QString layer3 = "audio/mpeg, mpegversion=(int)1, layer=(int)3";
        QTest::newRow("the plain name where the platform takes it")
            << QStringList{"audio/x-raw", "audio/mpeg"} << "audio/mpeg";
        QTest::newRow("GStreamer's caps: layer 3, not layer 2")
            << QStringList{"audio/x-raw", "audio/mpeg, mpegversion=(int)1, layer=(int)2", layer3}
            << layer3;
        QTest::newRow("nothing offered") << QStringList{} << "audio/mpeg";
    }

    void recordingCodec()
    {
        QFETCH(QStringList, supported);
        QFETCH(QString, codec);
        // A static call: the choice depends only on the list passed in.
        QCOMPARE(VODialog::recordingCodec(supported), codec);
    }

    void thisRecorderTakesTheCodec()
    {
        // Checks the choice against what this machine's recorder really lists, which the fallback
        // alone would not satisfy.
        const QStringList supported = window->recorder->supportedAudioCodecs();
        QVERIFY(supported.contains(VODialog::recordingCodec(supported)));
    }

    void recordingLocationIsFree_data()
    {
        // Files present at seconds s, s+1, s+2 ("mp3" the recorder's own name,
        // "wav" the name the recording is kept under) and the second expected.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("second");
        QTest::newRow("both names free") << QStringList{} << 0;
        // For example, "0.mp3.wav" present at second s takes s, so s+1 is expected; in the last
        // row s, s+1 and s+2 are each taken one way or the other, giving s+3.
        QTest::newRow("a recording of this second already kept")
            << QStringList{"0.mp3.wav"} << 1;
        QTest::newRow("a conversion of this second") << QStringList{"0.mp3"} << 1;
        QTest::newRow("several seconds taken either way")
            << QStringList{"0.mp3.wav", "1.mp3", "2.mp3.wav"} << 3;
    }

    void recordingLocationIsFree()
    {
        QFETCH(QStringList, present);
        QFETCH(int, second);
        const qint64 s = QDateTime::currentSecsSinceEpoch();
        for (const QString& p : present) {
            // "2.mp3.wav" gives offset "2" and extension "mp3.wav", so the file is
            // element-(s+2).mp3.wav; TEMP_WORK_PATH ends in a separator, since names are appended
            // to it directly.
            QFile f(TEMP_WORK_PATH + "element-" + QString::number(s + p.section('.', 0, 0).toInt())
                    + "." + p.section('.', 1));
            // Opening for writing creates the empty file, which QFile closes when it goes out of
            // scope.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString path = VODialog::newRecordingLocation();
        const qint64 later = QDateTime::currentSecsSinceEpoch();
        QVERIFY(path.startsWith(TEMP_WORK_PATH + "element-"));
        QVERIFY(path.endsWith(".mp3"));
        // Strips the prefix and the four characters of ".mp3", leaving the second as a number.
        const qint64 n = path.mid((TEMP_WORK_PATH + "element-").size()).chopped(4).toLongLong();
        // With nothing present, the name may carry any second between the two clock readings.
        if (present.isEmpty())
            QVERIFY(n >= s && n <= later);
        else
            QCOMPARE(n, s + second);
        // The name chosen is free under both the recorder's name and the name the recording is
        // kept under.
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo::exists(path + ".wav"));
    }

    void recordingIsKeptUnderTheNameTheWindowGives()
    {
        // before and after bracket the start, so the second in the kept name can be checked to lie
        // between them.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        startRecording();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(window->recordButton.text(), QString("Stop"));
        QVERIFY(!window->playButton.isEnabled());
        QVERIFY(!window->browseButton.isEnabled());
        recordFor(200);
        stopRecording();
        QVERIFY(window->playButton.isEnabled());
        QVERIFY(window->browseButton.isEnabled());

        // Wherever the recorder wrote, the recording is now "element-" + the
        // second of the start + ".mp3.wav", and nothing is left behind.
        const QString name = QFileInfo(window->sourceFile).fileName();
        // mid(8) skips "element-", and the section before the first dot is the second.
        const qint64 second = name.mid(8).section('.', 0, 0).toLongLong();
        QCOMPARE(name, "element-" + QString::number(second) + ".mp3.wav");
        QVERIFY(second >= before && second <= after);
        QCOMPARE(QFileInfo(window->sourceFile).path() + "/", TEMP_WORK_PATH);
        QVERIFY(QFileInfo(window->sourceFile).size() > 0);
        // Only this one file remains in the working folder, so no separate ".mp3" is left behind.
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), QStringList{name});
        // probeDuration is in seconds; the 200 ms recorded gives more than 0.1.
        QVERIFY(TestMedia::probeDuration(window->sourceFile) > 0.1);
        QVERIFY(prompts->asked.isEmpty());
        // Browse cancelled: the recording stays the source.
        const QString recorded = window->sourceFile;
        QCOMPARE(window->sourceLabel.text(), name);
        // An empty answer stands for a cancelled file dialog.
        prompts->fileAnswers << QString();
        window->browseButton.pressed();
        QCOMPARE(window->sourceFile, recorded);
        QCOMPARE(window->sourceLabel.text(), name);

        // Play plays that file; Add converts it into a new working file.
        startListening();
        QCOMPARE(window->player.media().request().url(), QUrl::fromLocalFile(window->sourceFile));
        // Pressed again while playing, when the button reads "Pause".
        window->playButton.pressed();
        // value(0) is an empty string when nothing was added, which then fails the checks below.
        const QString added = pressAdd().value(0).toString();
        QVERIFY(added.startsWith("element-") && added.endsWith(".mp3"));
        QVERIFY2(Utils::isBareFileName(added), qPrintable(added));
        // Each entry reads codec|rate|channels: one mp3 stream at 44100 Hz in stereo.
        QCOMPARE(TestMedia::probeAudioStreams(TEMP_WORK_PATH + added), QStringList{"mp3|44100|2"});
        // The converted copy is new; the recording itself stays in the working folder.
        QVERIFY(QFileInfo::exists(window->sourceFile));
        // The progress dialog exists after a conversion; projectVoiceOverIsTheSource shows that it
        // stays null when no conversion runs.
        QCOMPARE(window->progressDialog->windowTitle(), QString("Processing..."));
        QCOMPARE(window->progressDialog->labelText(), QString("Processing VO"));
        // A successful Add hides the window.
        QVERIFY(!window->isVisible());
    }

    void recordingFromTheSoundServerHoldsSound()
    {
        if (!TestPulse::serverRunning()) {
            // With SCB_REQUIRE_SOUND set, a missing server fails the test instead of skipping it.
            if (qEnvironmentVariableIsSet("SCB_REQUIRE_SOUND"))
                QFAIL("no PulseAudio server although the test command should have started one");
            QSKIP("no sound server: a recording would hold silence; scripts/run-tests.sh starts one");
        }
        // The null sink's monitor is the server's only source: what plays on
        // the sink is what the default input hears.
        QProcess tone;
        // The tone starts before the recording, so that sound is already flowing on ci_sink when
        // the recorder begins.
        tone.start("paplay", {"-d", "ci_sink", mediaFile("tone.wav")});
        QVERIFY(tone.waitForStarted());
        // Slider 7 is what Add reports below as 70.
        window->volumeSlider.setValue(7);
        startRecording();
        // Sound reaches the recorder only after a second or more.
        recordFor(1000);
        stopRecording();
        // Killed because the eight-second tone outlasts the recording; waitForFinished reaps it
        // before the QProcess is destroyed.
        tone.kill();
        tone.waitForFinished();

        // The tone is made at 1/8 of full scale; silence would measure 0.
        const double recorded = recordedAmplitude(window->sourceFile);
        // The bound 0.03 lies well under the tone's 0.125 and above the 0 of silence.
        QVERIFY2(recorded > 0.03, qPrintable(QString::number(recorded)));
        const QList<QVariant> added = pressAdd();
        QCOMPARE(added.value(1).toInt(), 70);
        // The converted file must still hold the sound, not only the raw recording.
        const double converted = TestMedia::maxAmplitude(TEMP_WORK_PATH + added.value(0).toString());
        QVERIFY2(converted > 0.03, qPrintable(QString::number(converted)));
    }

    void buttonsFollowPlayerAndRecorder()
    {
        // A one-second file, so that playback ends by itself well within kWait.
        browse("spoken.mp3");
        startListening();
        QCOMPARE(window->playButton.text(), QString("Pause"));
        QCOMPARE(iconImage(window->playButton.icon()), iconImage(QIcon(":/res/16.pause.png")));
        QVERIFY(!window->recordButton.isEnabled());

        // States the window never asks for change nothing.
        emit window->player.stateChanged(QMediaPlayer::PausedState);
        emit window->recorder->stateChanged(QMediaRecorder::PausedState);
        QCOMPARE(window->playButton.text(), QString("Pause"));
        QVERIFY(!window->recordButton.isEnabled());
        QCOMPARE(window->recordButton.text(), QString("Record"));
        QVERIFY(window->playButton.isEnabled());

        // The end of the file gives Record back.
        QTRY_COMPARE_WITH_TIMEOUT(window->player.state(), QMediaPlayer::StoppedState, kWait);
        QVERIFY(!window->isPlaying);
        QCOMPARE(window->playButton.text(), QString("Play"));
        QCOMPARE(iconImage(window->playButton.icon()), iconImage(QIcon(":/res/16.play.png")));
        QVERIFY(window->recordButton.isEnabled());

        // While recording, Play and Browse wait; the recorder's stop gives them back.
        startRecording();
        QVERIFY(!window->playButton.isEnabled());
        QVERIFY(!window->browseButton.isEnabled());
        QVERIFY(window->recordButton.isEnabled());
        stopRecording();
        QVERIFY(window->playButton.isEnabled());
        QVERIFY(window->browseButton.isEnabled());
    }

    void previewFollowsTheRecording_data()
    {
        // said lists the togglePreview arguments expected over the whole recording, start and stop
        // together.
        QTest::addColumn<bool>("tickedAtStart");
        QTest::addColumn<bool>("tickedAtStop");
        QTest::addColumn<QList<bool>>("said");
        QTest::newRow("ticked: the start starts it, the stop stops it")
            << true << true << QList<bool>{true, false};
        QTest::newRow("unticked: nothing") << false << false << QList<bool>{};
        // Ticked at the start, the preview begins with true; unticked before the stop, the stop
        // emits nothing.
        QTest::newRow("unticked during the recording: the stop says nothing")
            << true << false << QList<bool>{true};
    }

    void previewFollowsTheRecording()
    {
        QFETCH(bool, tickedAtStart);
        QFETCH(bool, tickedAtStop);
        QFETCH(QList<bool>, said);
        QSignalSpy toggled(window.get(), &VODialog::togglePreview);
        window->previewBox.setChecked(tickedAtStart);
        startRecording();
        // mid(0, 1) is the part due by the start, e.g. {true} from {true, false}, and {} from {}.
        QCOMPARE(toggles(toggled), said.mid(0, 1));
        window->previewBox.setChecked(tickedAtStop);
        stopRecording();
        QCOMPARE(toggles(toggled), said);
    }

    void closingStops_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("a recording, and the preview it started") << true;
        QTest::newRow("listening") << false;
    }

    void closingStops()
    {
        QFETCH(bool, recording);
        QSignalSpy toggled(window.get(), &VODialog::togglePreview);
        // The box is ticked in both rows, but only a recording starts the preview, so listening
        // expects no toggles.
        window->previewBox.setChecked(true);
        if (recording) {
            startRecording();
        } else {
            browse("spoken.mp3");
            startListening();
        }

        // close returns true only if the window accepted closing.
        QVERIFY(window->close());

        QVERIFY(!window->isRecording);
        QVERIFY(!window->isPlaying);
        QTRY_COMPARE_WITH_TIMEOUT(window->player.state(), QMediaPlayer::StoppedState, kWait);
        // The recorder has reported its stop: the recording is over, not paused.
        QTRY_COMPARE_WITH_TIMEOUT(window->recordButton.text(), QString("Record"), kWait);
        QCOMPARE(toggles(toggled), recording ? (QList<bool>{true, false}) : QList<bool>());
    }

    void recorderErrorPutsTheWindowBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("an input that cannot be opened") << "input";
        QTest::newRow("no working folder to write in") << "folder";
    }

    void recorderErrorPutsTheWindowBack()
    {
        QFETCH(QString, fault);
        QSignalSpy toggled(window.get(), &VODialog::togglePreview);
        QSignalSpy added(window.get(), &VODialog::addVOToProject);
        browse("spoken.mp3");
        window->previewBox.setChecked(true);
        if (fault == "input") {
            // A name the recorder does not offer, selected so that starting the recorder fails.
            window->deviceBox.addItem("alsa:no-such-device");
            window->deviceBox.setCurrentIndex(window->deviceBox.count() - 1);
        } else {
            // With the working folder gone, the recorder has nowhere to write.
            QVERIFY(QDir(TEMP_WORK_PATH).removeRecursively());
        }

        window->recordButton.pressed();

        // Polled because the error arrives after the press; exactly one warning is expected.
        QTRY_COMPARE_WITH_TIMEOUT(prompts->count("warning"), 1, kWait);
        QVERIFY(!window->isRecording);
        QVERIFY(window->browseButton.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(window->recordButton.text(), QString("Record"), kWait);
        QVERIFY(window->playButton.isEnabled());
        // Whatever preview the recording started has been stopped again.
        const QList<bool> said = toggles(toggled);
        // The preview either never started or started and stopped again; the message gives the
        // number of toggles.
        QVERIFY2(said.isEmpty() || said == (QList<bool>{true, false}),
                 qPrintable(QString::number(said.size())));
        // There is no recording to play or add.
        QVERIFY(window->sourceFile.isEmpty());
        window->addButton.pressed();
        QVERIFY(added.isEmpty());
        // Reports that follow the first change nothing more.
        QTest::qWait(300);
        QCOMPARE(prompts->count("warning"), 1);
        QVERIFY(!window->isRecording);

        // The next recording, from a working input, starts and ends as usual.
        Utils::clearTemp();
        window->deviceBox.setCurrentIndex(0);
        // Cleared so that only the second recording's toggles are compared.
        toggled.clear();
        startRecording();
        recordFor(100);
        stopRecording();
        QCOMPARE(toggles(toggled), (QList<bool>{true, false}));
        QVERIFY(QFileInfo(window->sourceFile).size() > 0);
        // Still the single warning from the failed attempt.
        QCOMPARE(prompts->count("warning"), 1);
    }

    void recordingWithoutFileWarns()
    {
        QSignalSpy added(window.get(), &VODialog::addVOToProject);
        startRecording();
        // Something else takes the file away while the recorder writes it.
        const QString written = window->recorder->outputLocation().toLocalFile();
        QVERIFY(QFile::remove(written));
        stopRecording();

        QCOMPARE(prompts->count("warning"), 1);
        // The warning is the first prompt, because nothing else was asked in this test.
        QCOMPARE(prompts->asked.first().title, QString("Record VoiceOver"));
        QVERIFY(prompts->asked.first().text.contains(written));
        QVERIFY(window->sourceFile.isEmpty());
        window->addButton.pressed();
        QVERIFY(added.isEmpty());
        // A failed recording leaves the window open.
        QVERIFY(window->isVisible());
    }

    void addDuringRecordingAddsTheWholeRecording()
    {
        QSignalSpy toggled(window.get(), &VODialog::togglePreview);
        QSignalSpy added(window.get(), &VODialog::addVOToProject);
        window->previewBox.setChecked(true);
        startRecording();
        recordFor(300);

        // Add pressed in the middle of a recording.
        window->addButton.pressed();
        // The recording stops as by Record, preview and all.
        QVERIFY(!window->isRecording);
        QCOMPARE(toggles(toggled), (QList<bool>{true, false}));

        // The emission comes later, once the recorder has finished its file and the conversion
        // ran, hence the wait.
        QVERIFY(added.wait(kWait));
        QCOMPARE(added.size(), 1);
        const QString name = added.first().at(0).toString();
        // The slider is at its default 10, so the volume is 100.
        QCOMPARE(added.first().at(1).toInt(), 100);
        // The conversion read a finished file: a half-written one has no
        // index and converts to nothing.
        QVERIFY(TestMedia::probeDuration(TEMP_WORK_PATH + name) > 0.1);
        // Within 0.2 s of the recording's own length, so the conversion lost no tail.
        QVERIFY(qAbs(TestMedia::probeDuration(TEMP_WORK_PATH + name)
                     - TestMedia::probeDuration(window->sourceFile))
                < 0.2);
        QVERIFY(!window->isVisible());
        QVERIFY(prompts->asked.isEmpty());
    }

    void browsedFileAtTheSliderVolume()
    {
        window->volumeSlider.setValue(3);
        browse("spoken.mp3");
        window->playButton.pressed();
        // Player volume is the slider times 10 on a 0 to 100 scale: 3 gives 30.
        QCOMPARE(window->player.volume(), 30);
        QCOMPARE(window->player.media().request().url(), QUrl::fromLocalFile(mediaFile("spoken.mp3")));
        // The label shows whole seconds followed by " secs"; the one-second spoken.mp3 gives "1
        // secs".
        QTRY_COMPARE_WITH_TIMEOUT(window->durationLabel.text(), QString("1 secs"), kWait);

        const QList<QVariant> added = pressAdd();
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(1).toInt(), 30);
        QCOMPARE(TestMedia::probeAudioStreams(TEMP_WORK_PATH + added.at(0).toString()),
                 QStringList{"mp3|44100|2"});
        // Add leaves the player stopped.
        QCOMPARE(window->player.state(), QMediaPlayer::StoppedState);

        // The first prompt is Browse's file dialog; its text ends with the file filter.
        const FakePrompts::Asked asked = prompts->asked.first();
        QCOMPARE(asked.kind, QString("file"));
        QCOMPARE(asked.title, QString("Choose Music"));
        QVERIFY(asked.text.endsWith("|Music Files (*.mp3)"));
    }

    void badSourceWarns()
    {
        // browse accepts the undecodable file; the refusal comes only on Add.
        browse("not sound.mp3");
        QVERIFY(pressAdd().isEmpty());
        QCOMPARE(prompts->count("warning"), 1);
        // The warning names the path of the refused file.
        QVERIFY(prompts->asked.last().text.contains(mediaFile("not sound.mp3")));
        QCOMPARE(window->sourceLabel.text(), QString("not sound.mp3"));
        QVERIFY(window->isVisible());
    }

    // The "Track: " row and the volume follow the project's voice-over; Add
    // keeps its file unless another source is chosen.
    void projectVoiceOverIsTheSource_data()
    {
        // before and then say whether a file is browsed before or after showProjectVoiceOver; kept
        // says whether Add passes the project's file unchanged.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Add as shown: the project's file, at the volume set") << "" << "" << true;
        QTest::newRow("a file browsed before the project: the project's shown instead")
            << "browse" << "" << true;
        QTest::newRow("a file browsed instead: converted") << "" << "browse" << false;
    }

    void projectVoiceOverIsTheSource()
    {
        QFETCH(QString, before);
        QFETCH(QString, then);
        QFETCH(bool, kept);
        // The fixed second is only a file name; ffmpeg makes it a real mp3 in the working folder.
        const QString voice = TEMP_WORK_PATH + "element-1700000000.mp3";
        QVERIFY(TestMedia::runFfmpeg({"-i", mediaFile("spoken.mp3"), voice}));
        if (before == "browse")
            browse("spoken.mp3");
        // The project's bare name and volume 40, which becomes slider value 4.
        window->showProjectVoiceOver("element-1700000000.mp3", 40);
        QCOMPARE(window->sourceFile, voice);
        QCOMPARE(window->sourceLabel.text(), QString("element-1700000000.mp3"));
        QCOMPARE(window->sourceLabel.toolTip(), voice);
        QCOMPARE(window->volumeSlider.value(), 4);

        if (then == "browse")
            browse("spoken.mp3");
        window->volumeSlider.setValue(7);
        // Listed before Add, so that a kept Add can be shown to write no new file.
        const QStringList files = QDir(TEMP_WORK_PATH).entryList(QDir::Files);
        const QList<QVariant> added = pressAdd();
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(1).toInt(), 70);
        QVERIFY(!window->isVisible());
        if (kept) {
            QCOMPARE(added.at(0).toString(), QString("element-1700000000.mp3"));
            // No progress dialog means no conversion ran.
            QVERIFY(!window->progressDialog);
            QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), files);
        } else {
            // A browsed file is converted under outputName, a new working file.
            QCOMPARE(added.at(0).toString(), window->outputName);
            QVERIFY(window->outputName != "element-1700000000.mp3");
            QVERIFY(QFileInfo(TEMP_WORK_PATH + window->outputName).size() > 0);
        }
    }

    void projectWithoutVoiceOverLeavesNoSource()
    {
        browse("spoken.mp3");
        window->showProjectVoiceOver("element-1700000000.mp3", 40);
        // An empty name with volume 100 clears the source and puts the slider back to 10.
        window->showProjectVoiceOver(QString(), 100);
        QVERIFY(window->sourceFile.isEmpty());
        QVERIFY(window->sourceLabel.text().isEmpty());
        QCOMPARE(window->volumeSlider.value(), 10);
        // Nothing to add: the project stays without a voice-over.
        QVERIFY(pressAdd().isEmpty());
        QVERIFY(window->isVisible());
    }

    // Listening stopped by Remove is the music window's shared behaviour,
    // checked there; here the voice-over's own question and message.
    void remove_data()
    {
        // answer is an int holding a QMessageBox::StandardButton; told is the expected
        // addVOToProject arguments, where Yes gives an empty name and volume 0.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<QVariant>>("told");
        QTest::newRow("No keeps the voice-over") << int(QMessageBox::No) << QList<QVariant>{};
        QTest::newRow("Yes takes it out and closes")
            << int(QMessageBox::Yes) << QList<QVariant>{QString(), 0};
    }

    void remove()
    {
        QFETCH(int, answer);
        QFETCH(QList<QVariant>, told);
        QSignalSpy added(window.get(), &VODialog::addVOToProject);
        browse("spoken.mp3");
        // Queued for the confirmation question that Remove asks inside the press.
        prompts->buttonAnswers << QMessageBox::StandardButton(answer);

        window->removeButton.pressed();

        const FakePrompts::Asked asked = prompts->asked.last();
        QCOMPARE(asked.kind, QString("question"));
        QCOMPARE(asked.title, QString("Confirmation"));
        QCOMPARE(asked.text, QString("Are you sure you want to remove voiceover?"));
        // Compared with the first emission, or with an empty list when nothing was emitted.
        QCOMPARE(added.isEmpty() ? QList<QVariant>() : added.first(), told);
        // After Yes, source and label are empty and the window is hidden; after No, all three stay
        // as they were.
        QCOMPARE(window->sourceFile.isEmpty(), !told.isEmpty());
        QCOMPARE(window->sourceLabel.text().isEmpty(), !told.isEmpty());
        QCOMPARE(window->isVisible(), told.isEmpty());
    }

    // The recording over the preview stops: the canvas shows the slide in
    // edit mode again, without waiting for anything else to repaint it.
    void canvasShowsTheSlideWhenTheRecordingStops()
    {
        // The dialog from init is dropped, so only the toolbar's dialog takes part.
        window.reset();
        // The mode is static, so it is set before the main window is built to start in edit mode.
        ProjectSettings::m_currentMode = MODE_EDIT;
        Scribeo main;
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QString red = mediaFile("red.svg");
        QFile svg(red);
        QVERIFY(svg.open(QIODevice::WriteOnly));
        // A 200x120 solid red SVG covers 24000 pixels at its own size; the bound of 20000 leaves
        // room for scaling and edges.
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='120'>"
                  "<rect width='200' height='120' fill='#ff0000'/></svg>");
        svg.close();
        auto* block = new ImageItem();
        block->loadImage(red);
        main.projectManager.OnAddImage(block);
        // Lets the canvas repaint before the screen is grabbed.
        QCoreApplication::processEvents();
        const int shownInEdit = redPixels(shownCanvas(main));
        QVERIFY(shownInEdit > 20000);

        main.toolbar.voiceButton->click();
        // A QPointer turns null if the dialog is deleted elsewhere, which QVERIFY would catch.
        QPointer<VODialog> vo = main.toolbar.voDialog;
        QVERIFY(vo);
        vo->previewBox.setChecked(true);
        vo->recordButton.pressed();
        QVERIFY(main.toolbar.isPreviewing);
        // The timer is stopped and its timeout called by hand, so the preview takes one step at
        // once and the red slide is no longer shown.
        main.projectManager.previewTimer.stop();
        main.projectManager.OnPreviewTimeout();
        QCoreApplication::processEvents();
        QCOMPARE(redPixels(shownCanvas(main)), 0);
        QTRY_COMPARE_WITH_TIMEOUT(vo->recordButton.text(), QString("Stop"), kWait);

        // Stopping the recording ends the preview; after a single processEvents the canvas must
        // show exactly the red count from edit mode.
        vo->recordButton.pressed();
        QVERIFY(!main.toolbar.isPreviewing);
        QCoreApplication::processEvents();
        QCOMPARE(redPixels(shownCanvas(main)), shownInEdit);
        QTRY_COMPARE_WITH_TIMEOUT(vo->recordButton.text(), QString("Record"), kWait);
        // The toolbar's dialog has no parent, so the test deletes it before main goes out of
        // scope.
        delete vo;
    }

    void toolbarMakesOneWindowAndRecordsOverThePreview()
    {
        window.reset();
        ProjectSettings::m_currentMode = MODE_EDIT;
        Scribeo main;
        ProjectManager& pm = main.projectManager;
        ToolbarPane& tb = main.toolbar;
        // The toolbar relays the dialog's addVOToProject; this spy counts the relays.
        QSignalSpy relayed(&tb, &ToolbarPane::addVOToProject);

        tb.voiceButton->click();
        QPointer<VODialog> vo = tb.voDialog;
        QVERIFY(vo && vo->isVisible());
        QVERIFY(!vo->parent());
        QCOMPARE(voiceOverWindows(), 1);

        // "Preview Scene": the recording starts the project's preview.
        vo->previewBox.setChecked(true);
        vo->recordButton.pressed();
        QVERIFY(tb.isPreviewing);
        // The mode enum is compared as int.
        QCOMPARE(int(ProjectSettings::m_currentMode), int(MODE_PREVIEW));
        QCOMPARE(tb.previewButton->text(), QString("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(vo->recordButton.text(), QString("Stop"), kWait);
        vo->recordButton.pressed();
        QVERIFY(!tb.isPreviewing);
        QCOMPARE(int(ProjectSettings::m_currentMode), int(MODE_EDIT));
        // Stopping the preview also stops the project's preview timer.
        QVERIFY(!pm.previewTimer.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(vo->recordButton.text(), QString("Record"), kWait);

        vo->volumeSlider.setValue(6);
        prompts->fileAnswers << mediaFile("spoken.mp3");
        vo->browseButton.pressed();
        // Add here emits before the press returns, so the relay is counted at once.
        vo->addButton.pressed();
        QCOMPARE(relayed.size(), 1);
        QVERIFY(!pm.voiceOverFile.isEmpty());
        // The project takes the dialog's output name and the slider's 6 times 10.
        QCOMPARE(pm.voiceOverFile, vo->outputName);
        QCOMPARE(pm.voiceOverVolume, 60);

        // Shown again as it was left; the relay still reaches the project once.
        tb.voiceButton->click();
        // The second click shows the same object again instead of making a new one.
        QVERIFY(tb.voDialog == vo);
        QCOMPARE(voiceOverWindows(), 1);
        QCOMPARE(vo->volumeSlider.value(), 6);
        QVERIFY(vo->previewBox.isChecked());
        // Yes to the removal question sends an empty name and volume 0 through the same relay, its
        // second emission.
        prompts->buttonAnswers << QMessageBox::Yes;
        vo->removeButton.pressed();
        QCOMPARE(relayed.size(), 2);
        QVERIFY(pm.voiceOverFile.isEmpty());
        QCOMPARE(pm.voiceOverVolume, 0);
        delete vo;
    }
};

QTEST_MAIN(TestVODialog)
#include "tst_vodialog.moc"
