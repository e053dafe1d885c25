#include "fakeprompts.h"
#include "media.h"
#include "musiclibrary.h"
#include "projectsettings.h"
#include "soundmerge.h"
#include "soundplayerthread.h"
#include "testfiles.h"
#include "utils.h"
#include "videoitem.h"
#include "vodialog.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

// What the tools and the players take from a project: each file only as the
// kind of media the program expects of it. A project's file of a few lines
// that lists other files, a streaming playlist, is read by its content,
// whatever its name: read so, the film's sound, a clip's frames or the
// preview would come from files anywhere on the user's disk. On every road such a file is a track or clip that cannot
// be read, and nothing of what it lists is read.
class TestProjectMedia : public QObject
{
    Q_OBJECT

    QTemporaryDir elsewhere; // the user's disk, outside the project
    QString outsideTone;
    QString outsideClip;
    QString rawFilm;

    // A streaming playlist of one file of the user's disk, five lines
    // written into the working folder under a project's name. (ffmpeg takes
    // no other list by its content: an M3U list without the streaming tags
    // is no format ffmpeg knows, and a concat script naming a file outside its
    // own folder is refused.)
    static bool writeList(const QString& name, const QString& target)
    {
        const QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\n"
                                + QFile::encodeName(target) + "\n#EXT-X-ENDLIST\n";
        return !TestFiles::writeBytes(TEMP_WORK_PATH + name, text).isEmpty();
    }

