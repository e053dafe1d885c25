#include "documentmeasure.h"
#include "fakeprompts.h"
#include "imageitem.h"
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

#include <memory>

// What a long project costs the program that opens it: a slide holds its
// thumbnail and keeps its items' pictures only while it is shown or was
// shown lately, and a settings document naming more items or slides than
// any real film is refused. The memory of an open is measured in a run of
// this program of its own, which does nothing else.

namespace {

const char* const kChildArchive = "SCB_CHILD_ARCHIVE";

// The slides of a long project: each holds one small picture, and every one
// names the same file.
const int kLongProjectSlides = 2000;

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

    QString archiveOf(const QByteArray& document)
    {
        const QString path = scratch.filePath(QString("%1.scb3").arg(QTest::currentDataTag()));
        ZipTools::write(path, {{"settings.xml", document},
                               {"star.svg", TestFiles::readAll(starPath)}});
        return path;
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
        QCOMPARE(DocumentMeasure::check(documentOf(slides)), refusal);
        QDomDocument document;
        QString error;
        QCOMPARE(ProjectManager::parseSettingsDocument(documentOf(slides), document, &error),
                 refusal.isEmpty());
        QCOMPARE(error, refusal);
    }

    void openRefusesPastTheLimits_data()
    {
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<QString>("refusal");
        const int quarter = DocumentMeasure::kMaxItems / 4;
        QTest::newRow("10,000 items over four slides open")
            << QList<int>{quarter, quarter, quarter, quarter} << "";
        QTest::newRow("10,001 items over four slides are refused")
            << QList<int>{quarter, quarter, quarter + 1, quarter} << "more than 10000 items";
        QTest::newRow("10,001 empty slides are refused")
            << QVector<int>(DocumentMeasure::kMaxSlides + 1, 0).toList() << "more than 10000 slides";
    }

    // As a damaged project: "Open failed", the reason in the log, and the
    // open project as it was.
    void openRefusesPastTheLimits()
    {
        QFETCH(QList<int>, items);
        QFETCH(QString, refusal);
        ProjectManager pm;
        ProjectPane pane;
        SlidesContainer container;
        QVERIFY(ProjectFixture::wire(pm, pane, container, QSize(900, 700)));
        ProjectFixture::startNew(pm);
        pm.addNewSlide();
        const QStringList before = ProjectFixture::describe(pm, pane);

        FakePrompts prompts;
        const QString path = archiveOf(documentOf(slidesOf(items)));
        prompts.fileAnswers << path;
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("settings document cannot be read: .*" + refusal));
        pm.OnOpenProject();
        if (refusal.isEmpty()) {
            QCOMPARE(prompts.count("warning"), 0);
            QCOMPARE(pm.slides.size(), items.size());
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
