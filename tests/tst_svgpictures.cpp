/*
 * Checks SvgPictures::bounded and the program's reading roads against SVG documents built in
 * memory. Each picture of an <image> element past 4096 pixels on a side is expected back at that
 * bound, and a document with nothing to change is expected back untouched. Pictures that cannot be
 * bounded, links out of the project and documents past kMaxDocumentBytes are expected to be left
 * out with a warning. Helpers in the anonymous namespace build documents, list what a renderer
 * would find through each <image>, and draw a file along a named road such as an item, a timeline
 * bar or a library thumbnail. initTestCase must run first: it sets the scratch folder and writes
 * the linked pictures that the data functions name.
 */
#include "baseitem.h"
#include "cannyedgesvgwriter.h"
#include "fakeprompts.h"
#include "gzipfiles.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "imageloader.h"
#include "libraryimagegrid.h"
#include "pictures.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "stderrcapture.h"
#include "svgpictures.h"
#include "testfiles.h"
#include "timelineitem.h"
#include "utils.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QtTest>

// The pictures of an SVG document's <image> elements reach Qt's renderer no
// larger than items are held at, and still draw; a document without such
// pictures reaches it as it is.

namespace {

// The opening tag every built document shares. It declares the xlink prefix that image() writes
// and a 400 x 400 canvas, which centreOf and the pixel checks below rely on.
const QByteArray kHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"400\" height=\"400\">";

// No XML declaration is added, so rows that need one, or other line endings, build their bytes by
// hand.
QByteArray svg(const QByteArray& body)
{
    return kHead + body + "</svg>\n";
}

// Every picture fills the whole 400 x 400 canvas. Extra attributes go before the href and must
// start with a space, as none is put between them and the height.
QByteArray image(const QByteArray& href, const QByteArray& attributes = QByteArray())
{
    return "<image width=\"400\" height=\"400\"" + attributes + " xlink:href=\"" + href + "\"/>";
}

// Encodes bytes whole, as one line of Base64 after a base64, marker, the form outcomes() splits
// on; dataUri("ab") gives data:image/png;base64,YWI=.
QByteArray dataUri(const QByteArray& bytes, const QByteArray& type = "image/png")
{
    return "data:" + type + ";base64," + bytes.toBase64();
}

// Returns the bytes of the picture as its file would hold them in the named format, ready to embed
// through dataUri.
QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// Flat dark cyan, so smallPictureDrawsAsBefore can find a large picture by the colour of one
// pixel.
QByteArray png(const QSize& size)
{
    return TestPictures::pngBytes(Qt::darkCyan, size);
}

// size, its left half red and its right half blue.
QImage halves(const QSize& size)
{
    // RGB32 has no alpha, so both halves are opaque and checks compare against plain red and blue;
    // at a width of 5000 the red half is columns 0 to 2499.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    return picture;
}

// What the renderer finds through each <image> of a document: "no href",
// "left out" (an empty one), "<format> <w>x<h>" of an embedded picture, or
// "link <href>" with the folder named FOLDER.
QStringList outcomes(const QByteArray& document, const QString& folder)
{
    QStringList found;
    QXmlStreamReader xml(document);
    // As the renderer reads it: a prefix never declared is no error.
    xml.setNamespaceProcessing(false);
    // Only start tags count, so comments and CDATA yield nothing. On a malformed document atEnd()
    // turns true at the error and the loop stops there, which is why such rows expect an empty
    // list.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image"))
            continue;
        if (!xml.attributes().hasAttribute("xlink:href")) {
            found << "no href";
            continue;
        }
        // trimmed() drops the white space around an href. Line breaks inside the Base64 still
        // decode, as QByteArray::fromBase64 skips characters outside its alphabet.
        const QString href = xml.attributes().value("xlink:href").toString().trimmed();
        if (href.isEmpty()) {
            found << "left out";
        } else if (href.startsWith("data")) {
            // Takes what follows the last base64, marker; 7 is the length of that marker. With two
            // markers only the tail after the second is read, matching the row that expects the
            // last one to count.
            QByteArray bytes = QByteArray::fromBase64(href.mid(href.lastIndexOf("base64,") + 7).toLatin1());
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            // format() is what the reader finds in the bytes, not the type named in the URI, so a
            // JPEG written back as PNG is listed as png.
            const QSize size = reader.size();
            found << QString("%1 %2x%3").arg(QString(reader.format())).arg(size.width()).arg(size.height());
        } else {
            // Putting FOLDER in place of the scratch path keeps the expected strings the same
            // wherever QTemporaryDir puts the folder.
            found << "link " + QString(href).replace(folder, "FOLDER");
        }
    }
    return found;
}

// Grey all over, a picture drawn in its middle square through href.
QByteArray greyAround(const QByteArray& href)
{
    // The picture covers canvas 100 to 300 on both axes, so the centre pixel shows it when it is
    // drawn and the grey rect when it is left out.
    return svg("<rect width=\"400\" height=\"400\" fill=\"#808080\"/><image x=\"100\" y=\"100\" "
               "width=\"200\" height=\"200\" xlink:href=\"" + href + "\"/>");
}

// A grey document of size bytes: white space fills it.
QByteArray greyOfSize(int size)
{
    // open and close are counted so that the padding makes the total exactly size; size must be at
    // least their two lengths together.
    const QByteArray open = kHead + "<rect width=\"400\" height=\"400\" fill=\"#808080\"/>";
    const QByteArray close = "</svg>\n";
    return open + QByteArray(size - open.size() - close.size(), ' ') + close;
}

