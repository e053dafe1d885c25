#include "decoderpictures.h"
#include "fakeprompts.h"
#include "gzipfiles.h"
#include "imageitem.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "imageloader.h"
#include "libraryimagegrid.h"
#include "pictures.h"
#include "processes.h"
#include "projectfixture.h"
#include "slide.h"
#include "testfiles.h"
#include "ziptools.h"

#include <QApplication>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

// Every road that reads a picture file into pixels reads it no larger than
// items are held at: a file of a few hundred kilobytes, or of a few bytes,
// may declare a picture of gigabytes. Each road runs in a process of its
// own, which does nothing else and reports its peak memory and what it read.

namespace {

const char* const kChildRoad = "SCB_CHILD_ROAD";
const char* const kChildFile = "SCB_CHILD_FILE";
// Megabytes of address space the road may take besides what the program has.
const char* const kChildAddressSpace = "SCB_CHILD_ADDRESS_SPACE";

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

// Shows the file as the background of a 1280 x 720 canvas; "background
// <w>x<h> <centre>" of the part held.
QString backgroundInChild(const QString& file)
{
    ProjectSettings::nCanvasWidth = 1280;
    ProjectSettings::nCanvasHeight = 720;
    const QString name = "bg-" + QFileInfo(file).fileName();
    QFile::remove(TEMP_WORK_PATH + name);
    if (!QFile::copy(file, TEMP_WORK_PATH + name))
        return "not copied";
    Slide slide;
    ProjectPane pane;
    pane.resize(1400, 900);
    pane.currentSlide = &slide;
    pane.backgroundFile = name;
    pane.grab();
    const QImage& shown = pane.backgroundPicture();
    return QString("background %1x%2 %3").arg(shown.width()).arg(shown.height()).arg(centre(shown));
}

int runRoad(const QString& road, const QString& file)
{
    if (qEnvironmentVariableIsSet(kChildAddressSpace)
        && !TestProcesses::limitAddressSpace(qEnvironmentVariableIntValue(kChildAddressSpace)))
        return 1;
    QString made;
    if (road == "open")
        made = openInChild(file);
    else if (road == "window")
        made = addInChild(file);
    else if (road == "background")
        made = backgroundInChild(file);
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

    static QByteArray progressiveJpeg(int side)
    {
        return DecoderPictures::greyJpeg(QSize(side, side), DecoderPictures::JpegScans::Progressive);
    }

    static QByteArray hugeProgressiveJpeg() { return progressiveJpeg(20000); }

    // A grey PNG whose text chunk, before the pixels, declares 2 GB.
    static QByteArray textChunkPng()
    {
        const QByteArray text = TestPictures::pngChunk("tEXt", QByteArray("k\0v", 3), 0x7fffffff);
        return TestPictures::withPngChunk(TestPictures::pngBytes(Qt::gray, QSize(400, 400)), text,
                                          true);
    }

    static QByteArray hugeGif()
    {
        return DecoderPictures::gif(QSize(16000, 16000), QRect(0, 0, 1, 1));
    }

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
        // A progressive JPEG is held whole as coefficients whatever size it is
        // read at: this one of 781 KB took 0.8 GB on every road, a thumbnail
        // included. It is not read, as other pictures beyond the bound
        // that cannot be read within it are not.
        QTest::newRow("Open: a progressive grey JPEG of 20000 x 20000 named .png")
            << "open" << "progressive" << "item 4096 clear";
        QTest::newRow("Picture window: such a JPEG")
            << "window" << "progressive" << "no item";
        // One whose coefficients fit the bound's memory is read at the bound.
        QTest::newRow("Open: a progressive grey JPEG of 6000 x 6000")
            << "open" << "progressive 6000" << "item 4096 128";
        QTest::newRow("Backgrounds library: such a JPEG")
            << "thumbnails" << "progressive" << "thumbnail 0x0 none";
        QTest::newRow("Background: such a JPEG")
            << "background" << "progressive" << "background 0x0 none";
        QTest::newRow("Open: an SVG embedding such a JPEG")
            << "open" << "svg progressive" << "item 567 clear";
        // The thumbnail's own grey shows where the document draws nothing.
        QTest::newRow("Image library: an SVG embedding such a JPEG")
            << "images" << "svg progressive" << "thumbnail 120x120 239";
        // Qt's reader reports the size of the one frame, 1 x 1, and decodes
        // the whole 16000 x 16000 screen: 1 GB, and a picture of that size.
        QTest::newRow("Open: a GIF of 35 bytes whose screen is 16000 x 16000, named .png")
            << "open" << "gif" << "item 4096 clear";
        QTest::newRow("Picture window: such a GIF") << "window" << "gif" << "no item";
        QTest::newRow("Backgrounds library: such a GIF named .jpg")
            << "thumbnails" << "gif" << "thumbnail 0x0 none";
        QTest::newRow("Background: such a GIF")
            << "background" << "gif" << "background 0x0 none";
        QTest::newRow("Open: an SVG embedding such a GIF")
            << "open" << "svg gif" << "item 567 clear";
        QTest::newRow("Image library: an SVG embedding such a GIF")
            << "images" << "svg gif" << "thumbnail 120x120 239";
        // Qt's renderer reads without namespaces, and the look at the
        // pictures read with them: it stopped at the prefix, and the picture
        // reached the renderer whole, 1.1 GB.
        QTest::newRow("Open: such an SVG whose xlink prefix is never declared")
            << "open" << "svg undeclared" << "item 567 128";
        QTest::newRow("Open: such an SVG with an attribute of a prefix never declared")
            << "open" << "svg prefixed" << "item 567 128";
        // A 2.3 MB gzip stream unpacked whole: 2.2 GB, and the program ended.
        QTest::newRow("Open: a gzip stream of 2.3 GB of zeros named .png")
            << "open" << "gzip zeros" << "item 0 none";
        QTest::newRow("Open: a gzip stream of an SVG document of 1 GB")
            << "open" << "gzip svg" << "item 0 none";
        QTest::newRow("Backgrounds library: a gzip stream of 2.3 GB of zeros named .jpg")
            << "thumbnails" << "gzip zeros" << "thumbnail 0x0 none";
        // libpng reads a text chunk into memory of the length it declares: a
        // PNG of 100 bytes declaring one of 2 GB took 2.1 GB on every road,
        // and 15 s. It is not read.
        QTest::newRow("Open: a PNG whose text chunk declares 2 GB")
            << "open" << "text chunk" << "item 0 none";
        QTest::newRow("Picture window: such a PNG") << "window" << "text chunk" << "no item";
        QTest::newRow("Backgrounds library: such a PNG named .jpg")
            << "thumbnails" << "text chunk" << "thumbnail 0x0 none";
        QTest::newRow("Background: such a PNG")
            << "background" << "text chunk" << "background 0x0 none";
        QTest::newRow("Open: an SVG embedding such a PNG")
            << "open" << "svg text chunk" << "item 567 clear";
        // Qt's icon reader reserves the size the entry declares before it
        // reads the entry's PNG: within an address space of 512 MB more
        // than the program's, the open of this icon of 91 bytes ended on a
        // failed allocation. It is not read.
        QTest::newRow("Open: an icon named .png whose PNG entry declares 944 MB")
            << "open" << "icon entry" << "item 0 none";
        // The look at the pictures opened the FIFO, and waited for good.
        // The thumbnail shows its label's own grey.
        QTest::newRow("Open: an SVG linking a FIFO out of the project")
            << "open" << "svg fifo" << "item 567 clear";
        QTest::newRow("Image library: an SVG linking a FIFO")
            << "images" << "svg fifo" << "thumbnail 120x120 239";
    }

