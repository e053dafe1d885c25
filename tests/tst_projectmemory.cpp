#include "documentmeasure.h"
#include "fakeprompts.h"
#include "imageitem.h"
#include "pictures.h"
#include "processes.h"
#include "projectfixture.h"
#include "slidepicturecache.h"
#include "testfiles.h"
#include "ziptools.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <memory>

// What a long project costs the program that opens it: a slide holds its
// thumbnail and keeps its items' pictures only while it is shown or was
// shown lately, the pictures of one slide's items share a budget, items
// that name one file share its strokes, and a settings document naming more
// items or slides than any real film is refused. The memory of an open is
// measured in a run of this program of its own, which does nothing else.

namespace {

const char* const kChildArchive = "SCB_CHILD_ARCHIVE";

// The slides of a long project: each holds one small picture, and every one
// names the same file.
const int kLongProjectSlides = 2000;

// The star of 200 x 160, the size it is drawn at; the same star without a
// size, enlarged as far as a project file may enlarge it (a square of 4354
// pixels, rendered at the bound of 4096); and an item of a large stroke
// document.
const QByteArray kStarItem = "<item type=\"1\"><svgpath>star.svg</svgpath><x>100</x><y>100</y>"
                             "<width>200</width><height>160</height></item>";
const QByteArray kEnlargedStarItem =
    "<item type=\"1\"><svgpath>star.svg</svgpath><resize>2048</resize></item>";
const QByteArray kStrokesItem = "<item type=\"1\"><svgpath>strokes.svg</svgpath></item>";
const int kStrokeSegments = 400000;
// The star's picture, a square of its diagonal: 258 x 258 x 4 bytes.
const int kStarSide = 258;

QByteArray documentOf(const QByteArray& slides)
{
    return "<root><canvassettings><canvaswidth>640</canvaswidth><canvasheight>480</canvasheight>"
           "</canvassettings>"
           + slides + "</root>";
}

QByteArray slideOf(int items, const QByteArray& item)
{
    return "<slide><items>" + item.repeated(items) + "</items></slide>";
}

// The side of the largest square picture within each item's share of the
// budget of a slide of this many items.
int sideWithin(qint64 budget, int items)
{
    return int(std::sqrt(double(budget / items / 4)));
}

// The slides with these numbers of items, each without media.
QByteArray slidesOf(const QList<int>& items)
{
    QByteArray slides;
    for (int count : items)
        slides += slideOf(count, "<item type=\"1\"/>");
    return slides;
}

int itemCount(const ProjectManager& pm)
{
    int count = 0;
    for (const Slide* slide : pm.slides)
        count += slide->itemList.size();
    return count;
}

// Opens the archive; "slides <n>, first picture <side>" once the first slide,
// whose pictures the later ones pushed out, is shown again.
int openInChild(const QString& archive)
{
    ProjectManager pm;
    ProjectPane pane;
    SlidesContainer container;
    FakePrompts prompts;
    QString made = "not opened";
    if (ProjectFixture::wire(pm, pane, container, QSize(900, 700))) {
        ProjectFixture::startNew(pm);
        if (pm.openProjectFile(archive)) {
            Slide* first = pm.slides.first();
            first->setSelected(true);
            const BaseItem* item = first->itemList.value(0);
            made = QString("slides %1, first picture %2")
                       .arg(pm.slides.size())
                       .arg(item ? item->picture.width() : -1);
        }
    }
    QTextStream(stdout) << TestProcesses::peakLine() << "\n" << made << "\n";
    return 0;
}

} // namespace

class TestProjectMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    QString starPath;

    // An item of the star, on a slide of its own.
    std::unique_ptr<Slide> starSlide()
    {
        auto slide = std::make_unique<Slide>();
        auto* item = new ImageItem();
        item->loadImage(starPath);
        slide->OnAddItem(item);
        return slide;
    }

    QString archiveOf(const QByteArray& document, const QByteArray& strokes = QByteArray())
    {
        const QString path = scratch.filePath(QString("%1.scb3").arg(QTest::currentDataTag()));
        QList<QPair<QString, QByteArray>> files{{"settings.xml", document},
                                                {"star.svg", TestFiles::readAll(starPath)}};
        if (!strokes.isEmpty())
            files.append({"strokes.svg", strokes});
        ZipTools::write(path, files);
        return path;
    }

    // The star's item on a slide that holds this many pictures of the star
    // in its budget, enlarged by this much.
    static BaseItem* addStar(Slide& slide, const QString& star, int resize)
    {
        auto* item = new ImageItem();
        item->loadImage(star);
        item->resize = resize;
        slide.addItem(item);
        return item;
    }

    static QList<int> sides(const Slide& slide)
    {
        QList<int> sides;
        for (const BaseItem* item : slide.itemList)
            sides << item->picture.width();
        return sides;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        starPath = scratch.filePath("star.svg");
        QVERIFY(ProjectFixture::writeStar(starPath, "#f9a825"));
    }

    // Each slide of one small picture held 650 KB: 1.35 GB for these 2,000.
    // Now it holds its thumbnail (43.5 KB at 640 x 480) and its widget (some
    // 16 KB), and the pictures of the slides shown lately are kept within
    // SlidePictureCache's budget; the program itself takes some 90 MB.
    void longProjectOpensWithinBoundedMemory()
    {
        const QByteArray slides =
            slideOf(1, "<item type=\"1\"><svgpath>star.svg</svgpath><x>100</x><y>100</y>"
                       "<width>200</width><height>160</height></item>")
                .repeated(kLongProjectSlides);
        const TestProcesses::MeasuredRun run =
            TestProcesses::measureInChild({{kChildArchive, archiveOf(documentOf(slides))}});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const int peak = run.peakMb();
        QVERIFY2(peak > 0, qPrintable(run.lines.join('|')));
        qInfo("%d slides: peak %d MB", kLongProjectSlides, peak);
        const int limit = 150 + int(SlidePictureCache::kBudgetBytes >> 20)
                          + kLongProjectSlides * 100 / 1024;
        QVERIFY2(peak < TestProcesses::peakLimitMb(limit),
                 qPrintable(QString("peak %1 MB, limit %2 MB").arg(peak).arg(limit)));
        // The star is 200 x 160: its picture is a square of the diagonal, 258.
        QCOMPARE(run.lines.value(1), QString("slides %1, first picture 258").arg(kLongProjectSlides));
    }

    void oneSlideOpensWithinBoundedMemory_data()
    {
        QTest::addColumn<QByteArray>("slide");
        QTest::addColumn<bool>("withStrokes");
        QTest::addColumn<int>("limit"); // MB
        QTest::addColumn<int>("pictureSide");

        const qint64 budget = Slide::kPictureBudgetBytes;
        const int budgetMb = int(budget >> 20);
        // The program itself takes some 90 MB, and its transient reading
        // some more.
        const int program = 150;
        const int items = DocumentMeasure::kMaxItems;
        // 2.8 GB: every star's picture whole, 266 KB. Now each holds a
        // 10,000th of the budget, a square of 115 pixels; an item and its
        // elements of the document take some 12 KB besides (20 allowed:
        // many small blocks, which the sanitizer's red zones enlarge most).
        QTest::newRow("10,000 small items")
            << slideOf(items, kStarItem) << false << program + budgetMb + items * 20 / 1024
            << sideWithin(budget, items);
        // 1.37 GB: twenty pictures of the bound, 64 MB each. Now each holds a
        // twentieth of the budget.
        QTest::newRow("20 items enlarged to the picture bound")
            << slideOf(20, kEnlargedStarItem) << false << program + budgetMb
            << sideWithin(budget, 20);
        // 870 MB: each item read the document into strokes of its own, 37 MB.
        // Now they share one reading, 400,000 segments of 64 bytes (25 MB),
        // and the renderer's parse of it; each picture, a square of 802
        // pixels, 2.6 MB, is within its share.
        QTest::newRow("20 items naming one document of 400,000 line segments")
            << slideOf(20, kStrokesItem) << true << program + 25 + 25 + 20 * 26 / 10 << 802;
    }

    // The pictures of one slide's items take the slide's budget at most,
    // whatever their number or size; the strokes of one file are held once.
    void oneSlideOpensWithinBoundedMemory()
    {
        QFETCH(QByteArray, slide);
        QFETCH(bool, withStrokes);
        QFETCH(int, limit);
        QFETCH(int, pictureSide);
        const QString archive = archiveOf(
            documentOf(slide), withStrokes ? TestPictures::strokesSvg(kStrokeSegments) : QByteArray());
        const TestProcesses::MeasuredRun run = TestProcesses::measureInChild({{kChildArchive, archive}});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const int peak = run.peakMb();
        QVERIFY2(peak > 0, qPrintable(run.lines.join('|')));
        qInfo("peak %d MB", peak);
        QVERIFY2(peak < TestProcesses::peakLimitMb(limit),
                 qPrintable(QString("peak %1 MB, limit %2 MB").arg(peak).arg(limit)));
        QCOMPARE(run.lines.value(1), QString("slides 1, first picture %1").arg(pictureSide));
    }

    void refusedOpenTakesLittleMemory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit"); // MB
        // The program itself takes some 90 MB.
        const int program = 100;
        const int nodeBytes = 500;
        // Every item was read: 912 MB in the window, 258 MB here where the
        // items name no media. Now the tree is built, a node for each item
        // and one for its type, and refused.
        const int items = 100000;
        QTest::newRow("100,000 items behind an empty CDATA section")
            << "cdata.scb3" << "settings.xml"
            << documentOf("<slide><![CDATA[]]><items>"
                          + QByteArray("<item type=\"1\"/>").repeated(items) + "</items></slide>")
            << program + 2 * items * nodeBytes / (1 << 20);
        // 1.29 GB: five times as many attributes as the tree may hold nodes,
        // each one a node. Now refused before the tree is built: the
        // document is held, and the stream reader's text of it in UTF-16.
        QByteArray element = "<a";
        for (int i = 0; i < 100; ++i)
            element += " a" + QByteArray::number(i) + "=\"\"";
        element += "/>";
        const QByteArray attributes = element.repeated(DocumentMeasure::kMaxNodes / 100 * 5);
        QTest::newRow("elements of a hundred attributes each")
            << "attributes.scb3" << "settings.xml" << documentOf(attributes)
            << program + attributes.size() / (1 << 20) * 3;
        // 733 MB in the window, 664 MB here: the lines held as a list, and a
        // document of 230 MB written and read. Now converted into a buffer of the largest document's
        // size at most, and refused.
        const QByteArray lines = QByteArray("1\n").repeated(8 << 20);
        QTest::newRow("a legacy project of 16 MiB of one-character lines")
            << "lines.scbl" << "setting.ini" << lines
            << program + lines.size() / (1 << 20)
                   + int(DocumentMeasure::kMaxDocumentBytes >> 20) * 3 / 2;
    }

    // Refused, as more than any real film holds, before what it would hold
    // is made.
    void refusedOpenTakesLittleMemory()
    {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        const QString archive = scratch.filePath(name);
        ZipTools::write(archive, {{entry, bytes}});
        const TestProcesses::MeasuredRun run = TestProcesses::measureInChild({{kChildArchive, archive}});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const int peak = run.peakMb();
        QVERIFY2(peak > 0, qPrintable(run.lines.join('|')));
        qInfo("peak %d MB", peak);
        QCOMPARE(run.lines.value(1), QString("not opened"));
        QVERIFY2(peak < TestProcesses::peakLimitMb(limit),
                 qPrintable(QString("peak %1 MB, limit %2 MB").arg(peak).arg(limit)));
    }

    void picturesShareTheSlideBudget_data()
    {
        QTest::addColumn<QList<int>>("resizes");
        QTest::addColumn<double>("budget"); // in pictures of the star's size
        QTest::addColumn<QList<int>>("sides");
        // Enlarged by 100 the star is a square of 458: 3.15 star pictures.
        QTest::newRow("within the budget every picture is whole")
            << QList<int>{0, 100} << 6.5 << QList<int>{kStarSide, 458};
        QTest::newRow("past it each picture larger than its share is held to it")
            << QList<int>{0, 100, 100} << 6.0 << QList<int>{kStarSide, 364, 364};
        QTest::newRow("a share below the smallest picture holds every one")
            << QList<int>{0, 0, 0, 0} << 2.0 << QList<int>{182, 182, 182, 182};
    }

    void picturesShareTheSlideBudget()
    {
        QFETCH(QList<int>, resizes);
        QFETCH(double, budget);
        QFETCH(QList<int>, sides);
        Slide slide;
        slide.pictureBudget = qint64(budget * kStarSide * kStarSide * 4);
        for (int resize : resizes)
            addStar(slide, starPath, resize);
        QCOMPARE(this->sides(slide), sides);
        QVERIFY(slide.pictureBytes() <= slide.pictureBudget);
        // A picture within its share is the one an item on no slide renders.
        for (const BaseItem* item : qAsConst(slide.itemList)) {
            if (item->picture.width() < item->fullPictureSide())
                continue;
            ImageItem alone;
            alone.loadImage(starPath);
            alone.resize = item->resize;
            alone.updateImage();
            QCOMPARE(item->picture.toImage(), alone.picture.toImage());
        }
    }

    void sharesFollowTheItems_data()
    {
        QTest::addColumn<QList<int>>("resizes");
        QTest::addColumn<double>("budget"); // in pictures of the star's size
        QTest::addColumn<bool>("adding"); // a star, else the first item goes
        QTest::addColumn<QList<int>>("sides");
        // Of the items that were there before and stay.
        QTest::addColumn<QList<bool>>("renderedAgain");
        QTest::newRow("an item added holds a picture that no longer fits; the others stay")
            << QList<int>{0, 100} << 6.5 << true << QList<int>{kStarSide, 379, kStarSide}
            << QList<bool>{false, true};
        QTest::newRow("an item added to a slide within the budget renders nothing again")
            << QList<int>{0, 100} << 9.5 << true << QList<int>{kStarSide, 458, kStarSide}
            << QList<bool>{false, false};
        QTest::newRow("an item deleted lets the held pictures be whole again")
            << QList<int>{0, 100, 100} << 6.5 << false << QList<int>{458, 458}
            << QList<bool>{true, true};
        QTest::newRow("an item deleted from a slide within the budget renders nothing again")
            << QList<int>{100, 100, 0} << 9.5 << false << QList<int>{458, kStarSide}
            << QList<bool>{false, false};
    }

    // As items come and go, only the pictures whose size changes with the
    // share render again, and each is the picture a slide made with those
    // items renders: the same project always draws the same film.
    void sharesFollowTheItems()
    {
        QFETCH(QList<int>, resizes);
        QFETCH(double, budget);
        QFETCH(bool, adding);
        QFETCH(QList<int>, sides);
        QFETCH(QList<bool>, renderedAgain);
        Slide slide;
        slide.pictureBudget = qint64(budget * kStarSide * kStarSide * 4);
        for (int resize : resizes)
            addStar(slide, starPath, resize);
        QList<qint64> keys;
        for (const BaseItem* item : qAsConst(slide.itemList))
            keys << item->picture.cacheKey();
        if (adding) {
            addStar(slide, starPath, 0);
        } else {
            BaseItem* first = slide.itemList.first();
            slide.removeItem(first);
            delete first;
            keys.removeFirst();
        }
        QCOMPARE(this->sides(slide), sides);
        for (int i = 0; i < renderedAgain.size(); ++i)
            QCOMPARE(slide.itemList[i]->picture.cacheKey() != keys[i], renderedAgain[i]);

        Slide made;
        made.pictureBudget = slide.pictureBudget;
        for (const BaseItem* item : qAsConst(slide.itemList))
            addStar(made, starPath, item->resize);
        for (int i = 0; i < made.itemList.size(); ++i)
            QCOMPARE(slide.itemList[i]->picture.toImage(), made.itemList[i]->picture.toImage());
    }

    void readSlideGivesEachItemItsShare_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("side");
        QTest::newRow("three stars: two thirds of a star's picture each")
            << kStarItem.repeated(3) << 3 << 210;
        // As the reader takes them: neither is an item.
        QTest::newRow("three stars, a comment and an item of no known kind between them")
            << kStarItem + "<!-- a note -->" + kStarItem + "<item type=\"7\"/>" + kStarItem << 3
            << 210;
        QTest::newRow("one star: whole") << kStarItem << 1 << kStarSide;
    }

    // Each item renders its picture once, as it is read, within the share of
    // all the slide's items.
    void readSlideGivesEachItemItsShare()
    {
        QFETCH(QByteArray, items);
        QFETCH(int, count);
        QFETCH(int, side);
        QVERIFY(QFile::copy(starPath, TEMP_WORK_PATH + "star.svg")
                || QFileInfo(TEMP_WORK_PATH + "star.svg").isFile());
        QDomDocument document;
        QVERIFY(document.setContent("<items>" + items + "</items>"));
        Slide slide;
        slide.pictureBudget = qint64(2.0 * kStarSide * kStarSide * 4);
        if (items.contains("type=\"7\""))
            QTest::ignoreMessage(QtWarningMsg, "Item of unknown type \"7\" skipped");
        slide.fromXML(document.documentElement());
        QCOMPARE(slide.itemList.size(), count);
        for (const BaseItem* item : qAsConst(slide.itemList)) {
            QCOMPARE(item->pictureAllowance(), slide.pictureBudget / count);
            QCOMPARE(item->picture.width(), side);
        }
    }

    void budgetHoldsThirteenPicturesOfTheLargestCanvas_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("whole");
        QTest::newRow("13: each whole") << 13 << true;
        QTest::newRow("14: each held") << 14 << false;
    }

    // A picture that fills the largest canvas, 1920 x 1080, is a square of
    // 2204 pixels: 19 MB.
    void budgetHoldsThirteenPicturesOfTheLargestCanvas()
    {
        QFETCH(int, items);
        QFETCH(bool, whole);
        const QString path = TestFiles::writeBytes(
            scratch.filePath("canvas.svg"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\">"
            "<rect width=\"1920\" height=\"1080\" fill=\"#4080c0\"/></svg>");
        QVERIFY(!path.isEmpty());
        ImageItem item;
        item.loadImage(path);
        QCOMPARE(item.fullPictureSide(), 2204);
        item.setPictureAllowance(Slide::kPictureBudgetBytes / items);
        QCOMPARE(item.picture.width() == 2204, whole);
    }

    void slidesKeepPicturesWithinTheBudget_data()
    {
        QTest::addColumn<double>("budget"); // in slides' pictures
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("holding");
        QTest::newRow("within the budget every slide keeps its pictures")
            << 3.0 << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
        QTest::newRow("past it, the slide shown longest ago lets them go")
            << 1.5 << QList<int>{0, 1, 2} << QList<int>{1, 2};
        QTest::newRow("a slide shown again has them back, and keeps the one before it")
            << 1.5 << QList<int>{0, 1, 2, 0} << QList<int>{0, 2};
        QTest::newRow("showing the slide that is shown changes nothing")
            << 1.0 << QList<int>{0, 1, 1, 1} << QList<int>{0, 1, 2};
        QTest::newRow("without a budget only the slide shown has them")
            << 0.0 << QList<int>{0, 1, 2} << QList<int>{2};
    }

    // The canvas draws a slide's pictures whenever it is shown: the same
    // pixels as before it let them go.
    void slidesKeepPicturesWithinTheBudget()
    {
        QFETCH(double, budget);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, holding);
        std::vector<std::unique_ptr<Slide>> slides;
        QList<QImage> pictures;
        for (int i = 0; i < 3; ++i) {
            slides.push_back(starSlide());
            BaseItem* item = slides.back()->itemList.first();
            // Each star turned its own way, so that no slide's picture is another's.
            item->rotation = 10 * i;
            item->updateImage();
            pictures << item->picture.toImage();
        }
        SlidePictureCache cache(qint64(budget * slides.front()->pictureBytes()));
        for (int i : shown)
            cache.show(slides[size_t(i)].get());
        for (int i = 0; i < 3; ++i) {
            const BaseItem* item = slides[size_t(i)]->itemList.first();
            QCOMPARE(!item->picture.isNull(), holding.contains(i));
        }
        for (int i : shown) {
            cache.show(slides[size_t(i)].get());
            QCOMPARE(slides[size_t(i)]->itemList.first()->picture.toImage(), pictures[i]);
        }
    }

    // A slide deleted while its pictures are kept, or while it is shown, is
    // forgotten with them.
    void aDeletedSlideLeavesTheCache()
    {
        std::unique_ptr<Slide> first = starSlide();
        std::unique_ptr<Slide> second = starSlide();
        const qint64 bytes = first->pictureBytes();
        QVERIFY(bytes > 0);
        SlidePictureCache cache(2 * bytes);
        cache.show(first.get());
        cache.show(second.get());
        QCOMPARE(cache.keptBytes(), bytes);
        first.reset();
        cache.show(second.get());
        QCOMPARE(cache.keptBytes(), 0);
        second.reset();
        cache.show(nullptr);
        QCOMPARE(cache.keptBytes(), 0);
    }

    void documentLimits_data()
    {
        QTest::addColumn<QByteArray>("slides");
        QTest::addColumn<QString>("refusal");
        const int items = DocumentMeasure::kMaxItems;
        QTest::newRow("10,000 items over four slides")
            << slidesOf({items / 4, items / 4, items / 4, items / 4}) << "";
        QTest::newRow("10,001 items over four slides")
            << slidesOf({items / 4, items / 4, items / 4, items / 4 + 1})
            << "more than 10000 items, line 1";
        QTest::newRow("10,001 item elements, one of a kind no reader makes")
            << slidesOf({items}) + slideOf(1, "<item type=\"3\"/>") << "";
        QTest::newRow("10,001 items, one inside a slide among the items")
            << slidesOf({items - 1}) + "<slide><items><slide type=\"0\"><items><item type=\"2\"/>"
                                       "</items></slide></items></slide>"
            << "more than 10000 items, line 1";
        // The slide reader reads the items of a slide's first child only.
        QTest::newRow("10,001 item elements, one behind a comment")
            << slidesOf({items}) + "<slide><!-- --><items><item type=\"0\"/></items></slide>" << "";
        QTest::newRow("10,000 empty slides")
            << QByteArray("<slide/>").repeated(DocumentMeasure::kMaxSlides) << "";
        QTest::newRow("10,001 empty slides")
            << QByteArray("<slide/>").repeated(DocumentMeasure::kMaxSlides + 1)
            << "more than 10000 slides, line 1";
        // The document itself: the root, the canvas settings and their two
        // values, then empty elements.
        const int others = DocumentMeasure::kMaxNodes - 6;
        QTest::newRow("600,000 nodes") << QByteArray("<a/>").repeated(others) << "";
        QTest::newRow("600,001 nodes")
            << QByteArray("<a/>").repeated(others + 1) << "more than 600000 nodes, line 1";
        // Each attribute is a node of the tree, as large as an element.
        QTest::newRow("the node limit, half of the nodes attributes")
            << QByteArray("<a b=\"\"/>").repeated(others / 2) << "";
        QTest::newRow("a node past the limit, half of the nodes attributes")
            << QByteArray("<a b=\"\"/>").repeated(others / 2) + "<a/>"
            << "more than " + QString::number(DocumentMeasure::kMaxNodes) + " nodes, line 1";
        QTest::newRow("elements 256 deep")
            << QByteArray("<a>").repeated(255) + QByteArray("</a>").repeated(255) << "";
        QTest::newRow("elements 257 deep")
            << QByteArray("<a>").repeated(256) + QByteArray("</a>").repeated(256)
            << "elements nested deeper than 256 levels, line 1";
    }

    // Counted as the document builder and the slide reader count them.
    void documentLimits()
    {
        QFETCH(QByteArray, slides);
        QFETCH(QString, refusal);
        QDomDocument document;
        QString error;
        QCOMPARE(ProjectManager::parseSettingsDocument(documentOf(slides), document, &error),
                 refusal.isEmpty());
        QCOMPARE(error, refusal);
    }

    // Ways of writing a slide that the document builder and the slide reader
    // read otherwise than a glance at the text suggests, with the number of
    // items the reader makes of them.
    void measureCountsWhatTheReaderReads_data()
    {
        QTest::addColumn<QByteArray>("prolog");
        QTest::addColumn<QByteArray>("slides");
        QTest::addColumn<int>("read");
        const QByteArray two = "<item type=\"1\"/><item type=\"1\"/>";
        const QByteArray items = "<items>" + two + "</items>";
        // The builder drops text that trims to nothing, however it is written.
        QTest::newRow("items behind an empty CDATA section")
            << QByteArray() << "<slide><![CDATA[]]>" + items + "</slide>" << 2;
        QTest::newRow("items behind a space written as a character reference")
            << QByteArray() << "<slide>&#32;" + items + "</slide>" << 2;
        QTest::newRow("items behind a CDATA section of white space")
            << QByteArray() << "<slide><![CDATA[ \n\t]]>" + items + "</slide>" << 2;
        QTest::newRow("items behind a no-break space")
            << QByteArray() << "<slide>&#160;" + items + "</slide>" << 2;
        QTest::newRow("items behind an entity of a space")
            << QByteArray("<!DOCTYPE root [<!ENTITY sp \" \">]>")
            << "<slide>&sp;" + items + "</slide>" << 2;
        QTest::newRow("items behind a line end and indentation")
            << QByteArray() << "<slide>\n    " + items + "</slide>" << 2;
        // It keeps everything else, and the slide reads the children of its
        // first child only.
        QTest::newRow("items behind text") << QByteArray() << "<slide>x" + items + "</slide>" << 0;
        QTest::newRow("items behind a CDATA section of text")
            << QByteArray() << "<slide><![CDATA[x]]>" + items + "</slide>" << 0;
        QTest::newRow("items behind a processing instruction")
            << QByteArray() << "<slide><?note x?>" + items + "</slide>" << 0;
        QTest::newRow("items behind another element")
            << QByteArray() << "<slide><note/>" + items + "</slide>" << 0;
        QTest::newRow("a first child of another name holds the items")
            << QByteArray() << "<slide><things>" + two + "</things></slide>" << 2;
        // Any element of a known kind is an item; one without a type is text.
        QTest::newRow("elements of any name, one without a type, one of no known kind")
            << QByteArray()
            << QByteArray("<slide><items><picture type=\"1\"/><item/><item type=\"3\"/>"
                          "</items></slide>")
            << 2;
        QTest::newRow("items written as an entity")
            << "<!DOCTYPE root [<!ENTITY two '" + two + "'>]>"
            << QByteArray("<slide><items>&two;</items></slide>") << 2;
        // A slide at any depth is read, even one among another's items,
        // which is an item besides.
        QTest::newRow("a slide deep inside other elements")
            << QByteArray() << "<a><b><slide>" + items + "</slide></b></a>" << 2;
        QTest::newRow("a slide among another slide's items")
            << QByteArray() << "<slide><items><slide type=\"0\">" + items + "</slide></items></slide>"
            << 3;
    }

    // Whatever way a slide is written, the measure counts the items the
    // reader reads of it: the document with the slide and as many other
    // items as make the limit opens, and one item more is refused.
    void measureCountsWhatTheReaderReads()
    {
        QFETCH(QByteArray, prolog);
        QFETCH(QByteArray, slides);
        QFETCH(int, read);
        ProjectManager pm;
        ProjectPane pane;
        SlidesContainer container;
        QVERIFY(ProjectFixture::wire(pm, pane, container, QSize(900, 700)));
        ProjectFixture::startNew(pm);
        FakePrompts prompts;
        QVERIFY(pm.openProjectFile(archiveOf(prolog + documentOf(slides))));
        QCOMPARE(itemCount(pm), read);

        const int others = DocumentMeasure::kMaxItems - read;
        QDomDocument document;
        QString error;
        QVERIFY2(ProjectManager::parseSettingsDocument(
                     prolog + documentOf(slidesOf({others}) + slides), document, &error),
                 qPrintable(error));
        QVERIFY(!ProjectManager::parseSettingsDocument(
            prolog + documentOf(slidesOf({others + 1}) + slides), document, &error));
        QVERIFY2(error.startsWith("more than " + QString::number(DocumentMeasure::kMaxItems)
                                  + " items"),
                 qPrintable(error));
    }

    void openRefusesPastTheLimits_data()
    {
        QTest::addColumn<QByteArray>("slides");
        QTest::addColumn<QString>("refusal");
        const int quarter = DocumentMeasure::kMaxItems / 4;
        QTest::newRow("10,000 items over four slides open")
            << slidesOf({quarter, quarter, quarter, quarter}) << "";
        QTest::newRow("10,001 items over four slides are refused")
            << slidesOf({quarter, quarter, quarter + 1, quarter}) << "more than 10000 items";
        QTest::newRow("10,001 empty slides are refused")
            << slidesOf(QVector<int>(DocumentMeasure::kMaxSlides + 1, 0).toList())
            << "more than 10000 slides";
        QTest::newRow("10,001 items, a slide's behind an empty CDATA section, are refused")
            << slidesOf({quarter, quarter, quarter})
                   + QByteArray("<slide><![CDATA[]]><items>")
                   + QByteArray("<item type=\"1\"/>").repeated(quarter + 1) + "</items></slide>"
            << "more than " + QString::number(DocumentMeasure::kMaxItems) + " items";
    }

    // As a damaged project: "Open failed", the reason in the log, and the
    // open project as it was.
    void openRefusesPastTheLimits()
    {
        QFETCH(QByteArray, slides);
        QFETCH(QString, refusal);
        ProjectManager pm;
        ProjectPane pane;
        SlidesContainer container;
        QVERIFY(ProjectFixture::wire(pm, pane, container, QSize(900, 700)));
        ProjectFixture::startNew(pm);
        pm.addNewSlide();
        const QStringList before = ProjectFixture::describe(pm, pane);

        FakePrompts prompts;
        const QString path = archiveOf(documentOf(slides));
        prompts.fileAnswers << path;
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("settings document cannot be read: .*" + refusal));
        pm.OnOpenProject();
        if (refusal.isEmpty()) {
            QCOMPARE(prompts.count("warning"), 0);
            QCOMPARE(pm.slides.size(), slides.count("<slide>"));
            QCOMPARE(itemCount(pm), DocumentMeasure::kMaxItems);
            return;
        }
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.last().title, QString("Open failed"));
        QCOMPARE(ProjectFixture::describe(pm, pane), before);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildArchive))
        return openInChild(qEnvironmentVariable(kChildArchive));
    TestProjectMemory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectmemory.moc"