// The colour at the centre of a picture: "none" for no picture, "clear"
// where nothing was drawn.
QString centreOf(const QImage& picture)
{
    // Only exact colours match; a blended pixel, such as an antialiased edge, falls through to its
    // #rrggbb name, so callers sample well inside a region.
    if (picture.isNull())
        return "none";
    const QColor colour = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    if (colour.alpha() == 0)
        return "clear";
    if (colour == QColor(128, 128, 128))
        return "grey";
    if (colour == QColor(Qt::red))
        return "red";
    if (colour == QColor(Qt::green))
        return "green";
    return colour.name();
}

// What a road shows of a file: an item, its bar on the timeline and the
// canvas background read it from the working folder; the libraries from
// their folders, showing every file there; the picture window from where
// it was chosen; "read" is the reading of a picture file by its content
// that items and thumbnails of other names take.
QImage shownOnRoad(const QString& road, const QString& file)
{
    if (road == "item") {
        BaseItem item;
        item.loadImage(file);
        return item.picture.toImage();
    }
    if (road == "timeline") {
        TimelineItem bar;
        bar.svgFile = file;
        // The bar draws when grabbed; the size gives grab() a 120 x 120 area to draw into.
        bar.resize(120, 120);
        return bar.grab().toImage();
    }
    if (road == "background") {
        // The canvas size is a static setting the pane reads; it stays set for the tests that
        // follow in this process.
        ProjectSettings::nCanvasWidth = 640;
        ProjectSettings::nCanvasHeight = 480;
        ProjectPane pane;
        // Only the file name is handed over, so the file must lie in TEMP_WORK_PATH; callers put
        // background files there.
        pane.backgroundFile = QFileInfo(file).fileName();
        return pane.backgroundPicture();
    }
    if (road == "library" || road == "thumbnails") {
        LibraryImageGrid grid;
        grid.libraryType = road == "library" ? LIBRARY_SVG : LIBRARY_BACKGROUND;
        // A picture comes back only when the folder gives exactly one label; any other count gives
        // a null image, which centreOf reports as none.
        grid.loadFolder(QFileInfo(file).path(), 1);
        if (road == "library")
            return grid.svgLabels.size() == 1 ? grid.svgLabels[0]->grab().toImage() : QImage();
        return grid.imageLabels.size() == 1
                   ? grid.imageLabels[0]->pixmap(Qt::ReturnByValue).toImage()
                   : QImage();
    }
    if (road == "window") {
        // FakePrompts answers the file dialog the browse button opens with file, and has to live
        // until the click is done.
        FakePrompts prompts;
        prompts.fileAnswers << file;
        ImageLoader window;
        window.reset();
        window.findChild<QPushButton*>("browseButton")->click();
        return window.findChild<QLabel*>("previewLabel")->pixmap(Qt::ReturnByValue).toImage();
    }
    // Any other road name, "read" in the rows, goes straight to BaseItem::boundedPicture.
    return BaseItem::boundedPicture(file).toImage();
}

} // namespace