    void roadReadsWithinBoundedMemory()
    {
        QFETCH(QString, road);
        QFETCH(QString, picture);
        QFETCH(QString, made);
        const QString folder = scratch.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        QString big = folder + (road == "open" ? "/big.png" : "/big.jpg");
        if (picture == "svg progressive" || picture == "svg gif" || picture == "svg text chunk") {
            const QByteArray inside = picture == "svg gif"          ? hugeGif()
                                      : picture == "svg text chunk" ? textChunkPng()
                                                                    : hugeProgressiveJpeg();
            big = folder + "/big.svg";
            QVERIFY(!TestFiles::writeBytes(
                         big, "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"400\" "
                              "height=\"400\"><image width=\"400\" height=\"400\" "
                              "xlink:href=\"data:image/jpeg;base64,"
                                  + inside.toBase64() + "\"/></svg>")
                         .isEmpty());
        } else if (picture.startsWith("progressive") || picture == "gif") {
            const QByteArray bytes = picture == "gif"                ? hugeGif()
                                     : picture == "progressive 6000" ? progressiveJpeg(6000)
                                                                     : hugeProgressiveJpeg();
            QVERIFY(!TestFiles::writeBytes(big, bytes).isEmpty());
        } else if (picture.startsWith("svg")) {
            // The picture is made apart: the library shows every file of
            // its folder.
            const QString huge = scratch.filePath(QString("%1.png").arg(QTest::currentDataTag()));
            QByteArray href = "huge.png";
            if (picture == "svg fifo") {
                href = QFile::encodeName(
                    scratch.filePath(QString("%1.fifo").arg(QTest::currentDataTag())));
                QCOMPARE(::mkfifo(href.constData(), 0600), 0);
            } else {
                QVERIFY(TestPictures::writeLargePng(huge, QColor(128, 128, 128), QSize(16000, 16000)));
                QCOMPARE(QImageReader(huge).size(), QSize(16000, 16000));
            }
            if (picture != "svg link" && picture != "svg fifo")
                href = "data:image/png;base64," + TestFiles::readAll(huge).toBase64();
            big = folder + (road == "thumbnails" ? "/big.jpg" : "/big.svg");
            const QByteArray xlink = picture == "svg undeclared"
                                         ? QByteArray()
                                         : " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
            const bool prefixed = picture == "svg prefixed";
            QVERIFY(!TestFiles::writeBytes(
                         big, "<svg xmlns=\"http://www.w3.org/2000/svg\"" + xlink
                                  + " width=\"400\" height=\"400\">"
                                  + (prefixed ? "<g foo:bar=\"1\">" : "")
                                  + "<image width=\"400\" height=\"400\" xlink:href=\"" + href
                                  + "\"/>" + (prefixed ? "</g>" : "") + "</svg>")
                         .isEmpty());
            if (picture == "svg link")
                QVERIFY(QFile::copy(huge, folder + "/huge.png"));
        } else if (picture == "gzip zeros") {
            const QByteArray zeros(1 << 20, '\0');
            QVERIFY(!TestFiles::writeBytes(big, GzipFiles::gzip(QByteArray(), zeros, 2300)).isEmpty());
        } else if (picture == "gzip svg") {
            const QByteArray spaces(1 << 20, ' ');
            QVERIFY(!TestFiles::writeBytes(
                         big, GzipFiles::gzip("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                              "width=\"400\" height=\"400\">",
                                              spaces, 1024, "</svg>"))
                         .isEmpty());
        } else if (picture == "xbm") {
            QVERIFY(!TestFiles::writeBytes(big, TestPictures::hugeXbm()).isEmpty());
        } else if (picture == "text chunk") {
            QVERIFY(!TestFiles::writeBytes(big, textChunkPng()).isEmpty());
        } else if (picture == "icon entry") {
            const QByteArray icon =
                DecoderPictures::iconOfPngs({TestPictures::pngBytes(Qt::gray, QSize(1, 1))});
            QVERIFY(!TestFiles::writeBytes(big, DecoderPictures::withEntryBytes(icon, 944u << 20))
                         .isEmpty());
        } else {
            QVERIFY(TestPictures::writeHugePng(big, 20000, 128, 128, picture == "palette"));
        }
        if (picture == "gif")
            QCOMPARE(QImageReader(big).size(), QSize(1, 1));
        else if (picture == "progressive 6000")
            QCOMPARE(QImageReader(big).size(), QSize(6000, 6000));
        else if (!picture.startsWith("svg") && !picture.startsWith("gzip") && picture != "text chunk"
                 && picture != "icon entry")
            QCOMPARE(QImageReader(big).size(), QSize(20000, 20000));
        QString file = road == "window" || road == "background" ? big : folder;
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

        QList<QPair<QString, QString>> variables{{kChildRoad, road}, {kChildFile, file}};
        // The sanitizer itself reserves terabytes of address space.
        if (picture == "icon entry" && !TestProcesses::sanitized())
            variables.append(qMakePair(QString(kChildAddressSpace), QString("512")));
        const TestProcesses::MeasuredRun run = TestProcesses::measureInChild(variables);
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const QStringList& lines = run.lines;
        const int peak = run.peakMb();
        QVERIFY2(peak > 0, qPrintable(lines.join('|')));
        qInfo("%s: peak %d MB", QTest::currentDataTag(), peak);
        // Opening an item held at the bound, 4096 pixels a side, comes to
        // 230 to 290 MB besides the reading of its picture (the program and
        // its window, the item's square and its copies, 64 MB each), and one
        // reading may take up to the bound's memory, kMaxDecodeBytes: the
        // progressive JPEG of 6000 x 6000 takes 156 MB of it. Read whole,
        // these files took 0.8 to 2.2 GB.
        const int limit = TestProcesses::peakLimitMb(260 + int(BaseItem::kMaxDecodeBytes >> 20));
        QVERIFY2(peak < limit, qPrintable(QString("peak %1 MB of %2").arg(peak).arg(limit)));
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
