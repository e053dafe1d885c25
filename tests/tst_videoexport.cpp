/*
 * Follows imported clips from the "Import Video" window onto slides, into the canvas preview,
 * through saving and reopening a project, and into the exported film, which is decoded with ffmpeg
 * and ffprobe. The pane, slides container and ProjectManager are shared by every test:
 * initTestCase shows the pane and wires both into the manager, init starts a new project on a 320
 * x 240 canvas in edit mode, and cleanup stops any preview and drains the thread pool. Slide
 * length is the sum of an item's before, drawing and fading times, a clip's videoduration and its
 * after time. Export tests answer the save dialog and one question with No, then wait for
 * previewFinished or call OnPreviewTimeout until the preview timer stops.
 */
#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "utils.h"
#include "videodialog.h"
#include "videoitem.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

// Clips on the canvas and in the exported film: their frames, their sound,
// and the two together.
class TestVideoExport : public QObject
{
    Q_OBJECT

    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;
    // Holds the generated clips, the saved project and the exported films.
    QTemporaryDir dir;

    // A clip imported through the "Import Video" window onto the active slide.
    VideoItem* importClip(const QString& path, bool sketch)
    {
        // The prompts live only in this call: Browse takes the queued path before the window
        // closes.
        FakePrompts prompts;
        prompts.fileAnswers << path;
        VideoDialog dialog;
        VideoItem* item = nullptr;
        // The manager adds the item to the active slide as it is handed over; item stays null if
        // the import hands nothing over.
        connect(&dialog, &VideoDialog::addVideoToProject, &pm, [this, &item](VideoItem* clip) {
            item = clip;
            pm.OnAddVideo(clip);
        });
        dialog.browseButton.click();
        dialog.sketchCheck.setChecked(sketch);
        // The click returns after the import, so item is already set when it is returned.
        dialog.addButton.click();
        return item;
    }

    static void setTimes(BaseItem* item, int before, int drawing, int fading, int after)
    {
        // All four times are in milliseconds.
        item->timebefore = before;
        item->drawingtime = drawing;
        item->fadingtime = fading;
        item->timeafter = after;
    }

    QColor canvasCentre()
    {
        // Grabbing renders the pane now; the colour is read at the centre of the canvas rectangle.
        const QImage shown = pane.grab().toImage();
        return shown.pixelColor(pane.canvasRect().center());
    }

    // Loose thresholds, since encoding shifts colours a little.
    static bool isGreen(const QColor& c) { return c.green() > 180 && c.red() < 90 && c.blue() < 90; }
    static bool isBlack(const QColor& c) { return c.lightness() < 50; }

