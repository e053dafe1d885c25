#include "fakeprompts.h"
#include "imageitem.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "imageloader.h"
#include "libraryimagegrid.h"
#include "pictures.h"
#include "processes.h"
#include "projectfixture.h"
#include "testfiles.h"
#include "ziptools.h"

#include <QApplication>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// Every road that reads a picture file into pixels reads it no larger than
// items are held at: a file of a few hundred kilobytes, or of a few bytes,
// may declare a picture of gigabytes. Each road runs in a process of its
// own, which does nothing else and reports its peak memory and what it read.

namespace {

const char* const kChildRoad = "SCB_CHILD_ROAD";
const char* const kChildFile = "SCB_CHILD_FILE";

// The project of a grey 20000 x 20000 picture shown at 400 x 400, or of
// another media file in its place.
const char* const kSettings =
    "<root><canvassettings><canvaswidth>1280</canvaswidth><canvasheight>720</canvasheight>"
    "</canvassettings><slide><items><item type=\"1\"><svgpath>big.png</svgpath><x>100</x>"
    "<y>100</y><width>400</width><height>400</height></item></items></slide></root>";

// The grey at the centre of a picture, "clear" where nothing was drawn.
QString centre(const QImage& picture)
{
    if (picture.isNull())
        return "none";
    const QRgb pixel = picture.pixel(picture.width() / 2, picture.height() / 2);
    return qAlpha(pixel) == 0 ? QString("clear") : QString::number(qGray(pixel));
}

// Opens the project; "item <side> <centre>" of its one item.
QString openInChild(const QString& archive)
{
    ProjectManager pm;
    ProjectPane pane;
    SlidesContainer container;
    FakePrompts prompts;
    if (!ProjectFixture::wire(pm, pane, container, QSize(1400, 900))
        || !pm.openProjectFile(archive))
        return "not opened";
    const BaseItem* item = pm.slides.isEmpty() ? nullptr : pm.slides[0]->itemList.value(0);
    if (!item)
        return "no item";
    return QString("item %1 %2").arg(item->picture.width()).arg(centre(item->picture.toImage()));
}

// Shows the library folder's first page; "thumbnail <w>x<h> <centre>".
QString thumbnailsInChild(const QString& folder, int libraryType)
{
    LibraryImageGrid grid;
    grid.libraryType = libraryType;
    grid.loadFolder(folder, 1);
    QImage shown;
    if (libraryType == LIBRARY_SVG && grid.svgLabels.size() == 1)
        shown = grid.svgLabels[0]->grab().toImage();
    else if (libraryType != LIBRARY_SVG && grid.imageLabels.size() == 1)
        shown = grid.imageLabels[0]->pixmap(Qt::ReturnByValue).toImage();
    else
        return "no thumbnail";
    return QString("thumbnail %1x%2 %3").arg(shown.width()).arg(shown.height()).arg(centre(shown));
}

// Chooses the file in the picture window and adds it; "item <side> <centre>".
QString addInChild(const QString& file)
{
    FakePrompts prompts;
    prompts.fileAnswers << file;
    ImageLoader window;
    window.reset();
    std::unique_ptr<ImageItem> item;
    QObject::connect(&window, &ImageLoader::addImageToProject,
                     [&item](ImageItem* made) { item.reset(made); });
    window.findChild<QPushButton*>("browseButton")->click();
    window.findChild<QPushButton*>("addButton")->click();
    if (!item)
        return "no item";
    return QString("item %1 %2").arg(item->picture.width()).arg(centre(item->picture.toImage()));
}

int runRoad(const QString& road, const QString& file)
{
    QString made;
    if (road == "open")
        made = openInChild(file);
    else if (road == "window")
        made = addInChild(file);
    else
        made = thumbnailsInChild(file, road == "images" ? LIBRARY_SVG : LIBRARY_BACKGROUND);
    QTextStream(stdout) << TestProcesses::peakLine() << "\n" << made << "\n";
    return 0;
}

} // namespace

