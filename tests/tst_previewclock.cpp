/*
 * Tests the clock that drives slide playback: in preview a repeating 40 ms timer steps the slide
 * time and reports each step through previewTimeout, and in export each 40 ms of project time
 * becomes one 640×480 frame handed to the canvas's encoder. One canvas, slide container and
 * project manager serve every test; initTestCase wires them together, init resets the mode, the
 * encoder and the project, and cleanup stops playback and waits for the sound threads. Most tests
 * tick by hand through OnPreviewTimeout so the frame counts are exact; a few let the timer or the
 * event loop run. CountingEncoder records what the canvas encodes, and frameTimes and
 * projectFrameTimes give the times the tests expect. The static trackStart is checked for where
 * music and voice-over start when playback begins mid-project.
 */
#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "slidescontainer.h"
#include "utils.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Stands in for the MP4 encoder: counts the frames handed to it and keeps
// the canvas time and the size and format of each. Writes nothing.
class CountingEncoder : public QVideoEncoder
{
public:
    // Keeps the canvas so each frame records the canvas time at the moment it is encoded; the
    // canvas must outlive the encoder.
    explicit CountingEncoder(const ProjectPane* canvas)
        : canvas(canvas)
    {
    }

    int encodeImage(const QImage& image) override
    {
        // The canvas time is a double; the int cast lets whole-millisecond times be compared with
        // int lists.
        times << int(canvas->currentTime);
        sizes << image.size();
        formats << image.format();
        return 0;
    }

    bool close() override { return true; }

    // Each encodeImage call appends to all three lists, so the length of any one of them is the
    // frame count.
    int frames() const { return times.size(); }

    const ProjectPane* canvas;
    QList<int> times;
    QList<QSize> sizes;
    QList<QImage::Format> formats;
};

// 0, 40, ... up to the last multiple of 40 below duration.
QList<int> frameTimes(int duration)
{
    // Time 0 is always the first entry, even for a duration of 40 or less. Example:
    // frameTimes(4000) gives 0, 40, ..., 3960, which is 100 entries.
    QList<int> times{0};
    for (int t = 40; t < duration; t += 40)
        times << t;
    return times;
}

// The canvas time of every frame of a film of slides lasting the given
// times: frame n shows project time n x 40 ms, within the slide it falls in.
QList<int> projectFrameTimes(const QList<int>& durations)
{
    int total = 0;
    for (int duration : durations)
        total += duration;
    QList<int> times;
    // Example: durations {1010, 1030} total 2040, and t runs over 0 to 2000, giving 51 frames. At
    // t = 1040 the inner loop moves on to the second slide with start 1010, so 30 is recorded.
    for (int t = 0; t < total; t += 40) {
        int start = 0;
        int slide = 0;
        // A zero-length slide is passed over, because t >= start + 0 always holds. Since t <
        // total, slide never runs past the last index.
        while (t >= start + durations[slide])
            start += durations[slide++];
        times << t - start;
    }
    return times;
}

} // namespace

class TestPreviewClock : public QObject
{
    Q_OBJECT

private:
    // These are shared by every test and never rebuilt, so init has to put them back in a known
    // state.
    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;

    // A new slide, the active one, holding one item per entry; each item
    // draws for the given time and then fades for 500 ms and waits 500 ms.
    Slide* addSlide(const QList<int>& drawingTimes)
    {
        Slide* slide = pm.addNewSlide();
        for (int drawingTime : drawingTimes)
            slide->addItem(makeItem(drawingTime, 500, 500));
        return slide;
    }

    // timebefore is zeroed so that an item's length is exactly drawing + fading + after.
    static BaseItem* makeItem(int drawingTime, int fadingTime, int timeAfter)
    {
        auto* item = new ImageItem();
        item->timebefore = 0;
        item->drawingtime = drawingTime;
        item->fadingtime = fadingTime;
        item->timeafter = timeAfter;
        return item;
    }