    // The picture at the centre of each frame of a film, in frame order.
    static QList<QColor> filmCentres(const QString& film)
    {
        QProcess p;
        // Decodes only the video, scaled to 32 x 24 raw RGB frames written to standard output.
        p.start(Utils::ffmpegPath(), {"-v", "error", "-i", film, "-an", "-vf", "scale=32:24",
                                      "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        p.closeWriteChannel();
        // -1 waits with no timeout.
        p.waitForFinished(-1);
        const QByteArray bytes = p.readAllStandardOutput();
        QList<QColor> centres;
        // 32 * 24 * 3 = 2304 bytes per frame; a trailing partial frame is dropped by the loop
        // condition.
        const int frameBytes = 32 * 24 * 3;
        for (int at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
            const auto* px = reinterpret_cast<const uchar*>(bytes.constData()) + at
                             + (12 * 32 + 16) * 3;
            centres << QColor(px[0], px[1], px[2]);
        }
        return centres;
    }

    // How long a stream of a film lasts, in seconds; -1 when ffprobe cannot say.
    static double streamDuration(const QString& film, const QString& stream)
    {
        // With these options ffprobe prints only the duration number.
        const QStringList lines = TestMedia::ffprobeLines(
            {"-select_streams", stream, "-show_entries", "stream=duration", "-of",
             "default=noprint_wrappers=1:nokey=1", film});
        bool ok = false;
        // Empty output leaves ok false, so the result is -1, as for text that is not a number.
        const double seconds = lines.isEmpty() ? 0 : lines.first().toDouble(&ok);
        return ok ? seconds : -1;
    }

    // Where a stream of a film starts, in milliseconds.
private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        pane.resize(700, 540);
        pane.show();
        // Waiting for exposure makes grab() return rendered pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pm.projectPane = &pane;
        pm.slidesContainer = &container;
    }

    void init()
    {
        ProjectSettings::m_currentMode = MODE_EDIT;
        pm.initNewProject();
        ProjectSettings::nCanvasWidth = 320;
        ProjectSettings::nCanvasHeight = 240;
    }

    void cleanup()
    {
        // Stops a preview that a failed test may have left running.
        pm.OnPreviewProject(false);
        ProjectSettings::m_currentMode = MODE_EDIT;
        QThreadPool::globalInstance()->waitForDone();
    }

    void clipStepOnTheCanvas()
    {
        const QString clip = dir.filePath("canvas clip.mp4");
        QVERIFY(TestMedia::makeMarkedClip(clip, 1, 0.48, 1000));
        Slide* slide = pm.addNewSlide();
        VideoItem* item = importClip(clip, false);
        QVERIFY(item);
        // The clip plays from 100 + 0 + 500 = 600 ms for its 1000 ms, to 1600 ms, then holds 500
        // ms more.
        setTimes(item, 100, 0, 500, 500);
        slide->updateTimings();
        ProjectSettings::m_currentMode = MODE_PREVIEW;

        // Before its drawing and fading time are over a plain clip shows nothing.
        pane.renderPreview(600);
        QCOMPARE(canvasCentre(), QColor(Qt::white));
        QVERIFY(!item->soundStarted);
        // Then its frames, from the first, and its sound starts once.
        pane.renderPreview(640);
        QVERIFY2(isBlack(canvasCentre()), qPrintable(canvasCentre().name()));
        QVERIFY(item->soundStarted);
        // 440 ms into the clip it is still black; 480 ms in, at 1080, it has turned green.
        pane.renderPreview(1040);
        QVERIFY(isBlack(canvasCentre()));
        pane.renderPreview(1080);
        QVERIFY2(isGreen(canvasCentre()), qPrintable(canvasCentre().name()));
        // At the end of its window and after it the last frame stays.
        pane.renderPreview(1600);
        QVERIFY(isGreen(canvasCentre()));
        pane.renderPreview(2100);
        QVERIFY(isGreen(canvasCentre()));
        QVERIFY(item->soundStarted);

        pane.stopPreview();
        // Stopping the preview clears soundStarted and stops the clip's player.
        QVERIFY(!item->soundStarted);
        QCOMPARE(item->soundThread.player.state(), QMediaPlayer::StoppedState);
    }

    void clipSoundStartsAgainInTheNextPlayback()
    {
        // A clip on the first of two slides.
        const QString clip = dir.filePath("short clip.mp4");
        QVERIFY(TestMedia::makeMarkedClip(clip, 0.4, 0.2, 1000));
        pm.addNewSlide();
        VideoItem* item = importClip(clip, false);
        QVERIFY(item);
        setTimes(item, 0, 0, 40, 40);
        auto* picture = new ImageItem();
        setTimes(picture, 0, 1000, 0, 0);
        // The second slide gives the preview somewhere to move on to once the first slide ends.
        pm.addNewSlide()->addItem(picture);

        // Two full playbacks check that soundStarted is cleared and set again each time.
        for (int playback = 0; playback < 2; ++playback) {
            ProjectSettings::m_currentMode = MODE_PREVIEW;
            pm.OnPreviewProject(true);
            pm.OnPreviewTimeout();
            pm.OnPreviewTimeout();
            QVERIFY(item->soundStarted);
            // Leaving the slide ends the clip's sound.
            while (pane.currentSlide == pm.slides.first())
                pm.OnPreviewTimeout();
            QVERIFY(!item->soundStarted);
            pm.OnPreviewProject(false);
            ProjectSettings::m_currentMode = MODE_EDIT;
        }
    }

    void projectRoundTrip()
    {
        // A sketch clip with sound and a plain clip without, saved and opened again.
        const QString withSound = dir.filePath("round trip.mp4");
        const QString silent = dir.filePath("round trip silent.mp4");
        QVERIFY(TestMedia::makeMarkedClip(withSound, 0.4, 0.2, 1000));
        // A last argument of 0 gives a clip with no sound, as the audioTrackFile checks below
        // show.
        QVERIFY(TestMedia::makeMarkedClip(silent, 0.4, 0.2, 0));
        ProjectSettings::nCanvasWidth = 640;
        ProjectSettings::nCanvasHeight = 480;
        pm.addNewSlide();
        VideoItem* sketch = importClip(withSound, true);
        VideoItem* plain = importClip(silent, false);
        QVERIFY(sketch && plain);
        QVERIFY(!sketch->audioTrackFile.isEmpty());
        QVERIFY(plain->audioTrackFile.isEmpty());
        FakePrompts prompts;
        const QString project = dir.filePath("clips.scb3");
        prompts.fileAnswers << project;
        pm.OnSaveProject();
        // The save reports its element count through a prompt recorded in prompts.asked.
        QCOMPARE(prompts.asked.last().text, QString("File saved with 3 elements."));

        // Frames are extracted again, at the size of the project being opened.
        ProjectSettings::nCanvasWidth = 1280;
        ProjectSettings::nCanvasHeight = 720;
        QVERIFY(pm.openProjectFile(project));
        QCOMPARE(ProjectSettings::nCanvasWidth, 640);
        const QList<BaseItem*> items = pm.slides.first()->itemList;
        QCOMPARE(items.size(), 2);
        QList<bool> sounds;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(items[i]->itemType, ITEM_VIDEO);
            auto* clip = static_cast<VideoItem*>(items[i]);
            // Items keep their order: the sketch clip first, the plain one second.
            QCOMPARE(clip->issketchvideo, i == 0);
            QCOMPARE(clip->paths.isEmpty(), i != 0);
            QVERIFY(qAbs(clip->videoduration - 400) < 50);
            QVERIFY(clip->frameFiles.size() >= 10);
            QCOMPARE(QImage(clip->frameFiles.first().absoluteFilePath()).size(), QSize(640, 480));
            QCOMPARE(QSize(clip->width, clip->height), QSize(640, 480));
            sounds << !clip->audioTrackFile.isEmpty();
        }
        QCOMPARE(sounds, QList<bool>({true, false}));
    }

