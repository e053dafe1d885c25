#include "fakeprompts.h"
#include "media.h"
#include "projectmanager.h"
#include "slide.h"
#include "soundmerge.h"
#include "utils.h"

#include <QDir>
#include <QProgressDialog>
#include <QtConcurrent>
#include <QtTest>

namespace {

// Answers for the tools and a record of every run, in order.
class FakeTools : public MergeTools
{
public:
    QMap<QString, double> durations;
    QSet<QString> empty; // files that are missing or hold nothing
    QSet<QString> undecodable;
    QString soxAnswer;
    bool replaceWorks = true;
    QStringList calls;
    int temps = 0;

    double duration(const QString& path) override { return durations.value(path, 0); }
    QString tempFile(const QString& suffix) override
    {
        return "/w/t" + QString::number(++temps) + suffix;
    }
    QString delayTrack(const QString& name, double offsetMs) override
    {
        calls << QString("delay %1 %2").arg(name).arg(offsetMs);
        return offsetMs > 0 ? "late-" + name : name;
    }
    QString asWav(const QString& path) override
    {
        calls << "wav " + path;
        return undecodable.contains(path) ? QString() : path + ".wav";
    }
    QString ffmpeg(const QStringList& args) override
    {
        calls << "ffmpeg " + args.join(' ');
        return QString();
    }
    QString sox(const QStringList& args) override
    {
        calls << "sox " + args.join(' ');
        return soxAnswer;
    }
    bool copy(const QString& from, const QString& to) override
    {
        calls << "copy " + from + " " + to;
        return true;
    }
    bool hasContent(const QString& path) override { return !empty.contains(path); }
    bool replace(const QString& from, const QString& to) override
    {
        calls << "replace " + from + " " + to;
        return replaceWorks;
    }
};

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

QString work(const QString& name)
{
    return SoundMerge::workPath(name);
}

// The last two steps: the cut into a working file, which then takes the
// output's place. A film with sound has it padded with silence to the cut.
QStringList cutTo(const QString& input, int seconds, const QString& film, bool sound = true)
{
    const QString pad = sound ? QString(" -af apad=whole_dur=%1").arg(seconds) : QString();
    return {QString("ffmpeg -y -ss 0 -t %1 -i %2%3 -strict experimental %4")
                .arg(seconds)
                .arg(input, pad, film),
            "replace " + film + " /out.mp4"};
}

} // namespace