    // A merge of a two-second film with one picture, the snapshot's sound
    // and the output given; what it said when it did not write the film.
    QString mergeFailure(MergeSnapshot snapshot, const QString& output)
    {
        MergeSnapshot::Item picture;
        picture.drawingtime = 2000;
        snapshot.items.prepend(picture);
        MergeTools tools;
        QString failure;
        if (SoundMerge::merge(snapshot, rawFilm, output, tools, &failure))
            return QString();
        return failure.isEmpty() ? QString("not written") : failure;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(elsewhere.isValid());
        outsideTone = elsewhere.filePath("anything.mp3");
        outsideClip = elsewhere.filePath("anything.mp4");
        rawFilm = elsewhere.filePath("raw.mp4");
        QVERIFY(TestMedia::makeTone(outsideTone, 3, 1000));
        QVERIFY(TestMedia::makeClip(outsideClip, 2, true));
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t",
                                      "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", rawFilm}));
    }

    void init() { Utils::clearTemp(); }

    void listsAreNeverRead_data()
    {
        QTest::addColumn<QString>("road");
        for (const char* road : {"the music in the film", "the voice-over in the film",
                                 "a clip's sound in the film", "a track's length",
                                 "a clip's length", "a clip's sound track", "a clip's frames",
                                 "the music window's conversion", "a tool's input of no kind"})
            QTest::newRow(road) << QString(road);
    }

    void listsAreNeverRead()
    {
        QFETCH(QString, road);
        const bool isClip = road.startsWith("a clip's") && !road.endsWith("in the film");
        const QString name = isClip ? "clip.mp4" : "music.mp3";
        QVERIFY(writeList(name, isClip ? outsideClip : outsideTone));
        const QString path = TEMP_WORK_PATH + name;
        const QString film = elsewhere.filePath("film.mp4");
        QFile::remove(film);

        if (road == "the music in the film") {
            MergeSnapshot snapshot;
            snapshot.musicFile = name;
            QCOMPARE(mergeFailure(snapshot, film), QString("The music music.mp3 could not be read."));
            QVERIFY(!QFileInfo::exists(film));
        } else if (road == "the voice-over in the film") {
            MergeSnapshot snapshot;
            snapshot.voiceOverFile = name;
            QCOMPARE(mergeFailure(snapshot, film),
                     QString("The voice-over music.mp3 could not be read."));
            QVERIFY(!QFileInfo::exists(film));
        } else if (road == "a clip's sound in the film") {
            MergeSnapshot snapshot;
            MergeSnapshot::Item clip;
            clip.kind = ITEM_VIDEO;
            clip.videoduration = 1000;
            clip.audioTrackFile = name;
            snapshot.items << clip;
            QVERIFY(mergeFailure(snapshot, film).startsWith("The sound of the video clip"));
            QVERIFY(!QFileInfo::exists(film));
        } else if (road == "a track's length") {
            QCOMPARE(Utils::getMediaDuration(path), 0.0);
        } else if (road == "a clip's length") {
            QCOMPARE(Utils::getMediaDuration(path), 0.0);
        } else if (road == "a clip's sound track") {
            QCOMPARE(Utils::getAudioTrackFromVideo(path), QString());
        } else if (road == "a clip's frames") {
            const QString folder = Utils::getTempFile("");
            VideoItem::getVideoFrames(path, folder, VIDEO_QUALITY_HIGH);
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        } else if (road == "the music window's conversion") {
            MusicLibrary::processMusic(path, "converted.mp3");
            QVERIFY(!QFileInfo::exists(TEMP_WORK_PATH + "converted.mp3"));
        } else {
            const QString out = TEMP_WORK_PATH + "decoded.wav";
            QVERIFY(!Utils::runFFMPEG({"-y", "-i", path, out}).succeeded);
            QVERIFY(QFileInfo(out).size() <= 0);
        }
    }

    // What the program writes and reads itself goes through as before.
    void mediaOfTheirKindAreRead()
    {
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 2, 500));
        QVERIFY(QFile::copy(outsideClip, TEMP_WORK_PATH + "clip.mp4"));
        const QString film = elsewhere.filePath("film.mp4");
        QFile::remove(film);
        MergeSnapshot snapshot;
        snapshot.musicFile = "music.mp3";
        QCOMPARE(mergeFailure(snapshot, film), QString());
        QCOMPARE(TestMedia::probeAudioStreams(film).size(), 1);
        QVERIFY(qAbs(Utils::getMediaDuration(TEMP_WORK_PATH + "clip.mp4",
                                             Utils::MediaKind::Clip) - 2000) < 80);
        QVERIFY(!Utils::getAudioTrackFromVideo(TEMP_WORK_PATH + "clip.mp4").isEmpty());
        MusicLibrary::processMusic(outsideTone, "converted.mp3");
        QCOMPARE(TestMedia::probeAudioStreams(TEMP_WORK_PATH + "converted.mp3"),
                 QStringList{"mp3|44100|2"});
    }

    // A sound file the user chooses or records may be of any plain kind; a
    // track of the project is an MP3, as the windows write it.
    void kindsOfSoundFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("asSoundFile");
        QTest::addColumn<bool>("asTrack");
        QTest::newRow("MP3") << "sound.mp3" << true << true;
        QTest::newRow("WAV") << "sound.wav" << true << false;
        QTest::newRow("Ogg Vorbis") << "sound.ogg" << true << false;
        QTest::newRow("FLAC") << "sound.flac" << true << false;
        QTest::newRow("AAC in MP4") << "sound.m4a" << true << false;
        QTest::newRow("an MP4 clip") << "clip.mp4" << true << false;
    }

    void kindsOfSoundFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, asSoundFile);
        QFETCH(bool, asTrack);
        const QString path = elsewhere.filePath(file);
        if (!QFileInfo::exists(path)) {
            QVERIFY(file == "clip.mp4" ? QFile::copy(outsideClip, path)
                                       : TestMedia::makeTone(path, 1, 500));
        }
        QCOMPARE(Utils::isReadableAs(path, Utils::MediaKind::SoundFile), asSoundFile);
        QCOMPARE(Utils::isReadableAs(path, Utils::MediaKind::Track), asTrack);
        QCOMPARE(Utils::getMediaDuration(path, Utils::MediaKind::SoundFile) > 0, asSoundFile);
        QCOMPARE(Utils::getMediaDuration(path, Utils::MediaKind::Track) > 0, asTrack);
    }

    void playersPlayOnlyTracks_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("isList");
        for (const char* player :
             {"the preview's music", "the music window", "the voice-over window"}) {
            QTest::newRow(qPrintable(QString(player) + ": a streaming playlist"))
                << QString(player) << true;
            QTest::newRow(qPrintable(QString(player) + ": a track")) << QString(player) << false;
        }
    }

    // The preview and the windows play the project's tracks with GStreamer,
    // which takes a file by its content too: with its playlist reader
    // installed, as on many desktops, it plays what a playlist lists. A file
    // that is no track is never handed to a player.
    void playersPlayOnlyTracks()
    {
        QFETCH(QString, player);
        QFETCH(bool, isList);
        if (isList)
            QVERIFY(writeList("music.mp3", outsideTone));
        else
            QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "music.mp3", 1, 500));
        const QUrl file = QUrl::fromLocalFile(TEMP_WORK_PATH + "music.mp3");
        QMediaPlayer* played = nullptr;
        SoundPlayerThread preview;
        std::unique_ptr<MusicLibrary> music;
        std::unique_ptr<VODialog> voiceOver;
        FakePrompts prompts;
        if (player == "the preview's music") {
            preview.audioFile = "music.mp3";
            preview.start();
            QVERIFY(preview.wait(10000));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            played = &preview.player;
        } else if (player == "the music window") {
            music = std::make_unique<MusicLibrary>();
            music->showProjectMusic("music.mp3", 100, false);
            music->playButton.pressed();
            played = &music->player;
        } else {
            voiceOver = std::make_unique<VODialog>();
            voiceOver->showProjectVoiceOver("music.mp3", 100);
            voiceOver->playButton.pressed();
            played = &voiceOver->player;
        }
        QCOMPARE(played->media().request().url(), isList ? QUrl() : file);
        played->stop();
    }
};

QTEST_MAIN(TestProjectMedia)
#include "tst_projectmedia.moc"
