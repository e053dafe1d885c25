#include "diskallowance.h"
#include "fakeprompts.h"
#include "media.h"
#include "projectfixture.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "testfiles.h"
#include "utils.h"
#include "videoitem.h"
#include "ziptools.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

namespace {

// A video item of a project file.
struct Item
{
    int duration = 1000;
    bool sketch = false;
    bool highQuality = false;
    QString clip = "clip.mp4";
};

} // namespace

Q_DECLARE_METATYPE(QList<Item>)

// The clips of a project as it opens: their frames and sound are made once
// for each clip, however many items show it, on a worker thread behind a
// progress window that Cancel ends, and within the disk allowance.
class TestProjectClips : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;
    QString clip;     // one second, with sound
    QString longClip; // a minute of frames that take a while to write

    static QByteArray itemXml(const Item& item)
    {
        return QString("<item type=\"2\"><videofilename>%1</videofilename>"
                       "<videoduration>%2</videoduration><issketchvideo>%3</issketchvideo>"
                       "<ishighquality>%4</ishighquality><drawingtime>100</drawingtime>"
                       "</item>")
            .arg(item.clip)
            .arg(item.duration)
            .arg(item.sketch ? 1 : 0)
            .arg(item.highQuality ? 1 : 0)
            .toUtf8();
    }

    // A project of one slide of these items, and the clips they name.
    QString project(const QString& name, const QList<Item>& items,
                    const QList<ZipTools::Entry>& clips)
    {
        QByteArray xml = "<root><canvassettings><canvaswidth>640</canvaswidth>"
                         "<canvasheight>480</canvasheight></canvassettings><slide><items>";
        for (const Item& item : items)
            xml += itemXml(item);
        xml += "</items></slide></root>";
        const QString path = fixtures.filePath(name);
        ZipTools::write(path, QList<ZipTools::Entry>{{"settings.xml", xml}} + clips);
        return path;
    }

    // An item of the long clip, in PNG frames, and the clip's file.
    static Item longItem(int duration)
    {
        Item item;
        item.clip = "long.mp4";
        item.highQuality = true;
        item.duration = duration;
        return item;
    }

    ZipTools::Entry longFile() const { return {"long.mp4", TestFiles::readAll(longClip)}; }

    QList<VideoItem*> clipItems() const
    {
        QList<VideoItem*> items;
        for (Slide* slide : pm.slides)
            for (BaseItem* item : slide->itemList)
                if (item->itemType == ITEM_VIDEO)
                    items << static_cast<VideoItem*>(item);
        return items;
    }

    // The frame files written so far in the working folder's frame folders.
    static int framesWritten()
    {
        int count = 0;
        for (const QString& folder : entries("element-*", QDir::Dirs))
            count += QDir(TEMP_WORK_PATH + folder).entryList({"image-*"}, QDir::Files).size();
        return count;
    }

    static QStringList entries(const QString& pattern, QDir::Filters filters)
    {
        return QDir(TEMP_WORK_PATH).entryList({pattern}, filters, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        QVERIFY(ProjectFixture::wire(pm, pane, container, QSize(800, 600)));
        clip = fixtures.filePath("clip.mp4");
        QVERIFY(TestMedia::makeMarkedClip(clip, 1, 0.48, 1000));
        // Tiny pictures that take long to write at the canvas size, as PNG.
        longClip = fixtures.filePath("long.mp4");
        QVERIFY(TestMedia::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-t",
                                      "60", "-c:v", "libx264", "-preset", "ultrafast",
                                      "-pix_fmt", "yuv420p", longClip}));
    }

    void init() { ProjectFixture::startNew(pm); }

    void cleanup() { DiskAllowance::setProjectBytes(0); }

    void itemsOfOneClipShareOneExtraction_data()
    {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("pictures");
        QList<Item> plain;
        for (int i = 0; i < 20; ++i)
            plain << Item();
        QTest::newRow("twenty plain clips of one file: one extraction, one picture")
            << plain << 1 << 1;
        QList<Item> mixed = plain.mid(0, 3);
        mixed[1].sketch = true;
        mixed[2].sketch = true;
        QTest::newRow("plain and sketch clips of one file: one extraction, a picture of each")
            << mixed << 1 << 2;
        QList<Item> kinds = plain.mid(0, 4);
        kinds[2].highQuality = kinds[3].highQuality = true;
        QTest::newRow("PNG and JPEG frames of one file: one extraction of each")
            << kinds << 2 << 2;
    }

    // A project of a thousand items that name one clip ran ffmpeg twice for
    // each, and copied the first frame a thousand times.
    void itemsOfOneClipShareOneExtraction()
    {
        QFETCH(QList<Item>, items);
        QFETCH(int, folders);
        QFETCH(int, pictures);
        const QString path = project("shared.scb3", items, {{"clip.mp4", TestFiles::readAll(clip)}});
        QVERIFY(pm.openProjectFile(path));
        const QList<VideoItem*> read = clipItems();
        QCOMPARE(read.size(), items.size());
        QCOMPARE(entries("element-*", QDir::Dirs).size(), folders);
        // A sound track for each extraction, which its items play.
        QCOMPARE(entries("*.mp3", QDir::Files).size(), folders);
        QSet<QString> media;
        for (VideoItem* item : read) {
            if (item->ishighquality == read.first()->ishighquality)
                QCOMPARE(item->audioTrackFile, read.first()->audioTrackFile);
            QVERIFY(!item->picture.isNull());
            // One picture held, not a second copy for the frame before the clip plays.
            QCOMPARE(item->videoFrame.cacheKey(), item->picture.cacheKey());
            QVERIFY(item->frameFiles.size() >= 25);
            media << item->svgpath;
        }
        QCOMPARE(media.size(), pictures);
    }

    // Each item shows its own time of a clip that items share: the frames
    // of the longest are made, and a shorter one keeps its last frame after
    // its time.
    void eachItemShowsItsOwnTime()
    {
        Item shorter;
        shorter.duration = 400;
        const QString path = project("times.scb3", {shorter, Item()},
                                     {{"clip.mp4", TestFiles::readAll(clip)}});
        QVERIFY(pm.openProjectFile(path));
        const QList<VideoItem*> read = clipItems();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0)->frameFiles.size(), 11);
        QVERIFY(read.at(1)->frameFiles.size() >= 25);
        QCOMPARE(read.at(0)->framesPath, read.at(1)->framesPath);
    }

    // The window answers while the clips are made: the work goes on behind a
    // progress window, and no project action starts meanwhile.
    void theWindowAnswersWhileClipsAreMade()
    {
        const QString path = project("answers.scb3", {longItem(3000)}, {longFile()});
        int ticks = 0;
        bool progressShown = false;
        bool refused = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&]() {
            ++ticks;
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress && progress->windowTitle() == "Open Project" && progress->isVisible()) {
                progressShown = true;
                refused = ProjectManager::refusedWhileWaiting("a test's action");
            }
        });
        timer.start(20);
        QVERIFY(pm.openProjectFile(path));
        timer.stop();
        QVERIFY2(progressShown, qPrintable(QString("%1 ticks, no progress window").arg(ticks)));
        QVERIFY(refused);
        QCOMPARE(clipItems().size(), 1);
        QCOMPARE(clipItems().first()->frameFiles.size(), 76);
    }

    // Cancel ends the wait: the clip under way keeps the frames it has, and
    // the project opens, saying that its clips were not all made.
    void cancelKeepsWhatWasMade()
    {
        const QString path =
            project("cancel.scb3", {longItem(60000), Item()},
                    {longFile(), {"clip.mp4", TestFiles::readAll(clip)}});
        FakePrompts prompts;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&]() {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress && progress->isVisible() && framesWritten() >= 3)
                progress->cancel();
        });
        timer.start(20);
        QElapsedTimer took;
        took.start();
        QVERIFY(pm.openProjectFile(path));
        timer.stop();
        // Long before the minute of frames could have been made.
        QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed())));
        const QList<VideoItem*> read = clipItems();
        QCOMPARE(read.size(), 2);
        // The last frame written may have been cut short, and is left out.
        QVERIFY(read.at(0)->frameFiles.size() >= 2);
        QVERIFY(read.at(0)->frameFiles.size() < 1500);
        QVERIFY(read.at(0)->audioTrackFile.isEmpty());
        // The clip not begun shows nothing.
        QVERIFY(read.at(1)->frameFiles.isEmpty());
        QCOMPARE(prompts.count("warning"), 1);
        QVERIFY2(prompts.asked.last().text.contains("long.mp4, clip.mp4 were not all prepared"),
                 qPrintable(prompts.asked.last().text));
    }

    // A clip whose frames would take more than the disk can spare is opened
    // with the frames that fit, and the user is told.
    void aClipPastTheAllowance()
    {
        const QString path = project("large.scb3", {longItem(60000)}, {longFile()});
        const qint64 room = 2 << 20;
        // The project's own files, and then the room for what its clip gives.
        DiskAllowance::setProjectBytes(QFileInfo(longClip).size() + 1000 + room);
        FakePrompts prompts;
        QVERIFY(pm.openProjectFile(path));
        const QList<VideoItem*> read = clipItems();
        QCOMPARE(read.size(), 1);
        QVERIFY(!read.first()->frameFiles.isEmpty());
        QVERIFY(DiskAllowance::bytesIn(read.first()->framesPath) <= room);
        QCOMPARE(prompts.count("warning"), 1);
        QVERIFY2(prompts.asked.last().text.contains(
                     "The video clip long.mp4 would take more room on the disk than can be spared"),
                 qPrintable(prompts.asked.last().text));
    }
};

QTEST_MAIN(TestProjectClips)
#include "tst_projectclips.moc"
