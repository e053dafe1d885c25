#include "diskallowance.h"
#include "media.h"
#include "projectsettings.h"
#include "pulse.h"
#include "utils.h"
#include "videoitem.h"

#include <QDir>
#include <QDomDocument>
#include <QImage>
#include <QtTest>

#include <memory>

// The video item: frames by time, extraction, its item element and its sound.
class TestVideoItem : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    QString clipWithSound;
    QString silentClip;

    // Frame k of a made-up clip is a 16x12 picture of one colour that names k.
    static QColor frameColour(int k) { return QColor(k % 256, 40 + k / 256 * 60, 200); }

    static QString makeFrameFolder(int count)
    {
        QList<int> numbers;
        for (int k = 0; k < count; ++k)
            numbers << k + 1;
        return makeFrameFolder(numbers);
    }

    // Frames of these numbers, the k-th of them in the colour that names k.
    static QString makeFrameFolder(const QList<int>& numbers)
    {
        const QString folder = Utils::getTempFile("");
        QDir().mkdir(folder);
        for (int k = 0; k < numbers.size(); ++k) {
            QImage frame(16, 12, QImage::Format_RGB32);
            frame.fill(frameColour(k));
            frame.save(folder + QString("/image-%1.png").arg(numbers.at(k), 8, 10, QChar('0')));
        }
        return folder;
    }

    // A 32x24 clip of a red picture and, gapSeconds later, a blue one.
    static bool makeTwoPicturesApart(const QString& path, double gapSeconds)
    {
        return TestMedia::runFfmpeg(
            {"-f", "lavfi", "-i",
             "color=c=red:s=32x24:r=25:d=0.08,drawbox=c=blue:t=fill:enable='eq(n,1)'", "-vf",
             QString("setpts='if(eq(N,0),0,%1/TB)'").arg(gapSeconds), "-fps_mode", "passthrough",
             "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    }

    // The colour at the middle of the frame the item shows.
    static QColor shownColour(const VideoItem& item)
    {
        const QImage image = item.videoFrame.toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    // An item of the frames' own size, as an extraction at that canvas size gives.
    static std::unique_ptr<VideoItem> itemOver(const QString& folder)
    {
        auto item = std::make_unique<VideoItem>();
        item->naturalWidth = item->width = 16;
        item->naturalHeight = item->height = 12;
        item->setVideoFramesPath(folder);
        return item;
    }

    // Which frame the item's video frame shows, -1 for none.
    static int shownFrame(const VideoItem& item)
    {
        if (item.videoFrame.isNull())
            return -1;
        const QImage image = item.videoFrame.toImage();
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.red() + (c.green() - 40) / 60 * 256;
    }

    static QString xmlOf(VideoItem& item)
    {
        QString text;
        QXmlStreamWriter writer(&text);
        item.getXML(writer);
        return text;
    }

    static void read(VideoItem& item, const QString& xml)
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        item.fromXML(doc.documentElement());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Utils::clearTemp();
        clipWithSound = scratch.filePath("with sound.mp4");
        silentClip = scratch.filePath("silent.mp4");
        QVERIFY(TestMedia::makeMarkedClip(clipWithSound, 1, 0.48, 1000));
        QVERIFY(TestMedia::makeMarkedClip(silentClip, 1, 0.48, 0));
        qInfo() << "PulseAudio server" << (TestPulse::serverRunning() ? "running" : "not running");
    }

    void init() { ProjectSettings::resetCanvasDefaults(); }

    void extensions_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("extension");
        QTest::newRow("high quality: PNG") << 0 << ".png";
        QTest::newRow("normal: JPEG") << 1 << ".jpg";
        QTest::newRow("any other value: JPEG") << 7 << ".jpg";
    }

    void extensions()
    {
        QFETCH(int, quality);
        QFETCH(QString, extension);
        QCOMPARE(VideoItem::getImageExtension(quality), extension);
    }

    void frameForATime_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("ms");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 ms: frame 0") << 250 << 0.0 << 0;
        QTest::newRow("39 ms: still frame 0") << 250 << 39.0 << 0;
        QTest::newRow("40 ms: frame 1") << 250 << 40.0 << 1;
        QTest::newRow("1000 ms: frame 25") << 250 << 1000.0 << 25;
        QTest::newRow("9960 ms: the last frame, 249") << 250 << 9960.0 << 249;
        QTest::newRow("10000 ms on 250 frames: the last frame stays") << 250 << 10000.0 << 249;
        QTest::newRow("far past the end: the last frame") << 250 << 1e12 << 249;
        QTest::newRow("-39 ms truncates toward zero: frame 0") << 250 << -39.0 << 0;
        QTest::newRow("-40 ms: nothing") << 250 << -40.0 << -1;
        QTest::newRow("an empty frame folder: nothing") << 0 << 0.0 << -1;
    }

    void frameForATime()
    {
        QFETCH(int, frames);
        QFETCH(double, ms);
        QFETCH(int, expected);
        auto item = itemOver(makeFrameFolder(frames));
        QCOMPARE(item->frameFiles.size(), frames);
        item->updateVideoFrame(ms);
        QCOMPARE(shownFrame(*item), expected);
        // A time with no frame leaves the frame shown before.
        if (expected < 0 && frames > 0) {
            item->updateVideoFrame(40);
            item->updateVideoFrame(ms);
            QCOMPARE(shownFrame(*item), 1);
        }
    }

    void aFrameStandsUntilTheNext_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<int>("expected");
        // Frames at places 0, 4 and 8 (0, 160 and 320 ms), as a clip of a
        // picture every 160 ms gives them.
        QTest::newRow("0 ms: the first") << 0.0 << 0;
        QTest::newRow("159 ms: still the first") << 159.0 << 0;
        QTest::newRow("160 ms: the second") << 160.0 << 1;
        QTest::newRow("319 ms: still the second") << 319.0 << 1;
        QTest::newRow("320 ms: the third") << 320.0 << 2;
        QTest::newRow("long after: the last stays") << 60000.0 << 2;
    }

    void aFrameStandsUntilTheNext()
    {
        QFETCH(double, ms);
        QFETCH(int, expected);
        auto item = itemOver(makeFrameFolder(QList<int>{1, 5, 9}));
        QCOMPARE(item->frameFiles.size(), 3);
        item->updateVideoFrame(ms);
        QCOMPARE(shownFrame(*item), expected);
    }

    void frameFollowsTheItemsSizeAndTurn()
    {
        auto item = itemOver(makeFrameFolder(3));
        item->resize = 10;
        item->rotation = 90;
        item->update(true);
        item->updateVideoFrame(80);
        // Enlarged by 10 on each side along the diagonal, in the square that
        // holds it at any turn; the centre shows frame 2.
        const int side = int(std::sqrt(16.0 * 16 + 12 * 12) + 20 + 2);
        QCOMPARE(item->videoFrame.size(), QSize(side, side));
        QCOMPARE(shownFrame(*item), 2);
        // Turned a quarter: the frame stands upright now, taller than wide.
        const QImage image = item->videoFrame.toImage();
        const int c = side / 2;
        QCOMPARE(image.pixelColor(c, c - 14).alpha(), 255);
        QCOMPARE(image.pixelColor(c - 14, c).alpha(), 0);
    }

    // A clip that has played shows the frame due at its end, rendered at the
    // size and turn the item has when it is shown, not those it had when
    // its frame was last rendered.
    void frameAtRest()
    {
        auto item = itemOver(makeFrameFolder(12));
        item->videoduration = 400;
        item->showFrameAtRest();
        QCOMPARE(shownFrame(*item), 10);
        const qint64 rendered = item->videoFrame.cacheKey();
        const int side = int(std::sqrt(16.0 * 16 + 12 * 12) + 2);
        QCOMPARE(item->videoFrame.size(), QSize(side, side));
        // Asked again, the same frame is not rendered again.
        item->showFrameAtRest();
        item->updateVideoFrame(400);
        QCOMPARE(item->videoFrame.cacheKey(), rendered);

        item->resize = 10;
        item->rotation = 90;
        item->update(true);
        item->showFrameAtRest();
        QCOMPARE(item->videoFrame.size(), QSize(side + 20, side + 20));
        QCOMPARE(shownFrame(*item), 10);
        const QImage turned = item->videoFrame.toImage();
        const int c = (side + 20) / 2;
        QCOMPARE(turned.pixelColor(c, c - 14).alpha(), 255);
        QCOMPARE(turned.pixelColor(c - 14, c).alpha(), 0);

        // A clip longer than its frames: the last one stays.
        item->videoduration = 10000;
        item->showFrameAtRest();
        QCOMPARE(shownFrame(*item), 11);
    }

    // A clip's frames are held to the item's allowance as its picture is;
    // when the allowance changes the picture's size, the frame rendered at
    // the old one goes and the next is rendered at the new one.
    void clipFramesWithinTheAllowance()
    {
        const QString folder = makeFrameFolder(12);
        auto item = itemOver(folder);
        item->videoduration = 400;
        item->loadVideoFrame(folder + "/image-00000001.png", ".png");
        const int side = int(std::sqrt(16.0 * 16 + 12 * 12) + 2);
        item->showFrameAtRest();
        QCOMPARE(item->videoFrame.size(), QSize(side, side));
        QCOMPARE(shownFrame(*item), 10);

        item->setPictureAllowance(10 * 10 * 4);
        QCOMPARE(item->picture.size(), QSize(10, 10));
        QCOMPARE(item->videoFrame.cacheKey(), item->picture.cacheKey());
        item->showFrameAtRest();
        QCOMPARE(item->videoFrame.size(), QSize(10, 10));
        QCOMPARE(shownFrame(*item), 10);
        QCOMPARE(item->pictureBytes(), qint64(2 * 10 * 10 * 4));
    }

    void extractedFrames_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("PNG frames at 64x48") << int(VIDEO_QUALITY_HIGH) << QSize(64, 48);
        QTest::newRow("JPEG frames at an odd 65x49") << int(VIDEO_QUALITY_NORMAL) << QSize(65, 49);
    }

    void extractedFrames()
    {
        QFETCH(int, quality);
        QFETCH(QSize, canvas);
        ProjectSettings::nCanvasWidth = canvas.width();
        ProjectSettings::nCanvasHeight = canvas.height();
        const QString folder = Utils::getTempFile("");
        VideoItem::getVideoFrames(clipWithSound, folder, quality);
        VideoItem item;
        item.setVideoFramesPath(folder);
        // One second of clip, 25 frames; names in frame order.
        QVERIFY2(item.frameFiles.size() >= 25 && item.frameFiles.size() <= 26,
                 qPrintable(QString::number(item.frameFiles.size())));
        const QString ext = VideoItem::getImageExtension(quality);
        QCOMPARE(item.frameFiles.first().fileName(), "image-00000001" + ext);
        QCOMPARE(item.frameFiles.at(9).fileName(), "image-00000010" + ext);
        const QImage first(item.frameFiles.first().absoluteFilePath());
        QCOMPARE(first.size(), canvas);
        // Frame 12 is the clip at 480 ms: green from there on.
        const QImage marked(item.frameFiles.at(12).absoluteFilePath());
        const QColor c = marked.pixelColor(canvas.width() / 2, canvas.height() / 2);
        QVERIFY2(c.green() > 200 && c.red() < 60, qPrintable(c.name()));
        const QImage before(item.frameFiles.at(11).absoluteFilePath());
        QVERIFY(before.pixelColor(canvas.width() / 2, canvas.height() / 2).green() < 60);
    }

    void framesForATime_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("frames");
        QTest::newRow("0 ms: the first frame") << 0 << 1;
        QTest::newRow("39 ms: still one") << 39 << 1;
        QTest::newRow("40 ms: two") << 40 << 2;
        QTest::newRow("1000 ms: 25 and the one at its end") << 1000 << 26;
        QTest::newRow("a day: no overflow") << 24 * 60 * 60 * 1000 << 2160001;
        QTest::newRow("a negative time: the first frame") << -5 << 1;
    }

    void framesForATime()
    {
        QFETCH(int, ms);
        QFETCH(int, frames);
        QCOMPARE(VideoItem::framesFor(ms), frames);
    }

    void framesOnlyWhereTheClipHasPictures_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<QStringList>("frames");
        QTest::newRow("1000 ms in the project: the first picture, no copies of it")
            << 1000 << QStringList{"image-00000001.jpg"};
        QTest::newRow("the whole 601 s: its two pictures and nothing between")
            << 601040 << QStringList{"image-00000001.jpg", "image-00015026.jpg"};
        QTest::newRow("0 ms: the first frame only") << 0 << QStringList{"image-00000001.jpg"};
    }

    // Two pictures 601 s apart: ffmpeg at a steady 25 frames a second makes
    // a copy of the first for every 40 ms of the gap, 15,026 files, and a
    // clip of a few hundred bytes that claims a day fills the disk with two
    // million. A frame is made only where the clip has a picture, named by
    // its place in time; the item shows each until the next.
    void framesOnlyWhereTheClipHasPictures()
    {
        QFETCH(int, duration);
        QFETCH(QStringList, frames);
        ProjectSettings::nCanvasWidth = 16;
        ProjectSettings::nCanvasHeight = 12;
        const QString name = QFileInfo(Utils::getTempFile(".mp4")).fileName();
        QVERIFY(makeTwoPicturesApart(TEMP_WORK_PATH + name, 601));
        VideoItem item;
        read(item, QString("<item type=\"2\"><videofilename>%1</videofilename>"
                           "<videoduration>%2</videoduration></item>")
                       .arg(name)
                       .arg(duration));
        QCOMPARE(QDir(item.framesPath).entryList(QDir::Files, QDir::Name), frames);
        QCOMPARE(item.frameFiles.size(), frames.size());
        QCOMPARE(QSize(item.width, item.height), QSize(16, 12));
        item.updateVideoFrame(600999);
        QVERIFY2(shownColour(item).red() > 200, qPrintable(shownColour(item).name()));
        item.updateVideoFrame(601000);
        const QColor last = shownColour(item);
        QVERIFY2(frames.size() == 1 ? last.red() > 200 : last.blue() > 200, qPrintable(last.name()));
    }

    // A clip whose picture begins after its sound: its first picture stands
    // from the start, as the item's own picture does.
    void aClipWhosePictureBeginsLate()
    {
        ProjectSettings::nCanvasWidth = 16;
        ProjectSettings::nCanvasHeight = 12;
        const QString clip = Utils::getTempFile(".mp4");
        QVERIFY(TestMedia::runFfmpeg(
            {"-f", "lavfi", "-i",
             "color=c=red:s=32x24:r=25:d=1,drawbox=c=lime:t=fill:enable='gte(t,0.2)'", "-f",
             "lavfi", "-i", "sine=duration=1.5", "-vf", "setpts=PTS+0.48/TB", "-c:v", "libx264",
             "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
        const QString folder = Utils::getTempFile("");
        VideoItem::getVideoFrames(clip, folder, VIDEO_QUALITY_HIGH);
        auto item = itemOver(folder);
        QCOMPARE(item->frameFiles.first().fileName(), QString("image-00000001.png"));
        for (double ms : {0.0, 500.0}) {
            item->updateVideoFrame(ms);
            QVERIFY2(shownColour(*item).red() > 200, qPrintable(QString::number(ms)));
        }
        item->updateVideoFrame(700);
        QVERIFY2(shownColour(*item).green() > 200, qPrintable(shownColour(*item).name()));
    }

    void extractionWithinTheDiskAllowance_data()
    {
        QTest::addColumn<QString>("passed");
        QTest::newRow("by the frames: the later ones are left out") << "frames";
        QTest::newRow("by the sound: the clip goes without it") << "sound";
    }

    // What a clip's extraction writes never takes more of the disk than the
    // allowance leaves: the frames of its first part are kept, the rest and
    // what does not fit are left out, and the media say so.
    void extractionWithinTheDiskAllowance()
    {
        QFETCH(QString, passed);
        Utils::clearTemp();
        ProjectSettings::nCanvasWidth = 160;
        ProjectSettings::nCanvasHeight = 120;
        // Pictures that do not compress: some 50 KB a frame.
        const QString clip = TEMP_WORK_PATH + "noise.mp4";
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "cellauto=s=160x120:r=25", "-f",
                                      "lavfi", "-i", "sine=frequency=500", "-t", "2", "-c:v",
                                      "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
        EdgePass pass;
        const VideoItem::Media whole =
            VideoItem::extractMedia(clip, VIDEO_QUALITY_HIGH, false, pass, 2000);
        QVERIFY(!whole.cut);
        QCOMPARE(whole.frames.size(), 50);
        QVERIFY(!whole.track.isEmpty());
        const qint64 frameBytes = DiskAllowance::bytesIn(whole.folder);
        Utils::removeDir(whole.folder);
        QFile::remove(TEMP_WORK_PATH + whole.track);

        const qint64 room = passed == "frames" ? frameBytes / 3 : frameBytes + 1000;
        DiskAllowance::setProjectBytes(DiskAllowance::bytesIn(TEMP_WORK_PATH) + room);
        const VideoItem::Media media =
            VideoItem::extractMedia(clip, VIDEO_QUALITY_HIGH, false, pass, 2000);
        DiskAllowance::setProjectBytes(0);
        QVERIFY(media.cut);
        QVERIFY(!media.stopped);
        QVERIFY(media.track.isEmpty());
        QVERIFY(DiskAllowance::bytesIn(media.folder) <= room);
        const QStringList names = QDir(media.folder).entryList(QDir::Files, QDir::Name);
        if (passed == "frames") {
            // The first frames, one after the other.
            QVERIFY2(names.size() >= 5 && names.size() < 25, qPrintable(names.join(' ')));
            QCOMPARE(names.last(), FrameList::fileName(names.size(), ".png"));
            QCOMPARE(media.framesEndMs, qint64(names.size()) * 40);
        } else {
            QCOMPARE(names.size(), 50);
        }
        QCOMPARE(media.frames.size(), names.size());
        QCOMPARE(DiskAllowance::bytesIn(TEMP_WORK_PATH) - QFileInfo(clip).size(),
                 DiskAllowance::bytesIn(media.folder));
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("withSound");
        QTest::addColumn<bool>("sketch");
        QTest::addColumn<bool>("highQuality");
        QTest::newRow("plain clip with sound, JPEG frames") << true << false << false;
        QTest::newRow("sketch clip without sound, PNG frames") << false << true << true;
    }

    void roundTrip()
    {
        QFETCH(bool, withSound);
        QFETCH(bool, sketch);
        QFETCH(bool, highQuality);
        // As an import leaves it: the clip's copy in the working folder.
        auto original = std::make_unique<VideoItem>();
        original->videofilename = QFileInfo(Utils::getTempFile(".mp4")).fileName();
        QVERIFY(QFile::copy(withSound ? clipWithSound : silentClip,
                            TEMP_WORK_PATH + original->videofilename));
        original->videoduration = 1000;
        original->issketchvideo = sketch;
        original->ishighquality = highQuality;
        original->svgpath = "element-1.svg";
        original->width = 80;
        original->height = 60;
        original->itemindex = 2;
        original->x = 31;
        original->y = -7;
        original->rotation = 30;
        original->resize = 4;
        original->itempos = QPoint(30, -8);
        original->timebefore = 100;
        original->drawingtime = 1200;
        original->fadingtime = 300;
        original->timeafter = 400;
        original->drawingmode = STYLE_FADE_IN;
        original->dragdirection = DIRECTION_TOP;
        const QString xml = xmlOf(*original);

        // Opened on another canvas size: the frames come out at that size.
        ProjectSettings::nCanvasWidth = 40;
        ProjectSettings::nCanvasHeight = 30;
        VideoItem copy;
        read(copy, xml);
        QCOMPARE(copy.itemType, ITEM_VIDEO);
        QCOMPARE(copy.videofilename, original->videofilename);
        QCOMPARE(copy.videoduration, original->videoduration);
        QCOMPARE(copy.issketchvideo, sketch);
        QCOMPARE(copy.ishighquality, highQuality);
        QCOMPARE(copy.itemindex, 2);
        QCOMPARE(QPoint(copy.x, copy.y), QPoint(31, -7));
        QCOMPARE(copy.itempos, QPoint(30, -8));
        QCOMPARE(copy.rotation, 30);
        QCOMPARE(copy.resize, 4);
        QCOMPARE(copy.timebefore, 100);
        QCOMPARE(copy.drawingtime, 1200);
        QCOMPARE(copy.fadingtime, 300);
        QCOMPARE(copy.timeafter, 400);
        QCOMPARE(copy.drawingmode, int(STYLE_FADE_IN));
        QCOMPARE(copy.dragdirection, int(DIRECTION_TOP));

        // New media from the clip: the stored name and size are not used.
        QVERIFY(!copy.svgpath.isEmpty());
        QVERIFY(copy.svgpath != original->svgpath);
        QCOMPARE(copy.svgpath.endsWith(".svg"), sketch);
        QCOMPARE(QSize(copy.width, copy.height), QSize(40, 30));
        QCOMPARE(QSizeF(copy.naturalWidth, copy.naturalHeight), QSizeF(40, 30));
        QCOMPARE(copy.paths.isEmpty(), !sketch);
        QVERIFY(!copy.picture.isNull());
        QVERIFY(copy.frameFiles.size() >= 25 && copy.frameFiles.size() <= 26);
        QVERIFY(copy.frameFiles.first().fileName().endsWith(highQuality ? ".png" : ".jpg"));
        QCOMPARE(QImage(copy.frameFiles.first().absoluteFilePath()).size(), QSize(40, 30));
        QCOMPARE(copy.audioTrackFile.isEmpty(), !withSound);
        if (withSound) {
            QVERIFY(qAbs(Utils::getMediaDuration(TEMP_WORK_PATH + copy.audioTrackFile) - 1000) < 80);
        }
        // And the picture at the stored turn and enlargement.
        const double d = std::sqrt(40.0 * 40 + 30 * 30);
        QVERIFY(qAbs(copy.scale - (8 + d) / d) < 1e-6);
        QCOMPARE(copy.picture.width(), int(d * copy.scale + 2));
    }

    void readingGuardsItsValues_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("sketch");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a path that leaves the working folder is not run")
            << "<videofilename>../../clip.mp4</videofilename>" << "" << 0 << false
            << "Clip name is not a bare file name";
        QTest::newRow("an absolute path neither")
            << "<videofilename>/etc/passwd</videofilename>" << "" << 0 << false
            << "Clip name is not a bare file name";
        QTest::newRow("a negative duration reads as 0")
            << "<videoduration>-5</videoduration>" << "" << 0 << false << "videoduration";
        QTest::newRow("a duration that is no integer reads as 0")
            << "<videoduration>12.5</videoduration>" << "" << 0 << false << "videoduration";
        QTest::newRow("a duration past a day reads as 0")
            << "<videoduration>99999999999</videoduration>" << "" << 0 << false << "videoduration";
        QTest::newRow("an issketchvideo of 2 is true, the last element wins")
            << "<videoduration>1</videoduration><issketchvideo>0</issketchvideo>"
               "<issketchvideo>2</issketchvideo><videoduration>1500</videoduration>"
            << "" << 1500 << true << "";
    }

    void readingGuardsItsValues()
    {
        QFETCH(QString, elements);
        QFETCH(QString, name);
        QFETCH(int, duration);
        QFETCH(bool, sketch);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        // The clip is missing as well: an item without picture or strokes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not in the project"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No first picture for the clip"));
        VideoItem item;
        read(item, "<item type=\"2\"><svgpath>other.svg</svgpath>" + elements + "</item>");
        QCOMPARE(item.videofilename, name);
        QCOMPARE(item.videoduration, duration);
        QCOMPARE(item.issketchvideo, sketch);
        QVERIFY(item.svgpath.isEmpty());
        QVERIFY(item.picture.isNull());
        QVERIFY(item.paths.isEmpty());
        QVERIFY(item.frameFiles.isEmpty());
        QVERIFY(item.audioTrackFile.isEmpty());
    }

    void sketchThatCannotBeMadeKeepsFramesAndSound()
    {
        // Another item's media made this second: a failed sketch never takes it.
        const QString taken = Utils::getSecondsName("element-", ".svg");
        QFile other(TEMP_WORK_PATH + taken);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\">"
                    "<path d=\"M0 0 L9 9\" stroke=\"black\"/></svg>");
        other.close();
        EdgePass pass;
        VideoItem::Media media;
        media.folder = makeFrameFolder(2);
        media.extension = ".png";
        media.firstFrame = media.folder + "/missing.png";
        media.sketch = VideoItem::sketchOfFrame(media.firstFrame, pass);
        QCOMPARE(media.sketch, QString());
        media.track = "track.mp3";
        VideoItem item;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No first picture"));
        item.takeMedia(media, true);
        QVERIFY(item.svgpath.isEmpty());
        QVERIFY(item.paths.isEmpty());
        QVERIFY(item.picture.isNull());
        QCOMPARE(item.frameFiles.size(), 2);
        QCOMPARE(item.audioTrackFile, QString("track.mp3"));
    }

    void sketchOfAFrame()
    {
        ProjectSettings::nCanvasWidth = 160;
        ProjectSettings::nCanvasHeight = 120;
        const QString folder = Utils::getTempFile("");
        VideoItem::getVideoFrames(clipWithSound, folder, VIDEO_QUALITY_HIGH);
        VideoItem item;
        const QString svg = item.CannyThreshold(0, nullptr, folder + "/image-00000001.png");
        QVERIFY(svg.startsWith(TEMP_WORK_PATH + "element-"));
        QVERIFY(svg.endsWith(".svg"));
        item.loadImage(svg);
        // The white frame on black gives strokes, and the picture is the frame.
        QVERIFY(item.paths.size() > 20);
        QCOMPARE(QSize(item.width, item.height), QSize(160, 120));
    }

    void sound()
    {
        Utils::clearTemp();
        const QString track = Utils::getAudioTrackFromVideo(clipWithSound);
        QVERIFY(!track.isEmpty());

        // Without a track nothing starts, and the canvas may ask again.
        auto silent = std::make_unique<VideoItem>();
        silent->startSoundPlayback();
        QVERIFY(!silent->soundStarted);
        QVERIFY(!silent->soundThread.isRunning());
        silent->stopSoundPlayback();
        QVERIFY(!silent->soundStarted);

        auto item = std::make_unique<VideoItem>();
        item->audioTrackFile = track;
        item->startSoundPlayback();
        QVERIFY(item->soundStarted);
        QTRY_COMPARE(item->soundThread.player.state(), QMediaPlayer::PlayingState);
        QCOMPARE(item->soundThread.player.media().request().url().toLocalFile(),
                 TEMP_WORK_PATH + track);
        item->stopSoundPlayback();
        QVERIFY(!item->soundStarted);
        QCOMPARE(item->soundThread.player.state(), QMediaPlayer::StoppedState);

        // Started again for the next playback, then destroyed while it plays:
        // with a sound server, its stream goes with it. Looped, so that it
        // still plays however slowly the test gets there.
        item->soundThread.loop = true;
        item->startSoundPlayback();
        QTRY_COMPARE(item->soundThread.player.state(), QMediaPlayer::PlayingState);
        if (TestPulse::serverRunning())
            QTRY_VERIFY_WITH_TIMEOUT(TestPulse::playingStreamOfThisProcess() >= 0, 10000);
        item.reset();
        if (TestPulse::serverRunning())
            QTRY_COMPARE_WITH_TIMEOUT(TestPulse::playingStreamOfThisProcess(), -1, 10000);
    }
};

QTEST_MAIN(TestVideoItem)
#include "tst_videoitem.moc"