class TestPictureBound : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }

    void roadReadsWithinBoundedMemory_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("made");
        // Read whole, the first grew the program by 2.1 GB.
        QTest::newRow("Open: a grey PNG of 20000 x 20000") << "open" << "grey" << "item 4096 128";
        QTest::newRow("Open: a palette PNG of 20000 x 20000")
            << "open" << "palette" << "item 4096 128";
        // Qt's reader scales such a picture only after reading it whole: it
        // is not read at all, and the item shows nothing.
        QTest::newRow("Open: an XBM of 75 bytes declaring 20000 x 20000")
            << "open" << "xbm" << "item 4096 clear";
        QTest::newRow("Backgrounds library: a grey PNG of 20000 x 20000 named .jpg")
            << "thumbnails" << "grey" << "thumbnail 120x120 128";
        // Qt's SVG renderer decoded the embedded or linked picture whole:
        // 1 GB more. Drawn from a copy at the bound, it still shows.
        QTest::newRow("Open: an SVG embedding an RGB PNG of 16000 x 16000")
            << "open" << "svg" << "item 567 128";
        QTest::newRow("Open: an SVG linking an RGB PNG of 16000 x 16000 beside it")
            << "open" << "svg link" << "item 567 128";
        QTest::newRow("Picture window: an SVG embedding an RGB PNG of 16000 x 16000")
            << "window" << "svg" << "item 567 128";
        QTest::newRow("Image library: an SVG embedding an RGB PNG of 16000 x 16000")
            << "images" << "svg" << "thumbnail 120x120 128";
        QTest::newRow("Backgrounds library: such an SVG named .jpg")
            << "thumbnails" << "svg" << "thumbnail 120x120 128";
    }

    void roadReadsWithinBoundedMemory()
    {
        QFETCH(QString, road);
        QFETCH(QString, picture);
        QFETCH(QString, made);
        const QString folder = scratch.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        QString big = folder + (road == "open" ? "/big.png" : "/big.jpg");
        if (picture.startsWith("svg")) {
            // The picture is made apart: the library shows every file of
            // its folder.
            const QString huge = scratch.filePath(QString("%1.png").arg(QTest::currentDataTag()));
            QVERIFY(TestPictures::writeLargePng(huge, QColor(128, 128, 128), QSize(16000, 16000)));
            QCOMPARE(QImageReader(huge).size(), QSize(16000, 16000));
            const QByteArray href = picture == "svg link"
                                        ? QByteArray("huge.png")
                                        : "data:image/png;base64," + TestFiles::readAll(huge).toBase64();
            big = folder + (road == "thumbnails" ? "/big.jpg" : "/big.svg");
            QVERIFY(!TestFiles::writeBytes(
                         big, "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"400\" "
                              "height=\"400\"><image width=\"400\" height=\"400\" xlink:href=\""
                                  + href + "\"/></svg>")
                         .isEmpty());
            if (picture == "svg link")
                QVERIFY(QFile::copy(huge, folder + "/huge.png"));
        } else if (picture == "xbm") {
            QVERIFY(!TestFiles::writeBytes(big, TestPictures::hugeXbm()).isEmpty());
        } else {
            QVERIFY(TestPictures::writeHugePng(big, 20000, 128, 128, picture == "palette"));
        }
        if (!picture.startsWith("svg"))
            QCOMPARE(QImageReader(big).size(), QSize(20000, 20000));
        QString file = road == "window" ? big : folder;
        if (road == "open") {
            file = folder + "/bigpng.scb3";
            const QString media = QFileInfo(big).fileName();
            QList<QPair<QString, QByteArray>> entries{
                {"settings.xml", QString(kSettings).replace("big.png", media).toUtf8()},
                {media, TestFiles::readAll(big)}};
            if (picture == "svg link")
                entries.append({"huge.png", TestFiles::readAll(folder + "/huge.png")});
            ZipTools::write(file, entries);
        }

        const TestProcesses::MeasuredRun run =
            TestProcesses::measureInChild({{kChildRoad, road}, {kChildFile, file}});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const QStringList& lines = run.lines;
        const int peak = run.peakMb();
        QVERIFY2(peak > 0, qPrintable(lines.join('|')));
        qInfo("%s: peak %d MB", QTest::currentDataTag(), peak);
        // Pictures at the bound come to some 300 MB; read whole, these
        // files took 1.9 to 2.2 GB.
        QVERIFY2(peak < TestProcesses::peakLimitMb(600), qPrintable(QString("peak %1 MB").arg(peak)));
        QCOMPARE(lines.value(1), made);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildRoad))
        return runRoad(qEnvironmentVariable(kChildRoad), qEnvironmentVariable(kChildFile));
    TestPictureBound test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_picturebound.moc"