    // Makes the project a list of slides lasting the given times.
    void buildProject(const QList<int>& durations)
    {
        // The tests count slides only from those they add, e.g. two addSlide calls report "Slide 1
        // of 2", and thirty give a last index of 29.
        pm.initNewProject();
        for (int duration : durations)
            pm.addNewSlide()->addItem(makeItem(duration, 0, 0));
    }

    // Ticks by hand until the playback ends; false when it never does.
    bool tickToEnd()
    {
        // Calls the tick handler directly, with no event loop. The 10000 bound (400 s of slide
        // time at 40 ms a tick) turns a playback that never stops into a failure instead of a
        // hang.
        for (int i = 0; i < 10000 && pm.previewTimer.isActive(); ++i)
            pm.OnPreviewTimeout();
        return !pm.previewTimer.isActive();
    }

    // Each previewTimeout emission carries the slide time first, so this gives the reported times
    // in order.
    static QList<int> times(const QSignalSpy& spy)
    {
        QList<int> result;
        for (const QList<QVariant>& args : spy)
            result << args.at(0).toInt();
        return result;
    }

    // init deletes this encoder before the next test.
    CountingEncoder* attachEncoder()
    {
        // The canvas owns its encoder.
        auto* encoder = new CountingEncoder(&pane);
        pane.videoEncoder = encoder;
        return encoder;
    }

    void startExport()
    {
        // The mode must be set before the start call, which reads it to pick export over preview.
        ProjectSettings::m_currentMode = MODE_EXPORT;
        pm.OnPreviewProject(true);
    }

private slots:
    void initTestCase()
    {
        pm.projectPane = &pane;
        pm.slidesContainer = &container;
        // The toolbar's answer to the end of playback.
        connect(&pm, &ProjectManager::previewFinished, &pm, [this]() {
            ProjectSettings::m_currentMode = MODE_EDIT;
            pm.OnPreviewProject(false);
        });
        // 700×540 leaves room for the 640×480 canvas; one export test also shrinks the widget
        // below it.
        pane.resize(700, 540);
        pane.show();
        // Painting needs an exposed window, so the tests start only once it is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
    }

    void init()
    {
        ProjectSettings::m_currentMode = MODE_EDIT;
        // Frees the previous test's encoder; null means preview and export paint with no encoder
        // unless a test attaches one.
        delete pane.videoEncoder;
        pane.videoEncoder = nullptr;
        // A test may have resized or hidden the canvas.
        pane.resize(700, 540);
        pane.show();
        buildProject({});
    }

    void cleanup()
    {
        // Stops whatever a test left running and waits for the sound threads to end, so the next
        // test does not start them while they still run.
        pm.OnPreviewProject(false);
        pm.musicPlayer.wait();
        pm.voiceOverPlayer.wait();
        ProjectSettings::m_currentMode = MODE_EDIT;
    }

