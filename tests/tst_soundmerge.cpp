/*
 * Tests SoundMerge, which mixes a project's music, voice-over and video-clip sounds, joins the mix
 * to the canvas's silent recording and cuts the result to the project's length. Plan tests hand
 * the merge a FakeTools. It records each tool call as a line of text and answers lengths and
 * failures from its fields, so a test can compare the exact order of decodes, sox runs, the ffmpeg
 * join and cut, and the final replace. Other tests run the real tools on generated tones and
 * measure level and onset in the decoded film. The rest cover the timing helpers and
 * ProjectManager's closing prompts.
 */
#include "fakeprompts.h"
#include "filesizelimit.h"
#include "imageitem.h"
#include "media.h"
#include "projectmanager.h"
#include "slide.h"
#include "slidescontainer.h"
#include "soundmerge.h"
#include "testfiles.h"
#include "utils.h"

#include <QDir>
#include <QProgressDialog>
#include <QtConcurrent>
#include <QtTest>

#include <optional>

namespace {

// Answers for the tools and a record of every run, in order.
class FakeTools : public MergeTools
{
public:
    // Lengths in milliseconds, keyed by the path the merge asks about.
    QMap<QString, double> durations;
    // What the cut writes, as ffmpeg reads its length.
    double filmMs = 60 * 60 * 1000;
    QSet<QString> empty; // files that are missing or hold nothing
    // Names for which delayTrack and asWav return an empty string, as a failed decode.
    QSet<QString> undecodable;
    // Runs that fail: those that begin with one of these.
    QStringList failing;
    // What replace reports, so a test can make the last step fail.
    bool replaceWorks = true;
    // Every call the merge made, in order, as the plan tests compare them.
    QStringList calls;
    // Counter behind tempFile's names; the first name is numbered 1.
    int temps = 0;

    double duration(const QString& path) override
    {
        // An unlisted working file under /w/t reads as filmMs, so the cut's output can be measured
        // against the cut. Any other unlisted path reads as 0, which the merge meets as an
        // unreadable length.
        return durations.value(path, path.startsWith("/w/t") ? filmMs : 0);
    }
    QString tempFile(const QString& suffix) override
    {
        // The number follows the order of requests: a first request with ".wav" gives /w/t1.wav
        // and a second with ".mkv" gives /w/t2.mkv. The expected plans rely on this order.
        return "/w/t" + QString::number(++temps) + suffix;
    }
    QString delayTrack(const QString& name, double offsetMs) override
    {
        calls << QString("delay %1 %2").arg(name).arg(offsetMs);
        if (undecodable.contains(name))
            return QString();
        // A positive offset yields "late-" plus the name; the expected mixes use
        // work("late-a.mp3"), so the merge resolves the returned name in its working folder.
        return offsetMs > 0 ? "late-" + name : name;
    }
    QString asWav(const QString& path) override
    {
        calls << "wav " + path;
        // Music decoded this way is named work("m.mp3") + ".wav", which is why the tests key the
        // music's length by that name.
        return undecodable.contains(path) ? QString() : path + ".wav";
    }
    // Records the call first, so failed steps still appear in calls. It fails when the call starts
    // with any listed prefix: "sox -D -m" fails only the mix.
    bool run(const QString& call)
    {
        calls << call;
        for (const QString& failure : failing) {
            if (call.startsWith(failure))
                return false;
        }
        return true;
    }
    // Arguments are joined with spaces, so each expected call is one line of text.
    bool ffmpeg(const QStringList& args) override { return run("ffmpeg " + args.join(' ')); }
    bool sox(const QStringList& args) override { return run("sox " + args.join(' ')); }
    // Only paths listed in empty count as having no content.
    bool hasContent(const QString& path) override { return !empty.contains(path); }
    bool replace(const QString& from, const QString& to) override
    {
        calls << "replace " + from + " " + to;
        return replaceWorks;
    }
};

// An image item with its four timings in milliseconds; these timings decide where clips start and
// how long the project is.
MergeSnapshot::Item item(int before, int drawing, int fading, int after)
{
    MergeSnapshot::Item i;
    i.kind = ITEM_IMAGE;
    i.timebefore = before;
    i.drawingtime = drawing;
    i.fadingtime = fading;
    i.timeafter = after;
    return i;
}

// A video item whose length is duration and whose sound file is a bare name, resolved later in the
// working folder.
MergeSnapshot::Item clip(int before, int drawing, int fading, int after, int duration, bool sketch,
                         const QString& track)
{
    MergeSnapshot::Item i = item(before, drawing, fading, after);
    i.kind = ITEM_VIDEO;
    i.videoduration = duration;
    i.issketchvideo = sketch;
    i.audioTrackFile = track;
    return i;
}

// A sound track of the project, made at test time as a tone of its own.
struct Track
{
    // A frequency of 0 leaves this track out of the snapshot.
    int frequency = 0; // 0: no such track
    // Volume in percent; the merge applies it as a factor of volume / 100.
    int volume = 100;
    int sampleRate = 44100;
    int channels = 2;
    // Length of the generated tone; loop turns on the snapshot's musicRepeat.
    double seconds = 3;
    bool loop = false;
};

// Length and loop keep their defaults of 3 seconds and false.
Track tone(int frequency, int volume, int sampleRate = 44100, int channels = 2)
{
    return Track{frequency, volume, sampleRate, channels};
}

QString work(const QString& name)
{
    return SoundMerge::workPath(name);
}

// The last two steps: the cut into a working file, which then takes the
// output's place. A film with sound has it padded with silence to the cut.
QStringList cutTo(const QString& input, int seconds, const QString& film, bool sound = true)
{
    // With cutTo("/w/t2.mkv", 4, "/w/t3.mp4") this gives "ffmpeg -y -ss 0 -t 4 -i /w/t2.mkv -af
    // apad=whole_dur=4 -strict experimental /w/t3.mp4" and then "replace /w/t3.mp4 /out.mp4". The
    // target /out.mp4 matches what mergePlan passes.
    const QString pad = sound ? QString(" -af apad=whole_dur=%1").arg(seconds) : QString();
    return {QString("ffmpeg -y -ss 0 -t %1 -i %2%3 -strict experimental %4")
                .arg(seconds)
                .arg(input, pad, film),
            "replace " + film + " /out.mp4"};
}

} // namespace

