/*
 * Tests SoundPlayerThread by setting audioFile, loop or startPosition, calling start, then
 * checking the media, state and position of its QMediaPlayer member. Each test calls
 * deliverSequences between start and its checks, because what run hands over only reaches the
 * player after the thread has returned and posted events are sent. SlowSoundPlayerThread holds run
 * back so that a second start, or a delete, lands while a run is still in progress. The tone files
 * are written once to the working folder, and the tests name them by bare file name.
 */
#include "media.h"
#include "pulse.h"
#include "soundplayerthread.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Keeps its thread busy a little before handing over the sequence, so that a
// second start or a destruction surely meets a run still in progress.
class SlowSoundPlayerThread : public SoundPlayerThread
{
protected:
    void run() override
    {
        // For these 150 ms a second start or a delete meets a running thread; the base run then
        // hands over the usual sequence.
        QThread::msleep(150);
        SoundPlayerThread::run();
    }
};

QUrl workFileUrl(const QString& name)
{
    // The player's media is expected as a local-file URL under TEMP_WORK_PATH, so the bare name
    // "one.mp3" given to audioFile compares equal to workFileUrl("one.mp3").
    return QUrl::fromLocalFile(TEMP_WORK_PATH + name);
}

// Lets every sequence handed over so far reach the player.
void deliverSequences(SoundPlayerThread& thread)
{
    // Waiting first ensures run has returned and posted what it hands over, and the 10 s bound
    // fails the test instead of hanging it; sendPostedEvents then delivers those events and
    // processEvents runs whatever else is pending.
    QVERIFY(thread.wait(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// QtTest runs the slots in their declared order, with initTestCase first, so the tone files exist
// before any test starts a thread.
class TestSoundPlayerThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(TEMP_WORK_PATH));
        // The two files differ, so a test can tell by URL which of them the player holds.
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "one.mp3", 1.0, 440));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "two.mp3", 1.0, 880));
        // Only logged: the sink-input check in endOfMedia runs only with a server, so this line
        // tells which branch a run took.
        qInfo() << "PulseAudio server" << (TestPulse::serverRunning() ? "running" : "not running");
    }

    void endOfMedia_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("ends");
        QTest::addColumn<QMediaPlayer::State>("stateAfterEnd");
        // A looped tone is waited on for two ends, and each end must leave the player playing
        // again; without loop one end is enough, and it must leave the player stopped.
        QTest::newRow("looped tone plays again at each end") << true << 2 << QMediaPlayer::PlayingState;
        QTest::newRow("tone without loop stops at its end") << false << 1 << QMediaPlayer::StoppedState;
    }

    void endOfMedia()
    {
        QFETCH(bool, loop);
        QFETCH(int, ends);
        QFETCH(QMediaPlayer::State, stateAfterEnd);

        SoundPlayerThread thread;
        thread.audioFile = "one.mp3";
        thread.loop = loop;
        // Connected after the thread's own slot: sees the player as the loop left it.
        QList<QMediaPlayer::State> statesAtEnd;
        connect(&thread.player, &QMediaPlayer::mediaStatusChanged, this,
                [&](QMediaPlayer::MediaStatus status) {
                    if (status == QMediaPlayer::EndOfMedia)
                        statesAtEnd << thread.player.state();
                });

        thread.start(QThread::InheritPriority);
        // 30 s leaves room for two plays of the one-second tone on a slow media backend.
        QTRY_VERIFY_WITH_TIMEOUT(statesAtEnd.size() >= ends, 30000);

        for (QMediaPlayer::State s : qAsConst(statesAtEnd))
            QCOMPARE(s, stateAfterEnd);
        // Looped or not, the player still holds the first file after its ends.
        QCOMPARE(thread.player.media().request().url(), workFileUrl("one.mp3"));
        // A looped tone plays on: with a sound server, its stream is there.
        if (loop && TestPulse::serverRunning())
            QTRY_VERIFY_WITH_TIMEOUT(!TestPulse::sinkInputs().isEmpty(), 10000);
        // stopPlayback must stop the player at once, with no event loop run in between.
        thread.stopPlayback();
        QCOMPARE(thread.player.state(), QMediaPlayer::StoppedState);
    }

    void stopBeforeSequenceRanStaysSilent()
    {
        SoundPlayerThread thread;
        thread.audioFile = "one.mp3";
        thread.start(QThread::InheritPriority);
        // The stop comes before run's sequence is delivered, so that late sequence must not start
        // anything.
        thread.stopPlayback();
        deliverSequences(thread);

        QCOMPARE(thread.player.state(), QMediaPlayer::StoppedState);
        // Null media shows the late sequence was dropped, not just left unplayed.
        QVERIFY(thread.player.media().isNull());

        // The object stays usable: the next start plays.
        thread.start(QThread::InheritPriority);
        deliverSequences(thread);
        QCOMPARE(thread.player.media().request().url(), workFileUrl("one.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(thread.player.state(), QMediaPlayer::PlayingState, 10000);
        thread.stopPlayback();
    }

    void startWhileRunWaitsAndPlaysLatest()
    {
        SlowSoundPlayerThread thread;
        QSignalSpy started(&thread, &QThread::started);
        thread.audioFile = "one.mp3";
        thread.start(QThread::InheritPriority);
        thread.audioFile = "two.mp3";
        // The second start comes while the first run still sleeps; the test expects it to wait and
        // run again rather than be ignored.
        thread.start(QThread::InheritPriority);
        deliverSequences(thread);

        // Two started signals show two runs; the later audioFile is the one the player must hold.
        QCOMPARE(started.count(), 2);
        QCOMPARE(thread.player.media().request().url(), workFileUrl("two.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(thread.player.state(), QMediaPlayer::PlayingState, 10000);
        thread.stopPlayback();
    }

    void secondPlaybackReplacesFirst()
    {
        SoundPlayerThread thread;
        thread.audioFile = "one.mp3";
        thread.loop = true;
        thread.start(QThread::InheritPriority);
        deliverSequences(thread);
        QTRY_COMPARE_WITH_TIMEOUT(thread.player.state(), QMediaPlayer::PlayingState, 10000);

        thread.audioFile = "two.mp3";
        // 500 ms in: the replacing playback must reach at least that position.
        thread.startPosition = 500;
        thread.start(QThread::InheritPriority);
        deliverSequences(thread);

        QCOMPARE(thread.player.media().request().url(), workFileUrl("two.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(thread.player.state(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(thread.player.position() >= 500, 10000);
        thread.stopPlayback();
    }

    // A playback that begins far into a long file plays from there, not from
    // the file's start.
    void startFarIntoTheFile_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("9 s into 40 s") << 9000;
        QTest::newRow("29 s into 40 s") << 29000;
        QTest::newRow("38 s into 40 s") << 38000;
    }

    void startFarIntoTheFile()
    {
        QFETCH(int, position);
        // The first row makes the 40 s file and the later rows reuse it.
        if (!QFileInfo::exists(TEMP_WORK_PATH + "long.mp3"))
            QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "long.mp3", 40.0, 440));
        SoundPlayerThread thread;
        thread.audioFile = "long.mp3";
        thread.startPosition = position;
        thread.start(QThread::InheritPriority);
        deliverSequences(thread);
        // The check below needs BufferedMedia and a position in [position, position + 3000); the 8
        // s timeout is shorter than the 9 s of the smallest row, so a playback starting at 0 could
        // never reach the window in time.
        QMediaPlayer& player = thread.player;
        // Playing from the start, the file would take the seconds before the
        // position to get there.
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QMediaPlayer::PlayingState
                                     && player.mediaStatus() == QMediaPlayer::BufferedMedia
                                     && player.position() >= position
                                     && player.position() < position + 3000,
                                 8000);
        thread.stopPlayback();
    }

    void destructionWaitsForRun()
    {
        // Destroying a QThread whose run is still going aborts the program.
        for (int i = 0; i < 3; ++i) {
            // Three rounds, each deleting the thread while run still sleeps; isRunning confirms
            // the delete happens mid-run.
            auto* thread = new SlowSoundPlayerThread;
            thread->audioFile = "one.mp3";
            thread->start(QThread::InheritPriority);
            QVERIFY(thread->isRunning());
            delete thread;
        }
        // The sequences handed over during the destructions go nowhere.
        QCoreApplication::sendPostedEvents();
        // Qt discards events posted to a deleted receiver, so delivering what is left must not
        // crash.
        QCoreApplication::processEvents();
    }

    void stoppingNeverStartedIsHarmless()
    {
        SoundPlayerThread thread;
        // On a thread never started, stopPlayback must leave the player stopped and start no
        // thread.
        thread.stopPlayback();
        QCOMPARE(thread.player.state(), QMediaPlayer::StoppedState);
        QVERIFY(!thread.isRunning());
    }
};

// A QCoreApplication is enough because no widget is used, and it still gives the event loop that
// posted events need.
QTEST_GUILESS_MAIN(TestSoundPlayerThread)
#include "tst_soundplayerthread.moc"