    void clipSoundStartsWithItsPicture()
    {
        ProjectSettings::nCanvasWidth = 160;
        ProjectSettings::nCanvasHeight = 120;
        // Slides of 2010, 2740 and 2670 ms: none a whole number of frames, so
        // the clips start between two frames of the film.
        const QString sketchClip = dir.filePath("sketch clip.mp4");
        const QString plainClip = dir.filePath("plain clip.mp4");
        QVERIFY(TestMedia::makeMarkedClip(sketchClip, 1, 0.48, 1000));
        QVERIFY(TestMedia::makeMarkedClip(plainClip, 1, 0.48, 2500));
        auto* opening = new ImageItem();
        // 0 + 1010 + 500 + 500 = 2010 ms for the opening slide.
        setTimes(opening, 0, 1010, 500, 500);
        pm.addNewSlide()->addItem(opening);
        pm.addNewSlide();
        VideoItem* sketch = importClip(sketchClip, true);
        QVERIFY(sketch && !sketch->paths.isEmpty());
        setTimes(sketch, 90, 1010, 310, 330);
        pm.addNewSlide();
        VideoItem* plain = importClip(plainClip, false);
        QVERIFY(plain && plain->paths.isEmpty());
        setTimes(plain, 170, 0, 500, 1000);
        // With 1000 ms of clip the slides last 90 + 1010 + 310 + 1000 + 330 = 2740 and 170 + 0 +
        // 500 + 1000 + 1000 = 2670 ms.
        sketch->videoduration = plain->videoduration = 1000;
        // Music that sounds from 1000 to 1500 ms: with clips present it goes
        // through their mix, and must start there as early as without them.
        QVERIFY(TestMedia::runFfmpeg(
            {"-f", "lavfi", "-i",
             "aevalsrc='if(between(t,1,1.5),0.125*sin(2*PI*660*t),0)':s=44100:d=2", "-ac", "2",
             "-ab", "128000", "-ar", "44100", TEMP_WORK_PATH + "music.mp3"}));
        // The music file is named bare, relative to TEMP_WORK_PATH, where it was written.
        pm.OnAddMusic("music.mp3", 100, false);

        FakePrompts prompts;
        const QString film = dir.filePath("clips #1.mp4");
        prompts.fileAnswers << film;
        prompts.buttonAnswers << QMessageBox::No;
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        pm.OnExportProject();
        // Up to 60 s for the whole export to report previewFinished.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        // Drops the pane's connections to the manager so a later test's connect does not add a
        // second one.
        pane.disconnect(&pm);
        QCOMPARE(prompts.count("question"), 1);
        QCOMPARE(QList<int>({pm.slides[0]->duration, pm.slides[1]->duration,
                             pm.slides[2]->duration}),
                 QList<int>({2010, 2740, 2670}));

        // Where each clip turns green in the picture...
        const double videoStart = TestMedia::streamStartMs(film, "v:0");
        const QList<QColor> centres = filmCentres(film);
        // 2010 + 2740 + 2670 = 7420 ms, cut to 7 s: 7 * 25 frames of 40 ms each.
        QCOMPARE(centres.size(), 7 * 25);
        QList<double> pictureOnsets;
        for (int n = 1; n < centres.size(); ++n) {
            // A frame that is green after one that was not marks an onset, at the stream start
            // plus 40 ms per frame.
            if (isGreen(centres[n]) && !isGreen(centres[n - 1]))
                pictureOnsets << videoStart + n * 40.0;
        }
        // ...and where its tone starts in the sound.
        const double soundStart = TestMedia::streamStartMs(film, "a:0");
        QList<double> soundOnsets;
        for (double at : TestMedia::soundOnsets(TestMedia::decodeSound(film)))
            soundOnsets << soundStart + at;

        QCOMPARE(pictureOnsets.size(), 2);
        // Three tones: the music, then one per clip.
        QCOMPARE(soundOnsets.size(), 3);
        const double music = soundOnsets.takeFirst();
        QVERIFY2(qAbs(music - 1000) <= 40, qPrintable(QString("music at %1 ms").arg(music)));
        // The sketch clip plays from 2010 + 90 + 1010 + 310 ms, the plain one
        // from 2010 + 2740 + 170 + 500 ms; both turn green 480 ms in.
        const QList<double> due{3410 + 480, 5420 + 480};
        for (int i = 0; i < 2; ++i) {
            const QString where = QString("clip %1: picture at %2 ms, sound at %3 ms")
                                      .arg(i + 1)
                                      .arg(pictureOnsets[i])
                                      .arg(soundOnsets[i]);
            // 40 ms is one frame of the film.
            QVERIFY2(qAbs(soundOnsets[i] - pictureOnsets[i]) <= 40, qPrintable(where));
            QVERIFY2(qAbs(soundOnsets[i] - due[i]) <= 40, qPrintable(where));
        }
    }