// Lets Track be a column of QTest's data tables.
Q_DECLARE_METATYPE(Track)

class TestSoundMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    // Two seconds of picture, as the canvas records it.
    QString rawFilm;

    // The level of a tone in a sound, and where it comes in, in milliseconds
    // of the film it belongs to. Heard for 600 ms from fromMs: whole periods
    // of every tone of these tests.
    struct Heard
    {
        // Level of the tone in the window, as TestMedia::toneLevel measures it.
        double level;
        // Where the tone comes in, already shifted by the sound stream's start.
        double onsetMs;
    };

    static Heard hear(const QVector<qint16>& samples, int frequency, int fromMs,
                      double startMs = 0)
    {
        // At 44.1 samples per millisecond, fromMs 1200 starts at sample 52920, and 26460 samples
        // span 600 ms. The onset is found at the measured level and then moved by startMs into the
        // film's time.
        const double level = TestMedia::toneLevel(samples, frequency, int(fromMs * 44.1), 26460);
        return {level, startMs + TestMedia::toneOnsetMs(samples, frequency, level)};
    }

private slots:
    // Records the two-second, picture-only film once; filmSound merges onto it in every row.
    void initTestCase()
    {
        QVERIFY(media.isValid());
        rawFilm = media.filePath("raw.mp4");
        // The film is 2 s long to match the 2000 ms project that filmSound builds.
        QVERIFY(TestMedia::makeClip(rawFilm, 2, false));
    }

    // Each track of the film as the preview plays it: at its volume, from its
    // first sample on, whatever else the film holds and whatever format each
    // track is in. Music and voice-over sound from the film's start, a clip
    // from 1000 ms on; each is heard at 1200 to 1800 ms, the source at 300
    // to 900 ms.
    void filmSound_data()
    {
        QTest::addColumn<Track>("music");
        QTest::addColumn<Track>("voice");
        QTest::addColumn<bool>("withClip");
        // Each row gives music, voice-over and whether a clip plays; Track() leaves a slot empty.
        QTest::newRow("music alone at volume 30")
            << tone(500, 30) << Track() << false;
        QTest::newRow("a voice-over alone at volume 30")
            << Track() << tone(1500, 30) << false;
        // A 0.9 s tone on loop: the window at 1200 to 1800 ms lies past the end of its first pass,
        // so only a repeat can fill it.
        Track looped = tone(500, 30);
        looped.seconds = 0.9;
        looped.loop = true;
        QTest::newRow("looped music at volume 30, in its third round")
            << looped << Track() << false;
        QTest::newRow("music and voice-over at full volume")
            << tone(500, 100) << tone(1500, 100) << false;
        // Sample rates and channel counts that differ from the rest must still mix at their
        // volumes.
        QTest::newRow("music at 50, a voice-over of 22050 Hz mono at 80")
            << tone(500, 50) << tone(1500, 80, 22050, 1) << false;
        QTest::newRow("music of 22050 Hz mono at 70, a voice-over of 48000 Hz at 100")
            << tone(500, 70, 22050, 1) << tone(1500, 100, 48000) << false;
        QTest::newRow("music at 40, a voice-over at 60 and a clip")
            << tone(500, 40) << tone(1500, 60) << true;
    }

    void filmSound()
    {
        QFETCH(Track, music);
        QFETCH(Track, voice);
        QFETCH(bool, withClip);
        // Starts from an empty working folder, where the tones are written and the merge works.
        Utils::clearTemp();
        MergeSnapshot s;
        // The clip's sound plays from 1000 ms to the end of the film.
        s.items = {item(0, withClip ? 1000 : 2000, 0, 0)};
        if (withClip)
            s.items << clip(0, 0, 0, 0, 1000, false, "clip.mp3");
        struct Expected
        {
            QString what;
            QString source;
            int frequency;
            double level;
            double onsetMs;
        };
        QList<Expected> expected;
        // For an absent track this returns true and leaves the snapshot's fields unset. Otherwise
        // it fills in file and volume, expects the tone at volume / 100 from 0 ms, and writes the
        // tone.
        auto add = [&](const Track& track, const QString& name, QString& file, int& volume) {
            if (!track.frequency)
                return true;
            file = name;
            volume = track.volume;
            expected << Expected{name, TEMP_WORK_PATH + name, track.frequency,
                                 track.volume / 100.0, 0};
            return TestMedia::makeTone(TEMP_WORK_PATH + name, track.seconds, track.frequency,
                                       track.sampleRate, track.channels);
        };
        QVERIFY(add(music, "music.mp3", s.musicFile, s.musicVolume));
        QVERIFY(add(voice, "voice.mp3", s.voiceOverFile, s.voiceOverVolume));
        s.musicRepeat = music.loop;
        if (withClip) {
            // The tone runs 1.5 s, longer than the clip; it is expected at full level from 1000
            // ms.
            QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "clip.mp3", 1.5, 2500));
            expected << Expected{"clip", TEMP_WORK_PATH + "clip.mp3", 2500, 1.0, 1000};
        }

        const QString film = media.filePath("film.mp4");
        // The real tools, unlike the recorded ones in the plan tests.
        MergeTools tools;
        QVERIFY(SoundMerge::merge(s, rawFilm, film, tools));
        // The film must last the project's 2 s within 50 ms.
        QVERIFY(qAbs(TestMedia::probeDuration(film) - 2.0) < 0.05);

        // The sound stream's own start, added to each onset so it is read in the film's time.
        const double soundStart = TestMedia::streamStartMs(film, "a:0");
        const QVector<qint16> filmSamples = TestMedia::decodeSound(film);
        QStringList heard;
        bool asExpected = true;
        for (const Expected& track : expected) {
            // Each source is measured in its own file, so the ratio of film to source level is the
            // volume factor alone, whatever level the tone was written at.
            const Heard source = hear(TestMedia::decodeSound(track.source), track.frequency, 300);
            const Heard inFilm = hear(filmSamples, track.frequency, 1200, soundStart);
            const double ratio = inFilm.level / source.level;
            heard << QString("%1: %2 of its level (%3 expected), in at %4 ms (%5 expected)")
                         .arg(track.what)
                         .arg(ratio, 0, 'f', 3)
                         .arg(track.level)
                         .arg(inFilm.onsetMs, 0, 'f', 1)
                         .arg(track.onsetMs);
            // Volume 30 passes for a ratio between 0.285 and 0.315 with an onset within 10 ms. The
            // loop checks every track before the test fails, so the message lists them all.
            asExpected = asExpected && qAbs(ratio - track.level) <= 0.05 * track.level
                         && qAbs(inFilm.onsetMs - track.onsetMs) <= 10;
        }
        // Prints the measured values even when the test passes.
        qInfo().noquote() << heard.join("; ");
        QVERIFY2(asExpected, qPrintable(heard.join("\n")));
    }

    void mergePlan_data()
    {
        QTest::addColumn<MergeSnapshot>("snapshot");
        // Length of the decoded music that mergePlan reports; the raw film is 25000 ms in every
        // row.
        QTest::addColumn<double>("musicMs");
        QTest::addColumn<QStringList>("expected");

        const QString raw = "/raw.mp4";
        // Names of the decoded music and voice-over, as asWav makes them.
        const QString m = work("m.mp3") + ".wav";
        const QString v = work("v.mp3") + ".wav";
        // Copies stream 0 of the raw film and stream 0 of the sound into a new file, without
        // re-encoding either.
        auto join = [](const QString& sound, const QString& joined) {
            return "ffmpeg -y -i /raw.mp4 -i " + sound + " -c copy -map 0:0 -map 1:0 " + joined;
        };
        MergeSnapshot s;
        // One image lasting 0 + 3000 + 500 + 500 = 4000 ms, so the cut is 4 s.
        s.items = {item(0, 3000, 500, 500)};

        // With no sound, the only working file is the cut's output, and the cut adds no padding.
        QTest::newRow("no sound at all: only the cut, from the raw video")
            << s << 0.0 << cutTo(raw, 4, "/w/t1.mp4", false);

        MergeSnapshot music = s;
        music.musicFile = "m.mp3";
        music.musicVolume = 40;
        // Volume 40 becomes "-v 0.4"; a single track is scaled without "-m".
        QTest::newRow("music only at volume 40 goes in at 40 %")
            << music << 10000.0
            << QStringList{"wav " + work("m.mp3"), "sox -D -v 0.4 " + m + " /w/t1.wav",
                           join("/w/t1.wav", "/w/t2.mkv")}
                   + cutTo("/w/t2.mkv", 4, "/w/t3.mp4");

        MergeSnapshot voice = s;
        voice.voiceOverFile = "v.mp3";
        voice.voiceOverVolume = 30;
        QTest::newRow("voice-over only at volume 30 goes in at 30 %")
            << voice << 0.0
            << QStringList{"wav " + work("v.mp3"), "sox -D -v 0.3 " + v + " /w/t1.wav",
                           join("/w/t1.wav", "/w/t2.mkv")}
                   + cutTo("/w/t2.mkv", 4, "/w/t3.mp4");

        MergeSnapshot both = music;
        both.voiceOverFile = "v.mp3";
        both.musicVolume = 50;
        both.voiceOverVolume = 100;
        // With two tracks, sox mixes them with "-m", and each has its own "-v".
        QTest::newRow("music and voice-over mixed at their volumes")
            << both << 10000.0
            << QStringList{"wav " + work("m.mp3"), "wav " + work("v.mp3"),
                           "sox -D -m -v 0.5 " + m + " -v 1 " + v + " /w/t1.wav",
                           join("/w/t1.wav", "/w/t2.mkv")}
                   + cutTo("/w/t2.mkv", 4, "/w/t3.mp4");

        MergeSnapshot loop = music;
        loop.musicRepeat = true;
        // The loop first writes the repeated music to /w/t1.wav and then scales it into /w/t2.wav,
        // which pushes the join and cut one number on. With 10000 ms of music over the raw film's
        // 25000 ms, there are 2 whole passes and 5000 ms left over, and the count is 3.
        const QStringList looped =
            QStringList{"wav " + work("m.mp3"), "sox " + m + " /w/t1.wav repeat 3",
                        "sox -D -v 0.4 /w/t1.wav /w/t2.wav", join("/w/t2.wav", "/w/t3.mkv")}
            + cutTo("/w/t3.mkv", 4, "/w/t4.mp4");
        QTest::newRow("10000 ms of music looped over 25000 plays 3 more times")
            << loop << 10000.0 << looped;
        QStringList exact = looped;
        exact[1] = "sox " + m + " /w/t1.wav repeat 2";
        // 25000 / 12500 gives 2 with no rest, so the count is 2.
        QTest::newRow("over 12500 ms: no rest, 2") << loop << 12500.0 << exact;
        QStringList longer = looped;
        longer[1] = "sox " + m + " /w/t1.wav repeat 1";
        // 30000 ms of music gives 0 whole passes over 25000 ms, and the rest makes the count 1.
        QTest::newRow("music longer than the film: n = 0 and the rest, 1")
            << loop << 30000.0 << longer;
        // A length of 0 skips the repeat step, and the plan is the one for unlooped music.
        QTest::newRow("unreadable music length: no repeat, no division by zero")
            << loop << 0.0
            << QStringList{"wav " + work("m.mp3"), "sox -D -v 0.4 " + m + " /w/t1.wav",
                           join("/w/t1.wav", "/w/t2.mkv")}
                   + cutTo("/w/t2.mkv", 4, "/w/t3.mp4");

        MergeSnapshot clips;
        // Clip a's sound starts after 0 + 3000 + 500 = 3500 ms, and its item ends at 14000 ms.
        // Clip b's sound starts at 14000 + 2000 + 500 = 16500 ms, and its item ends at 19000 ms.
        // The last image adds 499 ms, giving 19499 ms, which is cut at 19 s.
        clips.items = {clip(0, 3000, 500, 500, 10000, true, "a.mp3"),
                       clip(2000, 0, 500, 500, 2000, false, "b.mp3"), item(0, 0, 0, 499)};
        const QStringList delays{"delay a.mp3 3500", "delay b.mp3 16500"};
        // Clip sounds go into the mix at factor 1, after the merge delays them.
        const QString lateClips =
            " -v 1 " + work("late-a.mp3") + " -v 1 " + work("late-b.mp3") + " /w/t1.wav";
        const QStringList joinAndCut =
            QStringList{join("/w/t1.wav", "/w/t2.mkv")} + cutTo("/w/t2.mkv", 19, "/w/t3.mp4");
        QTest::newRow("clips only, mixed as they are; cut at 19 s")
            << clips << 0.0 << delays + QStringList{"sox -D -m" + lateClips} + joinAndCut;

        MergeSnapshot missing = clips;
        // mergePlan marks work("silent.mp3") as empty, so this clip is dropped without being
        // delayed. The one track left is scaled without "-m".
        missing.items[0].audioTrackFile = "silent.mp3";
        QTest::newRow("a clip without sound is left out, the other keeps its sound")
            << missing << 0.0
            << QStringList{"delay b.mp3 16500", "sox -D -v 1 " + work("late-b.mp3") + " /w/t1.wav"}
                   + joinAndCut;

        MergeSnapshot everything = clips;
        everything.musicFile = "m.mp3";
        everything.musicVolume = 50;
        everything.voiceOverFile = "v.mp3";
        everything.voiceOverVolume = 70;
        QTest::newRow("music, voice-over and clips in one mix")
            << everything << 10000.0
            << QStringList{"wav " + work("m.mp3"), "wav " + work("v.mp3")} + delays
                   + QStringList{"sox -D -m -v 0.5 " + m + " -v 0.7 " + v + lateClips} + joinAndCut;

        MergeSnapshot musicAndClips = clips;
        musicAndClips.musicFile = "m.mp3";
        // With the snapshot's default music volume, the music goes in at "-v 1".
        QTest::newRow("music and clips")
            << musicAndClips << 10000.0
            << QStringList{"wav " + work("m.mp3")} + delays
                   + QStringList{"sox -D -m -v 1 " + m + lateClips} + joinAndCut;

        MergeSnapshot voiceAndClips = clips;
        voiceAndClips.voiceOverFile = "v.mp3";
        voiceAndClips.voiceOverVolume = 30;
        QTest::newRow("voice-over and clips: the voice-over at its volume")
            << voiceAndClips << 0.0
            << QStringList{"wav " + work("v.mp3")} + delays
                   + QStringList{"sox -D -m -v 0.3 " + v + lateClips} + joinAndCut;

        MergeSnapshot odd;
        // 11999 + 500 + 500 = 12999 ms, and the cut keeps only whole seconds: 12.
        odd.items = {item(0, 11999, 500, 500)};
        QTest::newRow("a project of 12999 ms is cut at 12")
            << odd << 0.0 << cutTo("/raw.mp4", 12, "/w/t1.mp4", false);
    }

    void mergePlan()
    {
        QFETCH(MergeSnapshot, snapshot);
        QFETCH(double, musicMs);
        QFETCH(QStringList, expected);
        FakeTools tools;
        // The raw film's length is what the music repeats are counted against.
        tools.durations["/raw.mp4"] = 25000;
        tools.durations[work("m.mp3") + ".wav"] = musicMs;
        tools.empty << work("silent.mp3");
        // Starts as non-empty text, so the test can tell that a successful merge empties it.
        QString failure = "not asked";
        QVERIFY(SoundMerge::merge(snapshot, "/raw.mp4", "/out.mp4", tools, &failure));
        // The whole order of calls must match, temp-file numbers included.
        QCOMPARE(tools.calls, expected);
        QCOMPARE(failure, QString());
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("volume 100") << 1.0 << "1";
        QTest::newRow("volume 50") << 0.5 << "0.5";
        QTest::newRow("volume 33") << 0.33 << "0.33";
        // Trailing zeros are dropped, and longer fractions keep six significant digits.
        QTest::newRow("video of 12345.678 ms") << 12.345678 << "12.3457";
        QTest::newRow("a whole number of seconds") << 25.0 << "25";
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SoundMerge::number(value), text);
    }

    void clipDelays()
    {
        // The canvas starts a clip's sound after its time before, drawing and fading.
        const QList<MergeSnapshot::Item> items{item(1000, 2000, 500, 500),
                                               clip(0, 3000, 500, 500, 10000, true, "a.mp3"),
                                               clip(2000, 0, 500, 500, 5000, false, "b.mp3")};
        // The image ends at 4000 ms. Clip a starts its sound 3500 ms later, and its item lasts
        // 14000 ms. Clip b starts 2500 ms into its own item, which lasts 2000 + 500 + 500 + 5000 =
        // 8000 ms.
        const QList<SoundMerge::ClipTrack> tracks = SoundMerge::clipTracks(items);
        QCOMPARE(tracks.size(), 2);
        QCOMPARE(tracks[0].delayMs, 4000 + 3500);
        QCOMPARE(tracks[1].delayMs, 4000 + 14000 + 2500);
        QCOMPARE(SoundMerge::projectLength(items), 4000 + 14000 + 8000);
    }

    // A slide plays a day at most, and a project may hold any number of
    // slides: the film's length and its clips' places come out as the canvas
    // plays them, past the int range too.
    void longSlidesLengthAndClipDelays()
    {
        // The cap on a slide's length; the int copy shows that a single timing fits in an int.
        const qint64 day = Slide::kMaxDuration;
        const int d = int(day);
        // Seven items of a day in every timing, then a clip that the slide's
        // end cuts off before its sound would start.
        QList<MergeSnapshot::Item> items;
        // Four days of timing on each of seven items, yet projectLength gives one day, because the
        // slide's length is capped.
        for (int i = 0; i < 7; ++i)
            items << item(d, d, d, d);
        // This clip starts after the cap, so it has no track.
        items << clip(0, 0, 0, 0, d, false, "never.mp3");
        QCOMPARE(SoundMerge::projectLength(items), day);
        QVERIFY(SoundMerge::clipTracks(items).isEmpty());

        // Thirty slides of a day, each opened by a clip whose sound starts
        // after an hour.
        const int hour = 60 * 60 * 1000;
        items.clear();
        for (int slide = 0; slide < 30; ++slide) {
            // Each clip lasts hour + (d - hour), one day, and fills its own slide.
            MergeSnapshot::Item opening = clip(hour, 0, 0, 0, d - hour, false, "c.mp3");
            opening.slide = slide;
            items << opening;
        }
        // Thirty days in milliseconds is beyond int's range, so the length must be held in qint64.
        QCOMPARE(SoundMerge::projectLength(items), 30 * day);
        const QList<SoundMerge::ClipTrack> tracks = SoundMerge::clipTracks(items);
        QCOMPARE(tracks.size(), 30);
        QCOMPARE(tracks.last().delayMs, 29 * day + hour);
        // The argument at index 4 is the value after "-t", in whole seconds: 30 days is 2592000.
        QCOMPARE(SoundMerge::listT(SoundMerge::projectLength(items), "in.mp4", "out.mp4", true)
                     .at(4),
                 QString::number(30 * 24 * 60 * 60));
    }

    void closingQuestion_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("desktopOpens");
        // Each row gives whether the merge wrote the film, the button answered, the first prompt's
        // kind, the number of opens, and whether the desktop opens the film.
        QTest::newRow("written, Yes opens it")
            << true << int(QMessageBox::Yes) << "question" << 1 << true;
        QTest::newRow("written, No opens nothing")
            << true << int(QMessageBox::No) << "question" << 0 << true;
        QTest::newRow("an older file, nothing written by this merge: a warning")
            << false << int(QMessageBox::Yes) << "warning" << 0 << true;
        QTest::newRow("written, Yes, but the desktop cannot open it: a warning names the film")
            << true << int(QMessageBox::Yes) << "question" << 0 << false;
    }

    void closingQuestion()
    {
        QFETCH(bool, written);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(int, opened);
        QFETCH(bool, desktopOpens);
        QTemporaryDir dir;
        // A space and "#" in the name check that the opened URL maps back to the same local path.
        const QString out = dir.filePath("my film #1.mp4");
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not empty");
        f.close();
        ProjectManager pm;
        pm.exportOutputPath = out;
        // The finished future carries the row's result, which OnMergeSoundFinished reads.
        pm.mergeFuture = QtConcurrent::run([written]() { return written; });
        pm.mergeFuture.waitForFinished();
        pm.progressDialog = new QProgressDialog();
        // Watches the dialog so the test can see that it is deleted.
        QPointer<QProgressDialog> dialog = pm.progressDialog;
        FakePrompts prompts;
        // Queued answers for the prompt's button and for the desktop's attempt to open the film.
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        prompts.urlAnswers << desktopOpens;
        pm.OnMergeSoundFinished();
        QCOMPARE(prompts.asked.first().kind, asked);
        // When the desktop cannot open the film, a second prompt, a warning, follows the first.
        QCOMPARE(prompts.count("question") + prompts.count("warning"), desktopOpens ? 1 : 2);
        if (!desktopOpens) {
            QCOMPARE(prompts.asked.last().kind, QString("warning"));
            QCOMPARE(prompts.asked.last().text,
                     "No program was found to open " + out + ".\nPlease open it by hand.");
        }
        if (written)
            QCOMPARE(prompts.asked.first().text,
                     QString("File has been generated. Do you want to open it?"));
        QCOMPARE(prompts.opened.size(), opened);
        if (opened)
            QCOMPARE(prompts.opened.first().toLocalFile(), out);
        // ProjectManager lets go of the dialog, but deletion is deferred: the dialog is only gone
        // once the posted DeferredDelete events are sent.
        QVERIFY(!pm.progressDialog);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    // Music looped under a voice-over and two clips, and one step of the
    // merge that fails: the output is replaced by a whole film or not at all,
    // and the failure says which track, or which step, failed.
    void mergeSaysWhetherItWroteTheFilm_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("undecodable");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<double>("filmMs");
        QTest::addColumn<bool>("replaceWorks");
        QTest::addColumn<QString>("failure");
        const QString none;
        // The project is 19499 ms, cut at 19 s.
        const double whole = 19000;
        QTest::newRow("cut and put in place") << none << none << none << whole << true << none;
        // A shortfall of 40 ms passes, while 41 ms fails in a later row.
        QTest::newRow("a film a frame short of the cut is whole")
            << none << none << none << whole - 40 << true << none;
        QTest::newRow("the music cannot be decoded")
            << none << work("m.mp3") << none << whole << true
            << "The music m.mp3 could not be read.";
        // The prefix matches only the repeat call, which starts with the decoded music's path.
        QTest::newRow("the music's repeat fails")
            << "sox " + work("m.mp3") << none << none << whole << true
            << "The music m.mp3 could not be repeated.";
        QTest::newRow("the voice-over cannot be decoded")
            << none << work("v.mp3") << none << whole << true
            << "The voice-over v.mp3 could not be read.";
        // The clip at slide index 1 is reported as slide 2; the name is bare because delayTrack
        // gets it bare.
        QTest::newRow("a clip's sound cannot be decoded")
            << none << "b.mp3" << none << whole << true
            << "The sound of the video clip on slide 2 (b.mp3) could not be read.";
        QTest::newRow("the mix fails")
            << "sox -D -m" << none << none << whole << true
            << "The sound tracks could not be mixed.";
        QTest::newRow("the join fails")
            << "ffmpeg -y -i /raw.mp4" << none << none << whole << true
            << "The sound could not be joined to the picture.";
        const QString cut = "The film could not be cut to the project's length.";
        QTest::newRow("the cut fails, or was killed")
            << "ffmpeg -y -ss" << none << none << whole << true << cut;
        // /w/t4.mp4 is the cut's output in this plan, after the repeat, the mix and the join.
        QTest::newRow("the cut wrote nothing")
            << none << none << "/w/t4.mp4" << whole << true << cut;
        QTest::newRow("the cut ended early: its film is shorter than the cut")
            << none << none << none << whole - 41 << true << cut;
        // Every step works but the output keeps its place: no message is given, and merge reports
        // nothing written.
        QTest::newRow("the output could not be replaced")
            << none << none << none << whole << false << none;
    }

    void mergeSaysWhetherItWroteTheFilm()
    {
        QFETCH(QString, failing);
        QFETCH(QString, undecodable);
        QFETCH(QString, empty);
        QFETCH(double, filmMs);
        QFETCH(bool, replaceWorks);
        QFETCH(QString, failure);
        MergeSnapshot s;
        s.items = {clip(0, 3000, 500, 500, 10000, true, "a.mp3"), item(0, 0, 0, 499)};
        MergeSnapshot::Item second = clip(2000, 0, 500, 500, 2000, false, "b.mp3");
        second.slide = 1;
        s.items << second;
        s.musicFile = "m.mp3";
        s.musicRepeat = true;
        s.voiceOverFile = "v.mp3";
        FakeTools tools;
        tools.durations["/raw.mp4"] = 25000;
        tools.durations[work("m.mp3") + ".wav"] = 10000;
        if (!failing.isEmpty())
            tools.failing << failing;
        tools.undecodable << undecodable;
        tools.empty << empty;
        tools.filmMs = filmMs;
        tools.replaceWorks = replaceWorks;
        QString said = "not asked";
        const bool written = SoundMerge::merge(s, "/raw.mp4", "/out.mp4", tools, &said);
        // Written only when no step failed and the replace worked.
        QCOMPARE(written, failure.isEmpty() && replaceWorks);
        QCOMPARE(said, failure);
        // Only a whole film is put in the output's place.
        QCOMPARE(tools.calls.last().startsWith("replace"), failure.isEmpty());
    }

    // A merge whose tool fails for real: the film of the same name from an
    // earlier export stays as it was, and the warning says what failed.
    void failedMergeOverAnOldOutput_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("failure");
        const QString cut = "The film could not be cut to the project's length.";
        QTest::newRow("a raw film that ffmpeg cannot read") << "raw" << cut;
        QTest::newRow("a voice-over that is no sound")
            << "voice" << "The voice-over voice.mp3 could not be read.";
        // FileSizeLimit caps how large a file the cut may write.
        QTest::newRow("the cut's file cannot grow past 4 KB, as on a full disk") << "disk" << cut;
    }

    void failedMergeOverAnOldOutput()
    {
        QFETCH(QString, broken);
        QFETCH(QString, failure);
        Utils::clearTemp();
        QTemporaryDir dir;
        // The raw film sits in the working folder, as an export leaves it.
        const QString raw = TEMP_WORK_PATH + "raw.mp4";
        if (broken == "raw")
            QVERIFY(!TestFiles::writeBytes(raw, "no film in here").isEmpty());
        else
            QVERIFY(QFile::copy(rawFilm, raw));
        const QString out = dir.filePath("old film.mp4");
        // An older film of the output's name; its bytes must survive the failed merge.
        QVERIFY(TestMedia::makeClip(out, 1, false));
        const QByteArray old = TestFiles::readAll(out);

        // The column holds the slides, and deletes them.
        SlidesContainer container;
        ProjectManager pm;
        pm.slidesContainer = &container;
        // A 2000 ms drawing matches the raw film's two seconds.
        auto* picture = new ImageItem();
        picture->drawingtime = 2000;
        // slidesContainer is set first because the new slide goes into it.
        pm.addNewSlide()->addItem(picture);
        if (broken == "voice") {
            QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 3, 500));
            pm.OnAddMusic("music.mp3", 100, false);
            // 4096 bytes of text under a sound's name, so decoding the voice-over fails.
            QVERIFY(!TestFiles::writeBytes(TEMP_WORK_PATH + "voice.mp3", QByteArray(4096, 'x'))
                         .isEmpty());
            pm.OnAddVO("voice.mp3", 100);
        }
        FakePrompts prompts;
        {
            // The limit lasts only for the export's block and is destroyed before the checks and
            // the reads of the old file.
            std::optional<FileSizeLimit> fullDisk;
            if (broken == "disk") {
                fullDisk.emplace(4096);
                QVERIFY(fullDisk->isSet());
            }
            // The checks follow at once, so the warning has been raised by the time this returns.
            pm.OnFinishExport(raw, out);
        }
        QCOMPARE(prompts.count("question"), 0);
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.first().title, QString("Export failed"));
        QCOMPARE(prompts.asked.first().text,
                 "The video could not be written to " + out + ".\n" + failure);
        // The older film is byte for byte as it was.
        QCOMPARE(TestFiles::readAll(out), old);
    }

    void realMergeOfMusicAndClip()
    {
        Utils::clearTemp();
        QTemporaryDir dir;
        const QString raw = dir.filePath("raw.mp4");
        // 3.5 s of test picture at 25 frames per second, longer than the project.
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "3.5",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", raw}));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1, 330));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "clip.mp3", 0.5, 880));

        MergeSnapshot s;
        s.musicFile = "music.mp3";
        s.musicRepeat = true;
        // 2000 ms of image, then a clip of 500 + 500 ms whose sound comes in at 2500 ms, then 500
        // ms more: 3500 ms, cut at 3 s.
        s.items = {item(0, 1000, 500, 500), clip(0, 0, 500, 0, 500, false, "clip.mp3"),
                   item(0, 0, 0, 500)};
        // A file of this name already exists and must be replaced by the merged film.
        const QString out = dir.filePath("film #1.mp4");
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older film of that name");
        old.close();
        MergeTools tools;
        QVERIFY(SoundMerge::merge(s, raw, out, tools));

        // The picture keeps the raw film's h264 at 160x120 and 25 fps, and the sound comes out as
        // aac.
        QCOMPARE(TestMedia::probeStreams(out), (QStringList{"h264|video|160|120|25/1", "aac|audio|0/0"}));
        QCOMPARE(TestMedia::probeDuration(out) >= 2.9 && TestMedia::probeDuration(out) <= 3.2, true);
        const QString sound = dir.filePath("sound.wav");
        QVERIFY(TestMedia::runFfmpeg({"-i", out, "-vn", sound}));
        const double amplitude = TestMedia::maxAmplitude(sound);
        // A peak above 0.05 shows the looped music or the clip is heard.
        QVERIFY2(amplitude > 0.05, qPrintable(QString::number(amplitude)));
    }
};

// Builds the application object that the progress dialog and its deferred deletion in
// closingQuestion need.
QTEST_MAIN(TestSoundMerge)
#include "tst_soundmerge.moc"