// Slots with a _data twin run once for each row. scratch lives for the whole run, so files written
// by one test are still there for the next.
class TestSvgPictures : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir removes itself and its contents when destroyed; folder keeps its path for the
    // helpers and the data rows.
    QTemporaryDir scratch;
    QString folder;

    // Writes under the scratch folder and returns what TestFiles::writeBytes gives; callers take
    // an empty result as a failed write.
    QString write(const QString& name, const QByteArray& bytes)
    {
        return TestFiles::writeBytes(folder + "/" + name, bytes);
    }

    // The item's picture from a file as Open gives it: read from the working
    // folder.
    static QImage itemPicture(BaseItem& item, const QString& file)
    {
        item.loadImage(file);
        return item.picture.toImage();
    }

    // The document drawn by Qt's own renderer as an item draws it.
    static QImage drawnByQt(const QString& file, const QSize& side, const QRectF& target)
    {
        // Premultiplied ARGB filled transparent is the form the shown image is converted to before
        // comparing, so equal drawings compare equal pixel for pixel.
        QImage picture(side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Reads the file straight through QSvgRenderer, with no bounding, to give the reference
        // drawing.
        QSvgRenderer renderer(file);
        renderer.render(&painter, target);
        return picture;
    }

private slots:
    // Runs before any _data function, so folder is set and the linked files exist when the rows
    // name them.
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        folder = scratch.path();
        Utils::clearTemp();
        // wide.png, 6000 x 30, is the linked picture past the bound: at 4096 wide its height is 30
        // x 4096 / 6000 = 20.48, expected as 20. small.png stays under the bound, nested.svg links
        // wide.png by a bare name, and the last file bears the Greek name a Latin-1 row writes as
        // a character reference.
        QVERIFY(write("wide.png", png(QSize(6000, 30))).size());
        QVERIFY(write("small.png", png(QSize(20, 10))).size());
        QVERIFY(write("nested.svg", svg(image("wide.png"))).size());
        QVERIFY(write(QString::fromUtf8("\xcf\x80.png"), png(QSize(20, 10))).size());
    }

    // changed tells whether bounded() should give new bytes; found is what outcomes() lists for
    // the result.
    void boundedDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("found");

        // Embedded at 6000 x 30 and expected back at 4096 x 20 wherever it appears.
        const QByteArray wide = dataUri(png(QSize(6000, 30)));
        QTest::newRow("no pictures") << svg("<rect width=\"10\" height=\"10\"/>") << false
                                     << QStringList();
        QTest::newRow("a photograph as a sketch embeds it")
            << svg("<path d=\"M1 1 L 5 5\"/>" + image(dataUri(png(QSize(1920, 1080))))) << false
            << QStringList{"png 1920x1080"};
        {
            // The program's own sketch writer embeds the 1920 x 1080 photograph beside the edges,
            // a white picture with one rectangle drawn. The photograph is under the bound, so the
            // row expects the document untouched.
            const QString sketch = folder + "/sketch.svg";
            QImage photograph = halves(QSize(1920, 1080));
            QPainter(&photograph).fillRect(600, 300, 400, 200, Qt::green);
            QImage edges(photograph.size(), QImage::Format_RGB32);
            edges.fill(Qt::white);
            QPainter(&edges).drawRect(600, 300, 400, 200);
            QVERIFY(CannyEdgeSVGWriter().save(photograph, edges, sketch));
            QTest::newRow("the program's own sketch of a 1920 x 1080 picture")
                << TestFiles::readAll(sketch) << false << QStringList{"png 1920x1080"};
        }
        // Exactly 4096 wide: nothing changes.
        QTest::newRow("a picture exactly at the bound")
            << svg(image(dataUri(png(QSize(4096, 16))))) << false << QStringList{"png 4096x16"};
        // The width is cut to 4096 and the height to 16 x 4096 / 4097 = 15.996, which the row
        // expects as 15, so the short side is taken down, not rounded up.
        QTest::newRow("one pixel past the bound: the same shape at the bound")
            << svg(image(dataUri(png(QSize(4097, 16))))) << true << QStringList{"png 4096x15"};
        // 9000 tall: the width comes to 100 x 4096 / 9000 = 45.5, expected as 45.
        QTest::newRow("a tall picture past the bound")
            << svg(image(dataUri(png(QSize(100, 9000))))) << true << QStringList{"png 45x4096"};
        // 5000 x 50 as JPEG: 50 x 4096 / 5000 = 40.96 gives 40, and the picture comes back as PNG.
        QTest::newRow("a JPEG past the bound")
            << svg(image(dataUri(encoded(halves(QSize(5000, 50)), "JPG"), "image/jpeg"))) << true
            << QStringList{"png 4096x40"};
        // changed is true for the document as a whole; the small picture keeps its 20 x 10.
        QTest::newRow("a small picture beside a large one stays as it is")
            << svg(image(dataUri(png(QSize(20, 10)))) + image(wide)) << true
            << QStringList{"png 20x10", "png 4096x20"};
        // A picture the reader cannot give smaller has its href emptied, which outcomes() lists as
        // left out.
        QTest::newRow("a picture that cannot be read smaller: left out")
            << svg(image(dataUri(TestPictures::hugeBmp(), "image/bmp"))) << true
            << QStringList{"left out"};
        // An embedded SVG comes back as a bitmap at its declared 400 x 400.
        QTest::newRow("an SVG picture: the bitmap Qt draws of it")
            << svg(image(dataUri(svg("<rect width=\"400\" height=\"400\"/>"), "image/svg+xml")))
            << true << QStringList{"png 400x400"};
        // A declared 20000 x 20000 comes back no larger than 4096 on a side.
        QTest::newRow("an SVG picture declaring 20000 x 20000")
            << svg(image(dataUri("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" "
                                 "height=\"20000\"/>",
                                 "image/svg+xml")))
            << true << QStringList{"png 4096x4096"};
        // A bare name is looked up in folder, the second argument to bounded(), and the picture
        // comes back embedded.
        QTest::newRow("a linked picture past the bound, beside the document")
            << svg(image("wide.png")) << true << QStringList{"png 4096x20"};
        QTest::newRow("a linked picture by its full path")
            << svg(image(folder.toUtf8() + "/wide.png")) << true << QStringList{"png 4096x20"};
        // Nothing is past the bound, so the link stays as written and the document is not changed.
        QTest::newRow("a small linked picture alone stays")
            << svg(image("small.png")) << false << QStringList{"link small.png"};
        // Once the document is rewritten, the bare name is expected as a full path so that it
        // still leads to the file.
        QTest::newRow("a small linked picture beside a large one: named by its full path")
            << svg(image("small.png") + image(wide)) << true
            << QStringList{"link FOLDER/small.png", "png 4096x20"};
        QTest::newRow("a linked SVG picture: the bitmap Qt draws of it")
            << svg(image("nested.svg")) << true << QStringList{"png 400x400"};
        // self.svg links itself three times by full path. Each link is expected to come back as
        // one 400 x 400 bitmap, the grey the file draws.
        const QByteArray self = svg("<rect width=\"400\" height=\"400\" fill=\"#808080\"/>"
                                    + image(folder.toUtf8() + "/self.svg").repeated(3));
        QVERIFY(write("self.svg", self).size());
        QTest::newRow("an SVG picture that links itself, three times over")
            << self << true << QStringList{"png 400x400", "png 400x400", "png 400x400"};
        // Qt's renderer does not follow a file URL, so bounded() leaves the document as it is.
        QTest::newRow("a link Qt does not open: a file URL")
            << svg(image("file://" + folder.toUtf8() + "/wide.png")) << false
            << QStringList{"link file://FOLDER/wide.png"};
        // Without the xlink prefix Qt does not read the href, so nothing is bounded and outcomes()
        // reports no href.
        QTest::newRow("an href of no namespace, which Qt does not read")
            << svg("<image width=\"4\" height=\"4\" href=\"" + wide + "\"/>") << false
            << QStringList{"no href"};
        QTest::newRow("in a comment") << svg("<!-- " + image(wide) + " -->") << false
                                      << QStringList();
        QTest::newRow("in character data")
            << svg("<style><![CDATA[ " + image(wide) + " ]]></style>") << false << QStringList();
        QTest::newRow("an image element of another namespace")
            << svg("<q:image xmlns:q=\"urn:x\" width=\"4\" height=\"4\" xlink:href=\"" + wide + "\"/>")
            << true << QStringList{"png 4096x20"};
        // The parser resolves the character references before the href is judged, so the URI is
        // still found and bounded.
        QTest::newRow("an href written with character references")
            << svg(image("&#100;ata:image/png;base64&#44;" + wide.mid(wide.indexOf(',') + 1)))
            << true << QStringList{"png 4096x20"};
        // The parser expands the entity, so the href is found through it.
        QTest::newRow("an href held by an entity of the document type")
            << "<!DOCTYPE svg [<!ENTITY pic \"" + wide + "\">]>\n" + svg(image("&pic;")) << true
            << QStringList{"png 4096x20"};
        // Insertion starts at 200, past the data:image/png;base64, prefix, so the breaks fall
        // inside the Base64; each insert pushes the rest three bytes on and the next point is 77
        // further.
        QByteArray broken = wide;
        for (int at = 200; at < broken.size(); at += 77)
            broken.insert(at, "\n  ");
        QTest::newRow("white space around the href and inside its Base64")
            << svg(image("\n  " + broken + " \n")) << true << QStringList{"png 4096x20"};
        QTest::newRow("two Base64 markers: the last counts")
            << svg(image(dataUri(png(QSize(20, 10))) + "base64," + wide.mid(wide.indexOf(',') + 1)))
            << true << QStringList{"png 4096x20"};
        QTest::newRow("a comma after the Base64")
            << svg(image(wide + ",")) << true << QStringList{"png 4096x20"};
        // Single quotes around the href and CR LF endings inside the tag; the picture must be
        // found all the same.
        QTest::newRow("lines ending in CR LF, a comment before the picture")
            << "<?xml version=\"1.0\"?>\r\n" + kHead + "\r\n<!-- a -->\r\n<image\r\n width=\"4\""
                   " height=\"4\"\r\n xlink:href='" + wide + "'\r\n/>\r\n</svg>\r\n"
            << true << QStringList{"png 4096x20"};
        // The title's non-ASCII byte is only valid as Latin-1, so the rewritten document has to
        // keep that encoding to parse.
        QTest::newRow("a Latin-1 document")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kHead + "<title>caf\xe9</title>"
                   + image(wide) + "</svg>"
            << true << QStringList{"png 4096x20"};
        // The name comes as a character reference, and outcomes() must list it as the very file
        // under FOLDER that initTestCase wrote.
        QTest::newRow("a small picture named in Greek beside a large one, in a Latin-1 document")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kHead + image("&#960;.png")
                   + image(wide) + "</svg>"
            << true << QStringList{QString::fromUtf8("link FOLDER/\xcf\x80.png"), "png 4096x20"};
        // Encoded whole in UTF-16; the picture has to be found through the encoding.
        QTextCodec* utf16 = QTextCodec::codecForName("UTF-16");
        QTest::newRow("a UTF-16 document")
            << utf16->fromUnicode(QString::fromUtf8(svg("<title>caf\xc3\xa9</title>" + image(wide))))
            << true << QStringList{"png 4096x20"};
        // The bad tag stops the parse before the picture, so changed is false and nothing is
        // listed.
        QTest::newRow("a picture after a malformed tag, which Qt never reads")
            << svg("<g <" + image(wide) + "</g>") << false << QStringList{};
        // The renderer reads without namespaces: a prefix never declared is
        // no error to it, and it decodes the picture whole.
        const QByteArray undeclared =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">";
        // undeclared lacks the xlink declaration kHead carries, yet the picture is still expected
        // to be bounded.
        QTest::newRow("the xlink prefix never declared")
            << undeclared + image(wide) + "</svg>" << true << QStringList{"png 4096x20"};
        QTest::newRow("an attribute of a prefix never declared, before the picture")
            << svg("<g foo:bar=\"1\">" + image(wide) + "</g>") << true
            << QStringList{"png 4096x20"};
        QTest::newRow("a prefix never declared in a Latin-1 document, a small picture beside")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + undeclared
                   + "<title>caf\xe9</title>" + image("small.png") + image(wide) + "</svg>"
            << true << QStringList{"link FOLDER/small.png", "png 4096x20"};
        // Opened, a FIFO holds the reading for good, a device gives what it
        // gives: only a regular file is opened.
        QTest::newRow("a link to a device: left out") << svg(image("/dev/zero")) << true
                                                      << QStringList{"left out"};
    }

    void boundedDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, changed);
        QFETCH(QStringList, found);

        // folder is where bare names in the document are looked up.
        const SvgPictures::Document bounded = SvgPictures::bounded(document, folder);
        QCOMPARE(bounded.changed, changed);
        if (!changed) {
            // Handed over as they are, not even copied.
            QCOMPARE(bounded.bytes.constData(), document.constData());
        }
        // Compares every <image> of the result, in document order, with the row.
        QCOMPARE(outcomes(bounded.bytes, folder), found);
        // Qt's renderer reads the new document, and never the old one here:
        // it would decode its pictures.
        if (changed)
            QVERIFY(QSvgRenderer(bounded.bytes).isValid());
    }

    // Drawn less sharp, the picture stays where it was: a 5000 x 100
    // picture shown at 500 x 10.
    void largePictureStillDraws()
    {
        // 5000 x 100 drawn on a 500 x 10 canvas, so a bounded picture of about 4096 x 81 still
        // holds some eight times the pixels shown.
        const QByteArray document =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"500\" height=\"10\"><image width=\"500\" height=\"10\" xlink:href=\""
            + dataUri(encoded(halves(QSize(5000, 100)), "PNG")) + "\"/></svg>";
        const QString file = write("halves.svg", document);
        // Confirms bounded() changes this document, so the drawing below goes through a rewritten
        // one.
        QVERIFY(SvgPictures::bounded(document, folder).changed);

        BaseItem item;
        const QImage shown = itemPicture(item, file);
        // The square of the diagonal, the picture in its middle.
        QCOMPARE(shown.size(), QSize(502, 502));
        // The 500 x 10 drawing centred in 502 x 502: (502 - 500) / 2 = 1 across and (502 - 10) / 2
        // = 246 down; its centre is (250, 250).
        const QRect drawn(1, 246, 500, 10);
        // Every seventh column, keeping clear of the ends and of the seam where smoothing blends
        // red into blue: red from x = 3 to 247, blue from 253.
        for (int x = drawn.left() + 2; x < drawn.center().x() - 2; x += 7)
            QCOMPARE(shown.pixelColor(x, drawn.center().y()), QColor(Qt::red));
        for (int x = drawn.center().x() + 3; x < drawn.right() - 2; x += 7)
            QCOMPARE(shown.pixelColor(x, drawn.center().y()), QColor(Qt::blue));
        // Three rows above the band, at y = 243, nothing is drawn.
        QCOMPARE(shown.pixelColor(drawn.center().x(), drawn.top() - 3), QColor(Qt::transparent));
        // The working copy is the file as it was.
        QCOMPARE(TestFiles::readAll(TEMP_WORK_PATH + item.svgpath), document);
    }

    void smallPictureDrawsAsBefore_data()
    {
        // Embedded or linked, each alone or beside a large picture; only the rows beside a large
        // one expect bounded() to change the document.
        QTest::addColumn<bool>("besideALargeOne");
        QTest::addColumn<bool>("linked");
        QTest::newRow("alone: the document as it is") << false << false;
        QTest::newRow("beside a picture past the bound: a new document") << true << false;
        QTest::newRow("linked, alone") << false << true;
        QTest::newRow("linked, beside a picture past the bound: found by its full path")
            << true << true;
    }

    // To the pixel as Qt draws the document of the small picture alone.
    void smallPictureDrawsAsBefore()
    {
        QFETCH(bool, besideALargeOne);
        QFETCH(bool, linked);
        // 40 x 20, red and blue halves, written to a file for the linked rows and embedded for the
        // others.
        const QByteArray picture = encoded(halves(QSize(40, 20)), "PNG");
        QVERIFY(write("small-halves.png", picture).size());
        // The small picture fills the left half of the canvas, x 0 to 200; the large one, 5000 x
        // 20 of dark cyan, the right half.
        const QByteArray small = "<image width=\"200\" height=\"400\" xlink:href=\""
                                 + (linked ? QByteArray("small-halves.png") : dataUri(picture))
                                 + "\"/>";
        const QByteArray large = "<image x=\"200\" width=\"200\" height=\"400\" xlink:href=\""
                                 + dataUri(png(QSize(5000, 20))) + "\"/>";
        const QString alone = write("small-alone.svg", svg(small));
        const QString file =
            besideALargeOne ? write("small-beside.svg", svg(small + large)) : alone;
        // Checks the premise of each row: the document changes only when the large picture is in
        // it.
        QCOMPARE(SvgPictures::bounded(TestFiles::readAll(file), folder).changed, besideALargeOne);

        // Read where it lies, as an item reads a linked picture.
        QSvgRenderer renderer;
        // SvgPictures::load reads the file into the renderer, so a linked name is found beside the
        // file.
        QVERIFY(SvgPictures::load(renderer, file));
        // 567 x 567 with the 400 x 400 canvas at (83, 83) is the shape of an item's picture of
        // this document, so the two drawings compare alike.
        QImage shown(567, 567, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        {
            QPainter painter(&shown);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(83, 83, 400, 400));
        }
        // Embedded rows compare the item's own picture; linked rows keep the drawing made through
        // load().
        if (!linked) {
            // An item's picture: its copy in the working folder, drawn.
            BaseItem item;
            shown = itemPicture(item, file);
        }
        QCOMPARE(shown.size(), QSize(567, 567));
        // The reference is Qt drawing the document of the small picture alone, unbounded.
        const QImage expected = drawnByQt(alone, shown.size(), QRectF(83, 83, 400, 400));
        // Compares 198 of the small picture's 200 columns, leaving out the two at the seam where
        // the large picture's edge blends in.
        const QRect left(83, 83, 198, 400);
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(left),
                 expected.copy(left));
        // Canvas (300, 200), well inside the large picture, lands at 83 + 300 = 383 and 83 + 200 =
        // 283.
        if (besideALargeOne)
            QCOMPARE(shown.pixelColor(383, 283), QColor(Qt::darkCyan));
    }

    void itemOfADocumentThatLinksItself_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("by its full path") << false;
        QTest::newRow("linked by an item, itself by its bare name") << true;
    }

    // Qt's renderer followed the link until the stack ran out. A document
    // linked by another is read as a file: its bare names are found beside
    // it, not in the current folder. An item links only files of the
    // project: these lie in the working folder.
    void itemOfADocumentThatLinksItself()
    {
        QFETCH(bool, relative);
        // Grey across the top half of the canvas, so a pixel there shows the document was drawn.
        const QByteArray rect = "<rect width=\"400\" height=\"200\" fill=\"#808080\"/>";
        // Both files lie in the working folder, the only place an item's links may lead.
        const QString itself = TEMP_WORK_PATH + "itself.svg";
        QString file = itself;
        QVERIFY(TestFiles::writeBytes(
                    itself, svg(rect + image(relative ? "itself.svg" : itself.toUtf8())))
                    .size());
        // The item opens linking.svg, which links itself.svg by full path; itself.svg names itself
        // by its bare name, which must be found beside it.
        if (relative) {
            file = TEMP_WORK_PATH + "linking.svg";
            QVERIFY(TestFiles::writeBytes(file, svg(rect + image(itself.toUtf8()))).size());
        }
        // The self-link is expected to be left out with this warning, not followed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture bound: left out"));
        BaseItem item;
        const QImage shown = itemPicture(item, file);
        QCOMPARE(shown.size(), QSize(567, 567));
        // Canvas (200, 67) inside the grey rect, at 83 + 200 = 283 across and 83 + 67 = 150 down.
        QCOMPARE(shown.pixelColor(283, 150), QColor(128, 128, 128));
    }

    // road picks a branch of the test; name is the file under folder, whose own folder is made
    // first.
    void roadsLeaveOutWhatCannotBeBounded_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("name");
        QTest::newRow("an item's picture (Open, paste, Add)") << "item" << "item.svg";
        QTest::newRow("an item's picture drawn again") << "redrawn" << "redrawn.svg";
        QTest::newRow("an item's bar on the timeline") << "timeline" << "bar.svg";
        QTest::newRow("a thumbnail of the image library") << "library" << "library/clip.svg";
        QTest::newRow("the picture window's preview of a chosen SVG") << "window" << "chosen.svg";
        QTest::newRow("a picture named .png chosen in the picture window") << "window" << "x.png";
        QTest::newRow("a thumbnail of a picture named .jpg that holds an SVG")
            << "read" << "background.jpg";
        QTest::newRow("a compressed SVG under an .svg name") << "compressed" << "packed.svg";
    }

    // A picture of 58 bytes that Qt's reader decodes whole, at 20000 x
    // 20000, whatever size it is asked for: no road reads it.
    void roadsLeaveOutWhatCannotBeBounded()
    {
        QFETCH(QString, road);
        QFETCH(QString, name);
        // The same document on every road: one embedded picture that cannot be read smaller.
        QByteArray document = svg(image(dataUri(TestPictures::hugeBmp(), "image/bmp")));
        // For library/clip.svg this makes library under folder; a bare name's path is the folder
        // itself.
        QVERIFY(QDir(folder).mkpath(QFileInfo(name).path()));
        // Packs with the system gzip, -c to standard output and -n leaving out name and time, and
        // takes the packed bytes as the document to write.
        if (road == "compressed") {
            const QString plain = write("plain.svg", document);
            QProcess gzip;
            gzip.setStandardOutputFile(folder + "/" + name);
            gzip.start("gzip", {"-c", "-n", plain});
            QVERIFY(gzip.waitForFinished());
            document = TestFiles::readAll(folder + "/" + name);
            // The output must begin as a gzip stream does, so a gzip that did not run fails here.
            QVERIFY(document.startsWith("\x1f\x8b"));
        }
        const QString file = write(name, document);
        QVERIFY(!file.isEmpty());

        // Every road is expected to warn once that the picture was left out.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture bound: left out"));
        if (road == "item" || road == "redrawn") {
            BaseItem item;
            item.loadImage(file);
            // 567 x 567: the item kept the 400 x 400 document, drawn without its picture.
            QCOMPARE(item.picture.size(), QSize(567, 567));
            if (road == "redrawn") {
                // Drawing again after a rotation reads the document again, so the warning comes a
                // second time.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture bound: left out"));
                item.rotation = 30;
                item.updateImage();
            }
        } else if (road == "timeline") {
            TimelineItem bar;
            bar.svgFile = file;
            bar.resize(120, 120);
            QVERIFY(!bar.grab().isNull());
        } else if (road == "library") {
            LibraryImageGrid grid;
            grid.libraryType = LIBRARY_SVG;
            QVERIFY(grid.loadFolder(QFileInfo(file).path(), 1));
            QCOMPARE(grid.svgLabels.size(), 1);
            // The label's renderer took the document with the picture left out.
            QVERIFY(grid.svgLabels[0]->renderer()->isValid());
        } else if (road == "compressed") {
            // Read as Qt's reader unpacks it: its size, and no picture.
            BaseItem item;
            item.loadImage(file);
            // For the packed file only the size read from it is checked.
            QCOMPARE(QSize(item.width, item.height), QSize(400, 400));
        } else if (road == "window") {
            FakePrompts prompts;
            prompts.fileAnswers << file;
            ImageLoader window;
            window.reset();
            window.findChild<QPushButton*>("browseButton")->click();
            QVERIFY(!window.findChild<QLabel*>("previewLabel")->pixmap(Qt::ReturnByValue).isNull());
        } else {
            // The "read" row: a .jpg name holding an SVG still comes back at the 120 x 120 asked
            // for.
            QCOMPARE(BaseItem::readScaledPicture(file, QSize(120, 120)).size(), QSize(120, 120));
        }
    }

    void compressedDocument_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("warning");
        // grey is 1000 bytes. open is its first 200, the head and rect and the start of the
        // padding; close is 100 more padding spaces and the closing tag.
        const QByteArray grey = greyOfSize(1000);
        const int largest = SvgPictures::kMaxDocumentBytes;
        const QByteArray open = grey.left(200);
        const QByteArray close = grey.mid(200, 100) + "</svg>\n";
        // A block is one mebibyte of spaces; blocks counts how many fit between open and close
        // within kMaxDocumentBytes, and rest makes up the remainder, so open, the blocks, rest and
        // close add to exactly the largest size.
        const QByteArray block(1 << 20, ' ');
        const int blocks = (largest - open.size() - close.size()) / block.size();
        const QByteArray rest(largest - open.size() - close.size() - blocks * block.size(), ' ');
        QTest::newRow("an SVG document") << GzipFiles::gzip(grey) << QSize(400, 400) << QString();
        // Qt unpacks no further than the first bytes of what is not an SVG
        // document, as its reader knows one in its first 16 bytes.
        QTest::newRow("twelve spaces before it: still one")
            << GzipFiles::gzip(QByteArray(12, ' ') + grey) << QSize(400, 400) << QString();
        // Thirteen spaces push the four bytes of <svg to bytes 14 to 17, past the first 16; with
        // twelve they end at byte 16.
        QTest::newRow("thirteen spaces before it: no SVG document")
            << GzipFiles::gzip(QByteArray(13, ' ') + grey) << QSize()
            << "unpacks to no SVG document";
        // Sixty-four blocks of zeros, 64 MiB unpacked, expected to be refused as no SVG document.
        QTest::newRow("a stream of zeros")
            << GzipFiles::gzip(QByteArray(), QByteArray(block.size(), '\0'), 64) << QSize()
            << "unpacks to no SVG document";
        // Two gzip members back to back, split at byte 100; the unpacked bytes must join to the
        // whole document.
        QTest::newRow("in two members, read on as Qt reads on")
            << GzipFiles::gzip(grey.left(100)) + GzipFiles::gzip(grey.mid(100)) << QSize(400, 400)
            << QString();
        QTest::newRow("unpacking to the largest document drawn")
            << GzipFiles::gzip(open, block, blocks, rest + close) << QSize(400, 400) << QString();
        // One space more than the largest row, so the unpacked document is kMaxDocumentBytes + 1.
        QTest::newRow("a byte past it: not drawn")
            << GzipFiles::gzip(open, block, blocks, rest + " " + close) << QSize()
            << "unpacks to more than any SVG drawn";
    }

    // A gzip stream is read as Qt's reader reads a picture file, by its
    // content whatever the name, and handed over unpacked: Qt would unpack
    // a stream whole.
    void compressedDocument()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QSize, size);
        QFETCH(QString, warning);
        QVERIFY(packed.startsWith("\x1f\x8b"));
        // Named .png, so only the content shows it is a packed SVG.
        const QString file = write("packed.png", packed);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning + ": it is not drawn"));
        // An invalid size means the document was refused, and centreOf then expects no picture; a
        // valid one expects the grey of the rect.
        QCOMPARE(BaseItem::pictureSize(file), size);
        QCOMPARE(centreOf(BaseItem::boundedPicture(file).toImage()),
                 QString(size.isValid() ? "grey" : "none"));
    }

    void noRoadDrawsADocumentPastTheLargest_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("name");
        // packed rows store the document through GzipFiles::gzip; the .svgz, .png or .jpg names
        // must not change the outcome.
        QTest::addColumn<bool>("packed");
        QTest::newRow("an item's picture (Open, paste, Add)") << "item" << "item.svg" << false;
        QTest::newRow("a picture named .png, packed (Open)") << "read" << "item.png" << true;
        QTest::newRow("a bar on the timeline, packed and named .svgz")
            << "timeline" << "bar.svgz" << true;
        QTest::newRow("the background") << "background" << "bg-plain.jpg" << false;
        QTest::newRow("the background, packed") << "background" << "bg-packed.jpg" << true;
        QTest::newRow("a thumbnail of the image library")
            << "library" << "library/clip.svg" << false;
        QTest::newRow("a thumbnail of the backgrounds library, packed")
            << "thumbnails" << "backgrounds/bg.jpg" << true;
        QTest::newRow("the picture window's preview") << "window" << "chosen.svg" << false;
    }

    // Qt takes up to eight times a document's size to read it: a project
    // of a few hundred kilobytes may unpack to a document of gigabytes.
    void noRoadDrawsADocumentPastTheLargest()
    {
        QFETCH(QString, road);
        QFETCH(QString, name);
        QFETCH(bool, packed);
        // One byte past kMaxDocumentBytes, all padding after the grey rect.
        const QByteArray document = greyOfSize(SvgPictures::kMaxDocumentBytes + 1);
        // The background reads its file by name from the working folder and the timeline bar is
        // put there too; the other roads read from folder.
        const QString place =
            road == "background" || road == "timeline" ? TEMP_WORK_PATH : folder + "/";
        QVERIFY(QDir().mkpath(QFileInfo(place + name).path()));
        // Applies the row's packing alike to the long document and the shorter one.
        const auto stored = [packed](const QByteArray& bytes) {
            return packed ? GzipFiles::gzip(bytes) : bytes;
        };
        const QString file = TestFiles::writeBytes(place + name, stored(document));
        QVERIFY(!file.isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("it is not drawn"));
        // Whatever the road shows, the grey rect must not have been drawn.
        QVERIFY(centreOf(shownOnRoad(road, file)) != "grey");
        // The same document a byte shorter is drawn.
        const QByteArray shorter = document.left(199) + document.mid(200);
        QVERIFY(!TestFiles::writeBytes(file, stored(shorter)).isEmpty());
        QCOMPARE(centreOf(shownOnRoad(road, file)), QString("grey"));
    }

    void linkOfAnItem_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown");
        // WORK is the working folder, OUTSIDE a red picture out of it.
        QTest::newRow("a picture of the project by its bare name") << "inside.png" << "green";
        QTest::newRow("in a folder of the project") << "frames/inside.png" << "green";
        QTest::newRow("by its full path") << "WORK/inside.png" << "green";
        QTest::newRow("climbing out of the working folder and back in")
            << "../WORKNAME/inside.png" << "green";
        QTest::newRow("embedded")
            << QString(dataUri(TestPictures::pngBytes(Qt::green, QSize(20, 20)))) << "green";
        // OUTSIDE is the red picture in folder, outside the working folder; left out, it leaves
        // the grey behind it.
        QTest::newRow("a picture elsewhere by its full path: left out") << "OUTSIDE" << "grey";
        // Enough .. steps to reach the root, from which the full path leads on to the red picture.
        QTest::newRow("climbing out of the working folder: left out")
            << "../../../../../../../../../../../../OUTSIDE" << "grey";
        QTest::newRow("a link of the file system that leads out: left out")
            << "leads-out.png" << "grey";
        QTest::newRow("a file URL: left out") << "file://OUTSIDE" << "grey";
    }

    // A project sent from elsewhere draws nothing of the user's disk into
    // the film: an item's document links only files of the project.
    void linkOfAnItem()
    {
        QFETCH(QString, href);
        QFETCH(QString, shown);
        const QString outside = folder + "/outside.png";
        // Red outside the working folder, green inside it, at its top and in frames.
        QVERIFY(TestPictures::writeBitmap(outside, Qt::red, QSize(20, 20)));
        for (const char* inside : {"inside.png", "frames/inside.png"})
            QVERIFY(TestPictures::writeBitmap(TEMP_WORK_PATH + inside, Qt::green, QSize(20, 20)));
        // Removed first because QFile::link does not replace an existing entry, and an earlier row
        // made one; the link leads from the working folder to the red picture.
        QFile::remove(TEMP_WORK_PATH + "leads-out.png");
        QVERIFY(QFile::link(outside, TEMP_WORK_PATH + "leads-out.png"));
        const QString work = QDir::cleanPath(TEMP_WORK_PATH);
        // With a leading .., OUTSIDE loses its first slash so the climb joins it as a relative
        // path. WORKNAME is replaced before WORK, which would otherwise take the start of
        // WORKNAME.
        href.replace("OUTSIDE", outside.mid(href.startsWith("..") ? 1 : 0))
            .replace("WORKNAME", QFileInfo(work).fileName())
            .replace("WORK", work);
        // The linking document itself lies in folder; only where its link leads decides the row.
        const QString file = write("linking.svg", greyAround(href.toUtf8()));
        // Each left-out row is expected to warn.
        if (shown == "grey")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a file of the project"));
        QCOMPARE(centreOf(shownOnRoad("item", file)), shown);
    }

    void linkFromElsewhereOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an item's picture (Open, paste, Add): left out")
            << "item" << "item.svg" << "grey";
        QTest::newRow("a bar on the timeline: left out") << "timeline" << "bar.svg" << "grey";
        QTest::newRow("the background: left out") << "background" << "bg-link.jpg" << "grey";
        // The user's own files, chosen or in the libraries, link the user's
        // own pictures.
        QTest::newRow("a thumbnail of the image library") << "library" << "links/clip.svg" << "red";
        QTest::newRow("a thumbnail of the backgrounds library") << "thumbnails" << "links-bg/bg.jpg"
                                                                 << "red";
        QTest::newRow("the picture window's preview") << "window" << "chosen-link.svg" << "red";
    }

    void linkFromElsewhereOnEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString outside = folder + "/outside.png";
        QVERIFY(TestPictures::writeBitmap(outside, Qt::red, QSize(20, 20)));
        // Background and timeline read from the working folder, the others from folder, so grey or
        // red depends only on the road.
        const QString place =
            road == "background" || road == "timeline" ? TEMP_WORK_PATH : folder + "/";
        QVERIFY(QDir().mkpath(QFileInfo(place + name).path()));
        // greyAround links outside.png by its full path: red where the road follows it, grey where
        // it is left out.
        const QString file = TestFiles::writeBytes(place + name, greyAround(outside.toUtf8()));
        QVERIFY(!file.isEmpty());
        if (shown == "grey")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a file of the project"));
        QCOMPARE(centreOf(shownOnRoad(road, file)), shown);
    }

    // Pictures embedded in a document are read from a file of the private
    // working folder, never of the system's temporary folder, which other
    // users' programs read; and the file goes once read. Nothing can be
    // made in the system's folder here: the picture is still bounded.
    void embeddedPictureReadInTheWorkingFolder()
    {
        // The guard puts TMPDIR back even when a failing check returns early.
        const QByteArray system = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&system] { qputenv("TMPDIR", system); });
        // TMPDIR names an ordinary file, so nothing can be made beneath it.
        qputenv("TMPDIR", QFile::encodeName(write("no-folder", "a file where a folder would be")));
        // Lists every entry of the working folder, hidden and system ones included, so a leftover
        // file of any kind would show.
        const auto entries = [] {
            return QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                  | QDir::Hidden | QDir::System);
        };
        const QStringList before = entries();
        const SvgPictures::Document bounded =
            SvgPictures::bounded(svg(image(dataUri(png(QSize(6000, 30))))), folder);
        QVERIFY(bounded.changed);
        QCOMPARE(outcomes(bounded.bytes, folder), QStringList{"png 4096x20"});
        // The same entries after as before: the file the picture was read from is gone.
        QCOMPARE(entries(), before);
    }
};

// QTEST_MAIN builds the application and runs the private slots in order; the moc include supplies
// the Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(TestSvgPictures)
#include "tst_svgpictures.moc"