    void oneSlidePlaysEveryFrameAndEndsOnce()
    {
        addSlide({3000});
        QSignalSpy ticks(&pm, &ProjectManager::previewTimeout);
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        QList<double> canvasTimes;
        QObject listener;
        connect(&pm, &ProjectManager::previewTimeout, &listener,
                [&]() { canvasTimes << pane.currentTime; });

        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        QCOMPARE(pm.currentSlideDuration, 4000);
        QVERIFY(tickToEnd());

        // frameTimes(4000) starts at 0, but frame 0 is shown on start, not by a tick. The 99 ticks
        // report 40 to 3960, and the tick after that ends playback.
        QList<int> expected = frameTimes(4000);
        expected.removeFirst();
        QCOMPARE(times(ticks), expected);
        for (const QList<QVariant>& args : qAsConst(ticks))
            QCOMPARE(args.at(1).toInt(), 4000);
        QCOMPARE(canvasTimes.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(canvasTimes[i], double(expected[i]));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
        // After playback ends the canvas is back at time 0.
        QCOMPARE(pane.currentTime, 0.0);
    }

    void previewKeepsToTheWallClock()
    {
        addSlide({3000});
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        // One tick, one frame of 40 ms, every 40 ms of real time.
        QCOMPARE(pm.previewTimer.interval(), 40);
        // A precise timer keeps each 40 ms tick to the millisecond; Qt's coarse timers may be off
        // by up to 5%.
        QCOMPARE(pm.previewTimer.timerType(), Qt::PreciseTimer);
        QVERIFY(!pm.previewTimer.isSingleShot());
    }

    void previewRunsOnItsTimer()
    {
        // With {200, 120} the first slide ticks at 40, 80, 120 and 160, the second starts at 0 and
        // goes on at 40 and 80, and reaching 120 ends playback: 7 ticks in all.
        buildProject({200, 120});
        QSignalSpy ticks(&pm, &ProjectManager::previewTimeout);
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        // Runs on the real timer through the event loop; 20 s bounds a hang.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(times(ticks), (QList<int>{40, 80, 120, 160, 0, 40, 80}));
        QVERIFY(!pm.previewTimer.isActive());
    }

    void twoSlidesSwitchAtTheEndOfTheFirst()
    {
        Slide* first = addSlide({3000});
        Slide* second = addSlide({3000});
        QSignalSpy ticks(&pm, &ProjectManager::previewTimeout);
        QSignalSpy slideInfo(&pm, &ProjectManager::updateSlideInfo);

        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        QCOMPARE(slideInfo.last().at(0).toString(), QString("Slide 1 of 2"));
        QCOMPARE(pane.currentSlide, first);
        // 99 ticks reach 3960 ms, the last frame of the 4000 ms first slide.
        for (int i = 0; i < 99; ++i)
            pm.OnPreviewTimeout();
        QCOMPARE(ticks.last().at(0).toInt(), 3960);
        QCOMPARE(pane.currentSlide, first);

        // The 100th tick moves to the second slide, reported as time 0 of its 4000 ms.
        pm.OnPreviewTimeout();
        QCOMPARE(ticks.last().at(0).toInt(), 0);
        QCOMPARE(ticks.last().at(1).toInt(), 4000);
        QCOMPARE(slideInfo.last().at(0).toString(), QString("Slide 2 of 2"));
        QCOMPARE(pm.previewSlideIndex, 1);
        QCOMPARE(pane.currentSlide, second);
        QCOMPARE(pm.getActiveSlide(), second);
        // The slide shown becomes the active one, and the first loses its selection.
        QVERIFY(!first->selected);

        QVERIFY(tickToEnd());
        // 99 in the first slide, the switch at 0, then 99 more from 40 to 3960; the tick that ends
        // playback reports nothing.
        QCOMPARE(ticks.count(), 99 + 100);
    }

    void playFromItemStartsAtItsProjectTime_data()
    {
        QTest::addColumn<int>("activeSlide");
        QTest::newRow("item on the active slide") << 1;
        // Row 0 makes the first slide active, so playing must move to the item's slide by itself.
        QTest::newRow("another slide chosen since the timeline opened") << 0;
    }

    void playFromItemStartsAtItsProjectTime()
    {
        QFETCH(int, activeSlide);
        // Longer than the project time played from: the tracks have not ended.
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 8.0, 440));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "voice.mp3", 8.0, 660));
        pm.OnAddMusic("music.mp3", 70, true);
        pm.OnAddVO("voice.mp3", 60);
        addSlide({1500});                       // 2500 ms
        Slide* slide = addSlide({3000, 3000});  // items at 0 and 4000 ms
        BaseItem* item = slide->itemList.at(1);
        // Selecting a slide makes it the one the timeline opened on, which need not be the item's.
        pm.slides.at(activeSlide)->setSelected(true);
        QSignalSpy ticks(&pm, &ProjectManager::previewTimeout);
        QSignalSpy musicStarted(&pm.musicPlayer, &QThread::started);
        QSignalSpy voiceStarted(&pm.voiceOverPlayer, &QThread::started);

        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProjectFromItem(item);
        QCOMPARE(pm.previewSlideIndex, 1);
        QCOMPARE(pane.currentSlide, slide);
        QCOMPARE(pm.getActiveSlide(), slide);
        pm.OnPreviewTimeout();
        // The second item starts 4000 ms into its slide, so the first tick reports 4040 of the
        // 8000 ms the two items last.
        QCOMPARE(ticks.first().at(0).toInt(), 4040);
        QCOMPARE(ticks.first().at(1).toInt(), 8000);

        // The sound runs along the whole project: 2500 ms of the first slide
        // and 4000 ms into the second.
        QVERIFY(pm.musicPlayer.wait(10000));
        QVERIFY(pm.voiceOverPlayer.wait(10000));
        QCOMPARE(musicStarted.count(), 1);
        QCOMPARE(voiceStarted.count(), 1);
        // 2500 ms of the first slide plus 4000 into the second gives 6500, inside the 8 s tones,
        // so neither track has ended.
        QCOMPARE(pm.musicPlayer.startPosition, 6500);
        QCOMPARE(pm.voiceOverPlayer.startPosition, 6500);
        QCOMPARE(pm.musicPlayer.volume, 70);
        QCOMPARE(pm.voiceOverPlayer.volume, 60);
        QVERIFY(pm.musicPlayer.loop);
        QVERIFY(!pm.voiceOverPlayer.loop);
        QTRY_COMPARE_WITH_TIMEOUT(pm.musicPlayer.player.media().request().url(),
                                  QUrl::fromLocalFile(TEMP_WORK_PATH + "music.mp3"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pm.voiceOverPlayer.player.media().request().url(),
                                  QUrl::fromLocalFile(TEMP_WORK_PATH + "voice.mp3"), 10000);

        // Stop, then a full preview: the first slide and the sound from 0.
        pm.OnPreviewProject(false);
        QCOMPARE(pm.musicPlayer.player.state(), QMediaPlayer::StoppedState);
        QCOMPARE(pm.voiceOverPlayer.player.state(), QMediaPlayer::StoppedState);
        QVERIFY(!pm.previewTimer.isActive());
        QCOMPARE(pane.currentTime, 0.0);
        ticks.clear();
        pm.OnPreviewProject(true);
        // A full preview starts at the first slide whatever was played before.
        QCOMPARE(pm.previewSlideIndex, 0);
        pm.OnPreviewTimeout();
        QCOMPARE(ticks.first().at(0).toInt(), 40);
        QVERIFY(pm.musicPlayer.wait(10000));
        QCOMPARE(pm.musicPlayer.startPosition, 0);
        QCOMPARE(pm.voiceOverPlayer.startPosition, 0);
    }

    void trackStart_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<qint64>("start");
        // 29 slides of the longest duration; the row names and the test below take this as past
        // the int range, hence qint64.
        const qint64 days = 29 * qint64(Slide::kMaxDuration);
        QTest::newRow("the start of the project") << qint64(0) << 21000 << true << qint64(0);
        QTest::newRow("within the track") << qint64(6500) << 21000 << false << qint64(6500);
        // 29000 % 21000 = 8000.
        QTest::newRow("looped, past its end") << qint64(29000) << 21000 << true << qint64(8000);
        // 42000 is exactly twice 21000, so the loop is back at its start.
        QTest::newRow("looped, at its end: from its start")
            << qint64(42000) << 21000 << true << qint64(0);
        // 64500 = 3 × 21000 + 1500.
        QTest::newRow("looped, three times over") << qint64(64500) << 21000 << true << qint64(1500);
        // -1 stands for a track that is not started at all.
        QTest::newRow("not looped, past its end: silent")
            << qint64(29000) << 21000 << false << qint64(-1);
        QTest::newRow("not looped, at its end: silent")
            << qint64(21000) << 21000 << false << qint64(-1);
        // A length of 0 leaves the project time unchanged, as the track's length is not known.
        QTest::newRow("a length not read: the project time")
            << qint64(29000) << 0 << true << qint64(29000);
        QTest::newRow("looped, past the int range") << days << 21000 << true << days % 21000;
        QTest::newRow("a length not read, past the int range") << days << 0 << true << days;
    }

    void trackStart()
    {
        QFETCH(qint64, time);
        QFETCH(int, length);
        QFETCH(bool, loop);
        QFETCH(qint64, start);
        QCOMPARE(ProjectManager::trackStart(time, length, loop), start);
    }

    // Play from an item at project time 29 s: 25 s of the first slide and
    // 4 s into the second.
    void playFromHereKeepsTheSound_data()
    {
        QTest::addColumn<bool>("voiceOver");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("plays");
        // The 20 s tracks end before 29 s and the 40 s tracks do not; the loop flag matters only
        // for music.
        QTest::newRow("looped music past its end plays on") << false << true << 20.0 << true;
        QTest::newRow("music not looped, ended: silent") << false << false << 20.0 << false;
        QTest::newRow("voice-over ended: silent") << true << false << 20.0 << false;
        QTest::newRow("looped music not ended yet") << false << true << 40.0 << true;
        QTest::newRow("voice-over not ended yet") << true << false << 40.0 << true;
    }

    void playFromHereKeepsTheSound()
    {
        QFETCH(bool, voiceOver);
        QFETCH(bool, loop);
        QFETCH(double, seconds);
        QFETCH(bool, plays);
        // A file per length, so rows do not share a tone of another length.
        const QString name = QString("track%1.mp3").arg(seconds);
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + name, seconds, 440));
        // The length read back from the file may differ from the nominal seconds, and the looped
        // start is taken modulo this one.
        const int length = int(Utils::getMediaDuration(TEMP_WORK_PATH + name));
        if (voiceOver)
            pm.OnAddVO(name, 80);
        else
            pm.OnAddMusic(name, 80, loop);
        // 24000 + 1000 makes the first slide 25000 ms, and the second item starts 4000 into the
        // next slide: 29000 in all.
        addSlide({24000});
        Slide* slide = addSlide({3000, 3000});
        SoundPlayerThread& track = voiceOver ? pm.voiceOverPlayer : pm.musicPlayer;
        // Counts media handed to the player; a silent track is never handed any.
        QSignalSpy handed(&track.player, &QMediaPlayer::mediaChanged);

        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProjectFromItem(slide->itemList.at(1));
        // The picture held still: the sound plays on until the test ends.
        pm.previewTimer.stop();
        QVERIFY(track.wait(10000));
        // Delivers the queued calls that start the player before its state is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QMediaPlayer& player = track.player;
        if (!plays) {
            QCOMPARE(player.state(), QMediaPlayer::StoppedState);
            QCOMPARE(handed.count(), 0);
            return;
        }
        // The film's sound at that time: a looped track starts over at its end.
        const int expected = loop ? 29000 % length : 29000;
        QCOMPARE(track.startPosition, expected);
        QCOMPARE(player.media().request().url(), QUrl::fromLocalFile(TEMP_WORK_PATH + name));
        // The position must lie in a 3 s window from the expected start, which allows for playback
        // already under way.
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QMediaPlayer::PlayingState
                                     && player.mediaStatus() == QMediaPlayer::BufferedMedia
                                     && player.position() >= expected
                                     && player.position() < expected + 3000,
                                 8000);
    }

    // Every slide may last a day, so the project time before a late slide,
    // from which the music and voice-over start, passes the int range.
    void soundStartsAtAProjectTimePastTheIntRange()
    {
        const int day = Slide::kMaxDuration;
        // Thirty one-day slides, so the last one starts 29 days in.
        buildProject(QVector<int>(30, day).toList());
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1.0, 440));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "voice.mp3", 1.0, 660));
        pm.OnAddMusic("music.mp3", 70, true);
        pm.OnAddVO("voice.mp3", 60);
        const int length = int(Utils::getMediaDuration(TEMP_WORK_PATH + "music.mp3"));
        QVERIFY(length > 0);
        QSignalSpy voiceStarted(&pm.voiceOverPlayer, &QThread::started);
        BaseItem* item = pm.slides.last()->itemList.first();

        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProjectFromItem(item);
        // The item is on the last slide, index 29.
        QCOMPARE(pm.previewSlideIndex, 29);
        QVERIFY(pm.musicPlayer.wait(10000));
        // The looped music at that time modulo its length; the voice-over
        // ended long before and is not started.
        QCOMPARE(pm.musicPlayer.startPosition, 29 * qint64(day) % length);
        QCOMPARE(voiceStarted.count(), 0);
    }

    void stopLeavesNoSoundBehind()
    {
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1.0, 440));
        // A 1 s tone, looped, at full volume.
        pm.OnAddMusic("music.mp3", 100, true);
        addSlide({3000});
        QSignalSpy mediaChanged(&pm.musicPlayer.player, &QMediaPlayer::mediaChanged);
        QSignalSpy stateChanged(&pm.musicPlayer.player, &QMediaPlayer::stateChanged);
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        // Stopped in the same event: the music's queued start is dropped.
        pm.OnPreviewProject(false);
        QVERIFY(pm.musicPlayer.wait(10000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(pm.musicPlayer.player.state(), QMediaPlayer::StoppedState);
        // No media was ever handed to the player, so nothing could sound.
        QCOMPARE(mediaChanged.count(), 0);
        for (const QList<QVariant>& args : qAsConst(stateChanged))
            QVERIFY(args.at(0).value<QMediaPlayer::State>() != QMediaPlayer::PlayingState);
    }

    void noMusicStartsNoPlayer()
    {
        addSlide({3000});
        QSignalSpy musicStarted(&pm.musicPlayer, &QThread::started);
        QSignalSpy voiceStarted(&pm.voiceOverPlayer, &QThread::started);
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        // Playing from an item while a preview runs still starts no thread when the project has no
        // sound.
        pm.OnPreviewProjectFromItem(pm.slides.first()->itemList.first());
        QVERIFY(tickToEnd());
        QCoreApplication::processEvents();
        QCOMPARE(musicStarted.count(), 0);
        QCOMPARE(voiceStarted.count(), 0);
    }

    void exportRecordsOneFramePer40ms_data()
    {
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("frames");
        QList<int> twenty;
        for (int i = 0; i < 20; ++i)
            twenty << 1010;
        QTest::newRow("one slide of 4000 ms") << QList<int>{4000} << true << 100;
        // 7000 ms / 40 = 175 frames.
        QTest::newRow("three slides") << QList<int>{4000, 1000, 2000} << true << 175;
        QTest::newRow("slides not a whole number of frames") << QList<int>{1010, 1030} << true << 51;
        QTest::newRow("twenty slides of 1010 ms: 20.2 s") << twenty << true << 505;
        // 16500 / 40 = 412.5, so frames at 0 to 16480: 413.
        QTest::newRow("three slides of 5500 ms: 16.5 s") << QList<int>{5500, 5500, 5500} << true << 413;
        // The empty middle slide adds no frame: 2020 ms gives 51.
        QTest::newRow("an empty slide between two") << QList<int>{1010, 0, 1010} << true << 51;
        // A hidden canvas must record as many frames: they follow the project clock, not the
        // paints that reach the screen.
        QTest::newRow("canvas hidden, as when minimised") << QList<int>{4000} << false << 100;
        QTest::newRow("hidden, slides not a whole number of frames")
            << QList<int>{1010, 1030} << false << 51;
    }

    void exportRecordsOneFramePer40ms()
    {
        QFETCH(QList<int>, durations);
        QFETCH(bool, shown);
        QFETCH(int, frames);
        buildProject(durations);
        pane.setVisible(shown);
        CountingEncoder* encoder = attachEncoder();
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);

        startExport();
        // Interval 0 runs a tick each time the event loop is free.
        QCOMPARE(pm.previewTimer.interval(), 0);
        // An export runs on the event loop as fast as frames are painted.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);

        // The film's clock is the project's: as many frames as 40 ms fit in
        // the project, each at its project time.
        QCOMPARE(encoder->frames(), frames);
        QCOMPARE(encoder->times, projectFrameTimes(durations));
        for (const QSize& size : qAsConst(encoder->sizes))
            QCOMPARE(size, QSize(640, 480));
        for (QImage::Format format : qAsConst(encoder->formats))
            QCOMPARE(format, QImage::Format_RGB32);
    }

    void repaintsOutsideTheClockAddNoFrame_data()
    {
        QTest::addColumn<QSize>("widgetSize");
        QTest::newRow("canvas inside the widget") << QSize(700, 540);
        QTest::newRow("widget smaller than the canvas") << QSize(300, 200);
    }

    void repaintsOutsideTheClockAddNoFrame()
    {
        QFETCH(QSize, widgetSize);
        pane.resize(widgetSize);
        Slide* first = addSlide({3000});
        CountingEncoder* encoder = attachEncoder();
        startExport();
        // Starting the export records the frame at time 0 at once.
        QCOMPARE(encoder->frames(), 1);
        // Only the paints below, not the clock's.
        pm.previewTimer.stop();

        pane.repaint();
        pane.update();
        QCoreApplication::processEvents();
        pane.resize(widgetSize + QSize(10, 10));
        pane.repaint();
        Slide* second = pm.addNewSlide();
        first->setSelected(true);
        // Repaints, resizes, a new slide and showing another slide must add no frame.
        pane.showSlide(second);
        QCOMPARE(encoder->frames(), 1);

        // Only an explicit renderPreview call records, here at slide time 80.
        pane.renderPreview(80);
        QCOMPARE(encoder->times, (QList<int>{0, 80}));
        QCOMPARE(encoder->sizes.last(), QSize(640, 480));
        QCOMPARE(encoder->formats.last(), QImage::Format_RGB32);
    }

    void deletingTheRecordedSlide_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::addColumn<int>("frames");
        // Deleting from the menu is ignored during export: both 1000 ms slides record 50 frames.
        QTest::newRow("Delete in the slide menu does nothing") << true << 50;
        // A direct deleteSlide removes the slide; the export then ends as at the last slide, after
        // frame 0 and 35 ticks.
        QTest::newRow("gone all the same: the export ends as at the last slide") << false << 36;
    }

    void deletingTheRecordedSlide()
    {
        QFETCH(bool, fromTheMenu);
        QFETCH(int, frames);
        buildProject({1000, 1000});
        Slide* second = pm.slides.at(1);
        CountingEncoder* encoder = attachEncoder();
        QSignalSpy finished(&pm, &ProjectManager::previewFinished);
        QSignalSpy handedOver(&pane, &ProjectPane::finishExport);
        startExport();
        // 35 ticks reach 1400 ms of project time, past the first slide's 1000, so the second slide
        // is being recorded.
        for (int i = 0; i < 35; ++i)
            pm.OnPreviewTimeout();
        QCOMPARE(pane.currentSlide, second);

        FakePrompts prompts;
        // A Yes is queued in case a question is asked; the test then checks that none was.
        prompts.buttonAnswers << QMessageBox::Yes;
        if (fromTheMenu)
            second->deleteAction->trigger();
        else
            pm.deleteSlide();
        QVERIFY(tickToEnd());
        QCOMPARE(prompts.count("question"), 0);
        QCOMPARE(pm.slides.contains(second), fromTheMenu);
        QCOMPARE(encoder->frames(), frames);
        QCOMPARE(finished.count(), 1);
        // The canvas hands over the finished film exactly once.
        QCOMPARE(handedOver.count(), 1);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
    }

    void previewRecordsNoFrame()
    {
        addSlide({3000});
        CountingEncoder* encoder = attachEncoder();
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        pm.OnPreviewProject(true);
        QVERIFY(tickToEnd());
        // In preview mode an attached encoder receives no frame.
        QCOMPARE(encoder->frames(), 0);
    }
};

QTEST_MAIN(TestPreviewClock)
#include "tst_previewclock.moc"