    // A picture of 2000 ms, then 2500 ms of a clip whose sound plays from
    // 2980 to 3500 ms, or of a second picture: a film cut at 4 s, whatever
    // sounds lie under it, holds sound to its last frame.
    void soundTrackSpansTheFilm_data()
    {
        QTest::addColumn<double>("music");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<double>("voiceOver");
        QTest::addColumn<bool>("clipSound");
        // music and voiceOver are passed to makeTone for each sound; a zero value leaves that
        // sound out.
        QTest::newRow("short music not looped") << 1.0 << false << 0.0 << false;
        QTest::newRow("short music looped") << 1.5 << true << 0.0 << false;
        QTest::newRow("voice-over alone") << 0.0 << false << 1.0 << false;
        QTest::newRow("voice-over and a clip") << 0.0 << false << 1.0 << true;
        QTest::newRow("music, voice-over and a clip") << 1.0 << false << 0.5 << true;
        QTest::newRow("a clip alone") << 0.0 << false << 0.0 << true;
    }

    void soundTrackSpansTheFilm()
    {
        QFETCH(double, music);
        QFETCH(bool, loop);
        QFETCH(double, voiceOver);
        QFETCH(bool, clipSound);
        ProjectSettings::nCanvasWidth = 160;
        ProjectSettings::nCanvasHeight = 120;
        auto* opening = new ImageItem();
        setTimes(opening, 0, 1000, 500, 500);
        Slide* slide = pm.addNewSlide();
        slide->addItem(opening);
        if (clipSound) {
            const QString clip = dir.filePath("spanned clip.mp4");
            // Rows reuse the clip made by an earlier row.
            QVERIFY(QFileInfo::exists(clip) || TestMedia::makeMarkedClip(clip, 1, 0.48, 880));
            VideoItem* item = importClip(clip, false);
            QVERIFY(item && !item->audioTrackFile.isEmpty());
            setTimes(item, 0, 0, 500, 1000);
            // 0 + 0 + 500 + 1000 + 1000 = 2500 ms, the same as the second picture's 0 + 1500 + 500
            // + 500.
            item->videoduration = 1000;
        } else {
            auto* second = new ImageItem();
            setTimes(second, 0, 1500, 500, 500);
            slide->addItem(second);
        }
        if (music > 0) {
            QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", music, 330));
            pm.OnAddMusic("music.mp3", 100, loop);
        }
        if (voiceOver > 0) {
            QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "voice.mp3", voiceOver, 550));
            pm.OnAddVO("voice.mp3", 100);
        }

        FakePrompts prompts;
        const QString film = dir.filePath("spanned.mp4");
        prompts.fileAnswers << film;
        prompts.buttonAnswers << QMessageBox::No;
        connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
        pm.OnExportProject();
        // Runs the export without real time by calling the timer's slot until the timer stops.
        while (pm.previewTimer.isActive())
            pm.OnPreviewTimeout();
        pane.disconnect(&pm);
        QCOMPARE(prompts.count("question"), 1);

        // 4500 ms of project, cut to whole seconds.
        const double video = streamDuration(film, "v:0");
        const double sound = streamDuration(film, "a:0");
        const QString durations = QString("video %1 s, sound %2 s").arg(video).arg(sound);
        // The 4500 ms of project come out as 4 s of video, and the sound must last as long within
        // one 40 ms frame.
        QVERIFY2(qAbs(video - 4.0) <= 0.04, qPrintable(durations));
        QVERIFY2(qAbs(sound - video) <= 0.04, qPrintable(durations));
    }
};

QTEST_MAIN(TestVideoExport)
#include "tst_videoexport.moc"