class TestSoundMerge : public QObject
{
    Q_OBJECT

private slots:
    void mergePlan_data()
    {
        QTest::addColumn<MergeSnapshot>("snapshot");
        QTest::addColumn<double>("musicMs");
        QTest::addColumn<QString>("soxAnswer");
        QTest::addColumn<QStringList>("expected");

        const double video = 25000;
        const QString raw = "/raw.mp4";
        MergeSnapshot s;
        s.items = {item(0, 3000, 500, 500)};

        QTest::newRow("no sound at all: only the cut, from the raw video")
            << s << 0.0 << "" << cutTo(raw, 4, "/w/t2.mp4", false);

        MergeSnapshot music = s;
        music.musicFile = "m.mp3";
        music.musicVolume = 40;
        QTest::newRow("music only at volume 40 goes in at full level")
            << music << 10000.0 << ""
            << QStringList{"copy " + work("m.mp3") + " /w/t2.mp3",
                           "ffmpeg -y -i /raw.mp4 -i /w/t2.mp3 -c copy -map 0:0 -map 1:0 /w/t3.mp4"}
                   + cutTo("/w/t3.mp4", 4, "/w/t4.mp4");

        MergeSnapshot voice = s;
        voice.voiceOverFile = "v.mp3";
        voice.voiceOverVolume = 30;
        QTest::newRow("voice-over only, unchanged")
            << voice << 0.0 << ""
            << QStringList{"copy " + work("v.mp3") + " /w/t1.mp3",
                           "ffmpeg -y -i /raw.mp4 -i /w/t1.mp3 -c copy -map 0:0 -map 1:0 /w/t2.mp4"}
                   + cutTo("/w/t2.mp4", 4, "/w/t3.mp4");

        MergeSnapshot both = music;
        both.voiceOverFile = "v.mp3";
        both.musicVolume = 50;
        both.voiceOverVolume = 100;
        const QString mix = "sox -m -v 0.5 /w/t2.mp3 -v 1 " + work("v.mp3") + " /w/t1.mp3";
        QTest::newRow("music and voice-over mixed at their volumes")
            << both << 10000.0 << ""
            << QStringList{"copy " + work("m.mp3") + " /w/t2.mp3", mix,
                           "ffmpeg -y -i /raw.mp4 -i /w/t1.mp3 -c copy -map 0:0 -map 1:0 /w/t3.mp4"}
                   + cutTo("/w/t3.mp4", 4, "/w/t4.mp4");
        QTest::newRow("a failed mix falls back to the music")
            << both << 10000.0 << "sox FAIL formats"
            << QStringList{"copy " + work("m.mp3") + " /w/t2.mp3", mix,
                           "ffmpeg -y -i /raw.mp4 -i /w/t2.mp3 -c copy -map 0:0 -map 1:0 /w/t3.mp4"}
                   + cutTo("/w/t3.mp4", 4, "/w/t4.mp4");

        MergeSnapshot loop = music;
        loop.musicRepeat = true;
        const QStringList looped =
            QStringList{"sox " + work("m.mp3") + " /w/t2.mp3 repeat 3",
                        "copy " + work("m.mp3") + " /w/t2.mp3",
                        "ffmpeg -y -i /raw.mp4 -i /w/t2.mp3 -c copy -map 0:0 -map 1:0 /w/t3.mp4"}
            + cutTo("/w/t3.mp4", 4, "/w/t4.mp4");
        QTest::newRow("10000 ms of music looped over 25000 plays 3 more times")
            << loop << 10000.0 << "" << looped;
        QStringList exact = looped;
        exact[0] = "sox " + work("m.mp3") + " /w/t2.mp3 repeat 2";
        QTest::newRow("over 12500 ms: no rest, 2") << loop << 12500.0 << "" << exact;
        QStringList once = looped;
        once.removeFirst();
        QTest::newRow("unreadable music length: no repeat, no division by zero")
            << loop << 0.0 << "" << once;

        MergeSnapshot clips;
        clips.items = {clip(0, 3000, 500, 500, 10000, true, "a.mp3"),
                       clip(2000, 0, 500, 500, 2000, false, "b.mp3"), item(0, 0, 0, 499)};
        const QStringList delays{"delay a.mp3 3500", "delay b.mp3 16500"};
        const QString silence =
            "ffmpeg -f lavfi -i aevalsrc=0 -t 25 -q:a 9 -ac 2 -acodec libmp3lame /w/t1.mp3";
        auto mixClips = [](const QString& base, const QString& mix) {
            return "sox -m -v 1 " + base + " -v 1 " + work("late-a.mp3") + " -v 1 "
                   + work("late-b.mp3") + " " + mix;
        };
        auto join = [](const QString& sound, const QString& joined) {
            return "ffmpeg -y -i /raw.mp4 -i " + sound + " -c copy -map 0:0 -map 1:0 " + joined;
        };
        QTest::newRow("clips only, over silence of the video's length; cut at 19 s")
            << clips << 0.0 << ""
            << delays + QStringList{silence, "wav /w/t1.mp3", mixClips("/w/t1.mp3.wav", "/w/t2.wav"),
                                    join("/w/t2.wav", "/w/t3.mkv")}
                   + cutTo("/w/t3.mkv", 19, "/w/t4.mp4");
        QTest::newRow("a failed clip mix keeps the base sound without the clips")
            << clips << 0.0 << "sox FAIL formats: can't open input file"
            << delays + QStringList{silence, "wav /w/t1.mp3", mixClips("/w/t1.mp3.wav", "/w/t2.wav"),
                                    join("/w/t1.mp3", "/w/t3.mp4")}
                   + cutTo("/w/t3.mp4", 19, "/w/t4.mp4");

        MergeSnapshot missing = clips;
        missing.items[0].audioTrackFile = "silent.mp3";
        QTest::newRow("a clip without sound is left out, the other keeps its sound")
            << missing << 0.0 << ""
            << QStringList{"delay b.mp3 16500", silence, "wav /w/t1.mp3",
                           "sox -m -v 1 /w/t1.mp3.wav -v 1 " + work("late-b.mp3") + " /w/t2.wav",
                           join("/w/t2.wav", "/w/t3.mkv")}
                   + cutTo("/w/t3.mkv", 19, "/w/t4.mp4");

        MergeSnapshot everything = clips;
        everything.musicFile = "m.mp3";
        everything.musicVolume = 50;
        everything.voiceOverFile = "v.mp3";
        QTest::newRow("music, voice-over and clips together")
            << everything << 10000.0 << ""
            << delays
                   + QStringList{"copy " + work("m.mp3") + " /w/t2.mp3",
                                 "sox -m -v 0.5 /w/t2.mp3 -v 1 " + work("v.mp3") + " /w/t1.mp3",
                                 "wav /w/t1.mp3", mixClips("/w/t1.mp3.wav", "/w/t3.wav"),
                                 join("/w/t3.wav", "/w/t4.mkv")}
                   + cutTo("/w/t4.mkv", 19, "/w/t5.mp4");

        MergeSnapshot musicAndClips = clips;
        musicAndClips.musicFile = "m.mp3";
        QTest::newRow("music and clips: the music goes into the clip mix decoded")
            << musicAndClips << 10000.0 << ""
            << delays
                   + QStringList{"copy " + work("m.mp3") + " /w/t2.mp3", "wav /w/t2.mp3",
                                 mixClips("/w/t2.mp3.wav", "/w/t3.wav"),
                                 join("/w/t3.wav", "/w/t4.mkv")}
                   + cutTo("/w/t4.mkv", 19, "/w/t5.mp4");

        MergeSnapshot voiceAndClips = clips;
        voiceAndClips.voiceOverFile = "v.mp3";
        voiceAndClips.voiceOverVolume = 30;
        QTest::newRow("voice-over and clips: the clips over the voice-over as it is")
            << voiceAndClips << 0.0 << ""
            << delays
                   + QStringList{"copy " + work("v.mp3") + " /w/t1.mp3", "wav /w/t1.mp3",
                                 mixClips("/w/t1.mp3.wav", "/w/t2.wav"),
                                 join("/w/t2.wav", "/w/t3.mkv")}
                   + cutTo("/w/t3.mkv", 19, "/w/t4.mp4");

        QStringList longer = looped;
        longer[0] = "sox " + work("m.mp3") + " /w/t2.mp3 repeat 1";
        QTest::newRow("music longer than the film: n = 0 and the rest, 1")
            << loop << 30000.0 << "" << longer;

        MergeSnapshot odd;
        odd.items = {item(0, 11999, 500, 500)};
        QTest::newRow("a project of 12999 ms is cut at 12")
            << odd << 0.0 << ""
            << cutTo("/raw.mp4", 12, "/w/t2.mp4", false);
        Q_UNUSED(video);
    }

    void mergePlan()
    {
        QFETCH(MergeSnapshot, snapshot);
        QFETCH(double, musicMs);
        QFETCH(QString, soxAnswer);
        QFETCH(QStringList, expected);
        FakeTools tools;
        tools.durations["/raw.mp4"] = 25000;
        tools.durations[work("m.mp3")] = musicMs;
        tools.empty << work("silent.mp3");
        tools.soxAnswer = soxAnswer;
        SoundMerge::merge(snapshot, "/raw.mp4", "/out.mp4", tools);
        QCOMPARE(tools.calls, expected);
    }

    void anUndecodableBaseGoesIntoTheClipMixAsItIs()
    {
        MergeSnapshot s;
        s.musicFile = "m.mp3";
        s.items = {clip(0, 0, 500, 500, 2000, false, "a.mp3")};
        FakeTools tools;
        tools.durations["/raw.mp4"] = 3000;
        tools.undecodable << "/w/t2.mp3";
        SoundMerge::merge(s, "/raw.mp4", "/out.mp4", tools);
        QVERIFY(tools.calls.contains("wav /w/t2.mp3"));
        QVERIFY(tools.calls.contains("sox -m -v 1 /w/t2.mp3 -v 1 " + work("late-a.mp3")
                                     + " /w/t3.wav"));
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("volume 100") << 1.0 << "1";
        QTest::newRow("volume 50") << 0.5 << "0.5";
        QTest::newRow("volume 33") << 0.33 << "0.33";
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
        const qint64 day = Slide::kMaxDuration;
        const int d = int(day);
        // Seven items of a day in every timing, then a clip that the slide's
        // end cuts off before its sound would start.
        QList<MergeSnapshot::Item> items;
        for (int i = 0; i < 7; ++i)
            items << item(d, d, d, d);
        items << clip(0, 0, 0, 0, d, false, "never.mp3");
        QCOMPARE(SoundMerge::projectLength(items), day);
        QVERIFY(SoundMerge::clipTracks(items).isEmpty());

        // Thirty slides of a day, each opened by a clip whose sound starts
        // after an hour.
        const int hour = 60 * 60 * 1000;
        items.clear();
        for (int slide = 0; slide < 30; ++slide) {
            MergeSnapshot::Item opening = clip(hour, 0, 0, 0, d - hour, false, "c.mp3");
            opening.slide = slide;
            items << opening;
        }
        QCOMPARE(SoundMerge::projectLength(items), 30 * day);
        const QList<SoundMerge::ClipTrack> tracks = SoundMerge::clipTracks(items);
        QCOMPARE(tracks.size(), 30);
        QCOMPARE(tracks.last().delayMs, 29 * day + hour);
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
        const QString out = dir.filePath("my film #1.mp4");
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not empty");
        f.close();
        ProjectManager pm;
        pm.exportOutputPath = out;
        pm.mergeFuture = QtConcurrent::run([written]() { return written; });
        pm.mergeFuture.waitForFinished();
        pm.progressDialog = new QProgressDialog();
        QPointer<QProgressDialog> dialog = pm.progressDialog;
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        prompts.urlAnswers << desktopOpens;
        pm.OnMergeSoundFinished();
        QCOMPARE(prompts.asked.first().kind, asked);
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
        QVERIFY(!pm.progressDialog);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    void mergeSaysWhetherItWroteTheFilm_data()
    {
        QTest::addColumn<bool>("cutWroteNothing");
        QTest::addColumn<bool>("replaceWorks");
        QTest::addColumn<bool>("written");
        QTest::newRow("cut and put in place") << false << true << true;
        QTest::newRow("the cut wrote nothing: the output is left alone") << true << true << false;
        QTest::newRow("the output could not be replaced") << false << false << false;
    }

    void mergeSaysWhetherItWroteTheFilm()
    {
        QFETCH(bool, cutWroteNothing);
        QFETCH(bool, replaceWorks);
        QFETCH(bool, written);
        MergeSnapshot s;
        s.items = {item(0, 3000, 500, 500)};
        FakeTools tools;
        tools.replaceWorks = replaceWorks;
        if (cutWroteNothing)
            tools.empty << "/w/t2.mp4";
        QCOMPARE(SoundMerge::merge(s, "/raw.mp4", "/out.mp4", tools), written);
        QCOMPARE(tools.calls.last().startsWith("replace"), !cutWroteNothing);
    }

    void failedMergeOverAnOldOutput()
    {
        // A raw film that ffmpeg cannot read, and a film of the same name
        // from an earlier export.
        Utils::clearTemp();
        QTemporaryDir dir;
        const QString raw = TEMP_WORK_PATH + "raw.mp4";
        QFile broken(raw);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no film in here");
        broken.close();
        const QString out = dir.filePath("old film.mp4");
        QVERIFY(TestMedia::makeClip(out, 1, false));
        const QByteArray old = [&out]() {
            QFile f(out);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        ProjectManager pm;
        FakePrompts prompts;
        pm.OnFinishExport(raw, out);
        QCOMPARE(prompts.count("question"), 0);
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.first().title, QString("Export failed"));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
    }

    void realMergeOfMusicAndClip()
    {
        Utils::clearTemp();
        QTemporaryDir dir;
        const QString raw = dir.filePath("raw.mp4");
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "3.5",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", raw}));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1, 330));
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "clip.mp3", 0.5, 880));

        MergeSnapshot s;
        s.musicFile = "music.mp3";
        s.musicRepeat = true;
        s.items = {item(0, 1000, 500, 500), clip(0, 0, 500, 0, 500, false, "clip.mp3"),
                   item(0, 0, 0, 500)};
        const QString out = dir.filePath("film #1.mp4");
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older film of that name");
        old.close();
        MergeTools tools;
        QVERIFY(SoundMerge::merge(s, raw, out, tools));

        QCOMPARE(TestMedia::probeStreams(out), (QStringList{"h264|video|160|120|25/1", "aac|audio|0/0"}));
        QCOMPARE(TestMedia::probeDuration(out) >= 2.9 && TestMedia::probeDuration(out) <= 3.2, true);
        const QString sound = dir.filePath("sound.wav");
        QVERIFY(TestMedia::runFfmpeg({"-i", out, "-vn", sound}));
        const double amplitude = TestMedia::maxAmplitude(sound);
        QVERIFY2(amplitude > 0.05, qPrintable(QString::number(amplitude)));
    }
};

QTEST_MAIN(TestSoundMerge)
#include "tst_soundmerge.moc"
