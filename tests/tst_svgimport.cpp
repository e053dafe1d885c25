/*
 * Loads SVG text into BaseItem and checks what comes out. loadImage copies the file into the
 * working folder under a seconds-based name, sets picture, size and scale, and fills paths with
 * one PathItem per move, line, curve or arc. parseSVG reads strokes again from the working copy
 * that svgpath names, and only when a picture is present. strokesText turns paths into a short
 * string, so each row can state its expected strokes. FdCapture records standard error during a
 * load, to compare with the single line the reader prints. While a SharedReadings is alive,
 * ImageItems that name one file share its strokes and a renderer parse.
 */
#include "baseitem.h"
#include "imageitem.h"
#include "pathitem.h"
#include "pictures.h"
#include "sharedreadings.h"
#include "stderrcapture.h"
#include "testfiles.h"
#include "utils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// SVG files read into strokes: which content becomes which stroke, and what a
// broken file leaves behind.
class TestSvgImport : public QObject
{
    Q_OBJECT

private:
    // Holds the files the tests write from strings, apart from the working folder where loads put
    // their copies.
    QTemporaryDir scratch;
    // Each written file gets the next number, so no load ever meets a file left by another row.
    int fileCount = 0;

    // Wraps a body in a 100 x 80 root in the SVG namespace; without that namespace the reader
    // examines no children, as one row shows.
    static QString svg(const QString& body)
    {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"80\">" + body
               + "</svg>";
    }

    // nested(250, ...) stays within the 256-level limit the reader reports and nested(300, ...)
    // passes it, whether or not the root is counted.
    static QString nested(int levels, const QString& inner)
    {
        return svg(QString("<g>").repeated(levels) + inner + QString("</g>").repeated(levels));
    }

    // Returns an empty path when the file cannot be opened, which strokes checks before loading.
    QString writeFile(const QString& text)
    {
        const QString path = scratch.filePath(QString("picture-%1.svg").arg(++fileCount));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text.toUtf8());
        return path;
    }

    // One letter per kind, then the numbers the kind stores.
    static QString strokesText(const Strokes& paths)
    {
        // Both tables are indexed by the kind: a move or line stores two numbers, a cubic six, a
        // quadratic four and an arc seven, as in the expected text "A 5 5 30 1 0 20 10".
        static const char letters[] = "MLCQA";
        static const int counts[] = {2, 2, 6, 4, 7};
        QStringList strokes;
        for (const PathItem* path : paths) {
            // A kind outside the move-to to arc-to range shows as "?" instead of indexing past the
            // tables.
            if (path->kind < PATH_MOVE_TO || path->kind > PATH_ARC_TO) {
                strokes << "?";
                continue;
            }
            QString text{QChar(letters[path->kind])};
            for (int i = 0; i < counts[path->kind]; ++i)
                text += " " + QString::number(path->values[i]);
            strokes << text;
        }
        // An empty paths list joins to the empty string that rows expect when nothing is read.
        return strokes.join(", ");
    }

    // An item read from the element a project file holds for it, naming a
    // file of the working folder.
    static void readItem(BaseItem& item, const QString& name)
    {
        QDomDocument document;
        // The name goes into the markup as it stands; names from getSecondsName, such as
        // element-<digits>.svg, hold nothing XML would read specially.
        document.setContent("<item type=\"1\"><svgpath>" + name + "</svgpath></item>");
        item.fromXML(document.documentElement());
    }

    static void writeWorkingFile(const QString& name, const QString& text)
    {
        // writeBytes returns the written path, and an empty one on failure.
        QVERIFY(!TestFiles::writeBytes(TEMP_WORK_PATH + name, text.toUtf8()).isEmpty());
    }

    static QByteArray redPng()
    {
        // A 4 x 4 red PNG as base64, ready to place in a data URL inside an image element.
        return TestPictures::pngBytes(Qt::red, QSize(4, 4)).toBase64();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Utils::clearTemp();
        // The working folder must still exist after clearTemp, because loads and working files are
        // written into it.
        QVERIFY(QDir(TEMP_WORK_PATH).exists());
    }

    void strokes_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("expected");
        // errorLine is the exact line expected on standard error; an empty one means the reader
        // must stay silent.
        QTest::addColumn<QString>("errorLine");

        // Paths
        QTest::newRow("path: absolute move and lines")
            << svg("<path d='M 1 2 L 3 4 L 5.5 -6'/>") << "M 1 2, L 3 4, L 5.5 -6" << "";
        // h and v are relative, z adds no stroke, and the m after z starts from the subpath start
        // (10,10), which gives 11 11.
        QTest::newRow("path: h and v, close adds nothing, relative move from subpath start")
            << svg("<path d='M 10 10 h 5 v 5 z m 1 1 l 2 2'/>")
            << "M 10 10, L 15 10, L 15 15, M 11 11, L 13 13" << "";
        // H 9 keeps y at 4, and V 1 then keeps x at 9.
        QTest::newRow("path: absolute H and V keep the other coordinate")
            << svg("<path d='M 3 4 H 9 V 1'/>") << "M 3 4, L 9 4, L 9 1" << "";
        QTest::newRow("path: implicit pairs after a move are lines")
            << svg("<path d='M0,0 10,0 10,10'/>") << "M 0 0, L 10 0, L 10 10" << "";
        // s reflects the previous second control (10,10) about the end (10,0) to give (10,-10);
        // its relative points add to (10,0), giving 20 -10 and 20 0.
        QTest::newRow("path: relative cubic and smooth cubic reflecting its control")
            << svg("<path d='M 0 0 c 0 10 10 10 10 0 s 10 -10 10 0'/>")
            << "M 0 0, C 0 10 10 10 10 0, C 10 -10 20 -10 20 0" << "";
        // With no cubic before it, S takes the current point (5,0) as its first control.
        QTest::newRow("path: smooth cubic after a line starts at the current point")
            << svg("<path d='M 0 0 L 5 0 S 10 5 15 0'/>") << "M 0 0, L 5 0, C 5 0 10 5 15 0"
            << "";
        // T reflects the control (5,10) about the end (10,0) to give (15,-10).
        QTest::newRow("path: quadratic and smooth quadratic reflecting its control")
            << svg("<path d='M 0 0 Q 5 10 10 0 T 20 0'/>")
            << "M 0 0, Q 5 10 10 0, Q 15 -10 20 0" << "";
        // q from (2,2) gives control 5 5 and end 8 2; t reflects (5,5) about (8,2) to give
        // (11,-1), and ends 6 further along at 14 2.
        QTest::newRow("path: relative quadratic and relative smooth quadratic")
            << svg("<path d='M 2 2 q 3 3 6 0 t 6 0'/>") << "M 2 2, Q 5 5 8 2, Q 11 -1 14 2"
            << "";
        // The relative arc ends at (10,10) + (10,0) = (20,10); its radii, rotation and flags pass
        // through as written.
        QTest::newRow("path: arcs stay arcs, a relative one made absolute")
            << svg("<path d='M 10 10 a 5 5 30 1 0 10 0 A 3 4 0 0 1 40 40'/>")
            << "M 10 10, A 5 5 30 1 0 20 10, A 3 4 0 0 1 40 40" << "";
        // After Z the current point is back at (0,0), so L 0 4 draws from there with no new move
        // stroke.
        QTest::newRow("path: second subpath after close starts anew")
            << svg("<path d='M 0 0 L 4 0 Z L 0 4'/>") << "M 0 0, L 4 0, L 0 4" << "";

        // Basic shapes
        QTest::newRow("rect: four lines, closing edge not a stroke")
            << svg("<rect x='1' y='2' width='10' height='4'/>")
            << "M 1 2, L 11 2, L 11 6, L 1 6" << "";
        // A zero width or height gives no strokes at all, while a negative one is an error further
        // down.
        QTest::newRow("rect: zero height gives nothing")
            << svg("<rect x='1' y='2' width='10' height='0'/>") << "" << "";
        // rx 3 alone also sets ry to 3, and ry is then cut to half the height, 2, while rx stays
        // under half the width, 5; a zero-length line such as L 10 2 may sit between two arcs.
        QTest::newRow("rect: rx alone gives ry, radii clipped to half the size")
            << svg("<rect width='10' height='4' rx='3'/>")
            << "M 3 0, L 7 0, A 3 2 0 0 1 10 2, L 10 2, A 3 2 0 0 1 7 4, L 3 4, "
               "A 3 2 0 0 1 0 2, L 0 2, A 3 2 0 0 1 3 0"
            << "";
        // Starts at the rightmost point (cx + r, cy) = (7,5), then two half arcs through (3,5) and
        // back.
        QTest::newRow("circle: move and two arcs")
            << svg("<circle cx='5' cy='5' r='2'/>")
            << "M 7 5, A 2 2 0 0 1 3 5, A 2 2 0 0 1 7 5" << "";
        // r of 0 gives nothing; the missing cy would read as 0.
        QTest::newRow("circle: zero radius gives nothing") << svg("<circle cx='5' r='0'/>")
                                                           << "" << "";
        // Like a circle with separate radii: it starts at (10 + 4, 20) = (14,20).
        QTest::newRow("ellipse: move and two arcs")
            << svg("<ellipse cx='10' cy='20' rx='4' ry='2'/>")
            << "M 14 20, A 4 2 0 0 1 6 20, A 4 2 0 0 1 14 20" << "";
        QTest::newRow("line: move and line")
            << svg("<line x1='1' y1='2' x2='3' y2='4'/>") << "M 1 2, L 3 4" << "";
        QTest::newRow("line: missing coordinates are 0") << svg("<line x2='5'/>")
                                                         << "M 0 0, L 5 0" << "";
        QTest::newRow("polyline: move then lines")
            << svg("<polyline points='0,0 10,0 10,10'/>") << "M 0 0, L 10 0, L 10 10" << "";
        // An empty point list gives not even a move.
        QTest::newRow("polyline: empty point list gives nothing")
            << svg("<polyline points=''/>") << "" << "";
        // The edge back to (0,0) is no stroke, just as for a rect.
        QTest::newRow("polygon: closing edge not a stroke")
            << svg("<polygon points='0 0 10 0 5 8'/>") << "M 0 0, L 10 0, L 5 8" << "";
        QTest::newRow("polygon: single point gives the move alone")
            << svg("<polygon points='3 4'/>") << "M 3 4" << "";

        // Structure
        QTest::newRow("document order across elements")
            << svg("<line x1='1' y1='1' x2='2' y2='2'/><circle cx='0' cy='0' r='1'/>"
                   "<path d='M 9 9 L 8 8'/>")
            << "M 1 1, L 2 2, M 1 0, A 1 1 0 0 1 -1 0, A 1 1 0 0 1 1 0, M 9 9, L 8 8" << "";
        // translate(100) is ignored, so the coordinates stay as written.
        QTest::newRow("group transform is not applied")
            << svg("<g transform='translate(100)'><line x1='1' y1='2' x2='3' y2='4'/></g>")
            << "M 1 2, L 3 4" << "";
        // An inner svg's x, y and viewBox do not move or scale its content either.
        QTest::newRow("nested svg and groups are walked")
            << svg("<g><svg x='50' y='50' viewBox='0 0 1 1'><g><line x2='1'/></g></svg></g>")
            << "M 0 0, L 1 0" << "";
        // A path inside defs is skipped; text, image and use add no strokes, and none of them is
        // an error.
        QTest::newRow("defs, text, image, title and metadata are skipped")
            << svg("<title>t</title><desc>d</desc><metadata><x:y xmlns:x='urn:x'/></metadata>"
                   "<defs><path d='M 1 1 L 2 2'/></defs><text x='1' y='2'>hi</text>"
                   "<image width='1' height='1'/><use/><line x2='7'/>")
            << "M 0 0, L 7 0" << "";
        // An element in a foreign namespace is skipped with everything it holds, even an SVG path,
        // and the unknown foo inside it raises no error.
        QTest::newRow("elements of other namespaces are skipped with their content")
            << svg("<e:group xmlns:e='urn:editor'><path d='M 1 1 L 2 2'/><foo/></e:group>"
                   "<line x2='3'/>")
            << "M 0 0, L 3 0" << "";
        // Unknown attributes are ignored only in foreign, xml and xlink namespaces; a plain
        // unknown attribute is an error, as the data- row shows.
        QTest::newRow("editor attributes and unknown xml and xlink attributes are ignored")
            << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:e='urn:editor' "
               "xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10' "
               "xml:space='preserve' e:version='2'><path e:label='a' xlink:note='b' "
               "d='M 0 0 L 1 1'/></svg>"
            << "M 0 0, L 1 1" << "";
        QTest::newRow("known style properties and presentation attributes are accepted")
            << svg("<path style='fill:none;stroke:#000000' stroke-width='3' d='M 0 0 L 1 1'/>")
            << "M 0 0, L 1 1" << "";
        // A root outside the namespace reads as no SVG at all: no strokes, and no error for the
        // unknown foo.
        QTest::newRow("root without SVG namespace: children not examined")
            << "<svg width='10' height='10'><path d='M 0 0 L 1 1'/><foo bar='1'/></svg>" << ""
            << "";
        // A public document type without an internal subset passes the document-type check.
        QTest::newRow("XML declaration, comment and document type before the root")
            << "<?xml version='1.0' encoding='UTF-8'?><!-- made by hand -->"
               "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
               "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
                   + svg("<line x2='2'/>")
            << "M 0 0, L 2 0" << "";
        // 250 levels stays under the limit, so the line is read.
        QTest::newRow("nesting within the limit is read")
            << nested(250, "<line x2='4'/>") << "M 0 0, L 4 0" << "";

        // Reader errors: no strokes at all, one line on standard error
        QTest::newRow("error: negative rect width discards earlier strokes")
            << svg("<path d='M 0 0 L 1 1'/><rect width='-1' height='5'/>") << ""
            << "Error reading SVG in element 'rect': Negative value of attribute \"width\"";
        // An error anywhere drops every stroke read before it, as the path in the row above shows;
        // the message names the element and the attribute.
        QTest::newRow("error: negative ellipse radius")
            << svg("<ellipse rx='-2' ry='1'/>") << ""
            << "Error reading SVG in element 'ellipse': Negative value of attribute \"rx\"";
        QTest::newRow("error: circle without r")
            << svg("<circle cx='1'/>") << ""
            << "Error reading SVG in element 'circle': Required SVG attribute \"r\" not found";
        QTest::newRow("error: path without d")
            << svg("<path/>") << ""
            << "Error reading SVG in element 'path': Required SVG attribute \"d\" not found";
        // An unknown element in the SVG namespace is an error, unlike one in a foreign namespace.
        QTest::newRow("error: unknown element in the SVG namespace")
            << svg("<line x2='1'/><foo/>") << ""
            << "Error reading SVG in element 'foo': Unknown SVG element: \"foo\"";
        // stop is a known element but not allowed inside g.
        QTest::newRow("error: known element where SVG 1.1 does not allow it")
            << svg("<g><stop offset='0'/></g>") << ""
            << "Error reading SVG in element 'stop': Unexpected SVG element";
        QTest::newRow("error: data- attribute")
            << svg("<path data-x='1' d='M 0 0 L 1 1'/>") << ""
            << "Error reading SVG in element 'path': Unknown attribute: \"data-x\"";
        // vector-effect is rejected because SVG 1.1 does not have it.
        QTest::newRow("error: SVG Tiny 1.2 attribute")
            << svg("<path vector-effect='non-scaling-stroke' d='M 0 0 L 1 1'/>") << ""
            << "Error reading SVG in element 'path': Unknown attribute: \"vector-effect\"";
        QTest::newRow("error: unknown property in style")
            << svg("<line style='foo:1' x2='1'/>") << ""
            << "Error reading SVG in element 'line': Unknown CSS property: \"foo\"";
        // L needs a pair, so the lone 1 makes the whole d invalid, and the message quotes it.
        QTest::newRow("error: broken path data")
            << svg("<path d='M 0 0 L 1'/>") << ""
            << "Error reading SVG in element 'path': Invalid value of SVG attribute (or "
               "property) \"d\": \"M 0 0 L 1\"";
        QTest::newRow("error: malformed number in a point list")
            << svg("<polyline points='0,0 1,x'/>") << ""
            << "Error reading SVG in element 'polyline': Invalid value of SVG attribute (or "
               "property) \"points\": \"0,0 1,x\"";
        // 300 levels passes the limit; this message names no element.
        QTest::newRow("error: nesting past the limit")
            << nested(300, "<line x2='4'/>") << ""
            << "Error reading SVG: elements nested deeper than 256 levels";
        // The 50000 groups sit inside a comment that a misreading of the quoted '[' would turn
        // into elements; the reader refuses the declaration instead.
        QTest::newRow("error: a '[' in a quoted literal would let the parser read a comment")
            << "<!DOCTYPE svg SYSTEM \"x[\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
               "height=\"10\"><line x2=\"4\" stroke=\"black\"/><!-- ]>"
                   + QString("<g>").repeated(50000) + " --></svg>"
            << "" << "Error reading SVG: document type declaration the parser would misread";

        // Silent failures
        QTest::newRow("malformed XML: nothing, no message")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'><line x2='1'/>"
            << "" << "";
        // XML that does not parse gives no strokes and no message, unlike a broken reader rule.
        QTest::newRow("mismatched closing tags: nothing, no message")
            << svg("<g><line x2='1'/></path></g>") << "" << "";
        // nbsp is not a predefined XML entity and nothing declares it, so the document is not
        // well-formed.
        QTest::newRow("undeclared entity: nothing, no message")
            << svg("<line x2='1'/><text>a&nbsp;b</text>") << "" << "";
    }

    void strokes()
    {
        QFETCH(QString, document);
        QFETCH(QString, expected);
        QFETCH(QString, errorLine);

        const QString file = writeFile(document);
        QVERIFY(!file.isEmpty());
        BaseItem item;
        // The capture starts before loadImage and is read right after it, so only what this load
        // writes is compared.
        FdCapture stderrCapture;
        item.loadImage(file);
        const QByteArray written = stderrCapture.text();

        QCOMPARE(strokesText(item.paths), expected);
        // The reader ends its single line with a newline.
        QCOMPARE(QString::fromUtf8(written), errorLine.isEmpty() ? QString() : errorLine + "\n");
    }

    void readingTheWorkingCopy_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("strokeCount");
        QTest::addColumn<QString>("errorLine");

        // A single line gives two strokes, a move and a line.
        QTest::newRow("well-formed file") << svg("<line x2='4'/>") << 2 << "";
        // The parser's recursion never sees it, also where the picture loader
        // would have accepted it.
        QTest::newRow("nested a hundred thousand deep: an error line, not a crash")
            << nested(100000, "<line x2='4'/>") << 0
            << "Error reading SVG: elements nested deeper than 256 levels";
        // Both readers must see the same elements, or the depth measured is
        // not the parser's.
        QTest::newRow("brackets in an entity value: CDATA the parser would read as elements")
            << "<!DOCTYPE s[<!ENTITY e \"[\">]><g><![CDATA[]]-]><s><]><s><]]></g>" << 0
            << "Error reading SVG: document type declaration the parser would misread";
        // The reader refuses a declaration that the parser would end at the quoted '>'.
        QTest::newRow("a '>' in a quoted literal: the parser ends the declaration early")
            << "<!DOCTYPE svg SYSTEM \"a>b\">" + svg("<line x2='4'/>")
            << 0 << "Error reading SVG: document type declaration the parser would misread";
        // Entity and attribute-list declarations are accepted inside a subset that both readers
        // end at the same ']>'.
        QTest::newRow("an internal subset both readers end alike is read")
            << "<!DOCTYPE svg [ <!ENTITY w \"4\"> <!ATTLIST line x2 CDATA '1'> ]>"
                   + svg("<line x2='4'/>")
            << 2 << "";
        QTest::newRow("a public identifier with a '>'-free literal is read")
            << "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
               "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"
                   + svg("<line x2='4'/>")
            << 2 << "";
        // Each malformed document from here on fails silently, with no strokes and no error line.
        QTest::newRow("unclosed root") << "<svg xmlns='http://www.w3.org/2000/svg'><line x2='1'/>"
                                       << 0 << "";
        QTest::newRow("mismatched closing tags") << svg("<g><line x2='1'/></path></g>") << 0
                                                 << "";
        QTest::newRow("text after the root") << svg("<line x2='1'/>") + "trailing" << 0 << "";
        QTest::newRow("empty file") << "" << 0 << "";
        // A prefixed root is named svg:svg, not svg, so nothing is read even though its namespace
        // is right.
        QTest::newRow("first top-level element named otherwise")
            << "<svg:svg xmlns:svg='http://www.w3.org/2000/svg'><svg:line x2='1'/></svg:svg>"
            << 0 << "";
    }

    // parseSVG on its own, for an item whose picture has loaded.
    void readingTheWorkingCopy()
    {
        QFETCH(QString, document);
        QFETCH(int, strokeCount);
        QFETCH(QString, errorLine);

        // getSecondsName gives a free name in the working folder, which is where parseSVG looks
        // for svgpath.
        const QString name = Utils::getSecondsName("element-", ".svg");
        QFile file(TEMP_WORK_PATH + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document.toUtf8());
        file.close();

        BaseItem item;
        item.svgpath = name;
        // Any non-null picture lets parseSVG read; noStrokesWithoutAPicture covers the null case.
        item.picture = QPixmap(1, 1);
        FdCapture stderrCapture;
        item.parseSVG();
        const QByteArray written = stderrCapture.text();
        QCOMPARE(item.paths.size(), strokeCount);
        QCOMPARE(QString::fromUtf8(written), errorLine.isEmpty() ? QString() : errorLine + "\n");
    }

    // Files are read as UTF-8 text; most come as plain ASCII, which reads as
    // it stands, and the others must read as before.
    void textFormsOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        // Serves as the body that several byte forms below wrap; it reads as a single line of
        // length 4.
        const QByteArray line = svg("<line x2='4'/>").toUtf8();
        const QString fourLong = "M 0 0, L 4 0";
        QTest::newRow("CR LF line ends")
            << svg("\r\n<path d='M 0 0\r\nL 5 5'/>\r\n").toUtf8() << "M 0 0, L 5 5";
        // The lone CR inside li\rne is removed before parsing, so the element reads as line.
        QTest::newRow("a lone carriage return is dropped, even inside a name")
            << svg("<li\rne x2='3'/>").toUtf8() << "M 0 0, L 3 0";
        QTest::newRow("UTF-8 beyond ASCII")
            << svg(QString::fromUtf8("<title>caf\xc3\xa9 \xe2\x98\x95</title><line x2='4'/>"))
                   .toUtf8()
            << fourLong;
        QTest::newRow("UTF-8 byte order mark") << "\xef\xbb\xbf" + line << fourLong;
        // After FF FE each ASCII character is written as its byte followed by a zero byte, which
        // is UTF-16 little-endian.
        QByteArray utf16("\xff\xfe");
        for (const QChar c : svg("<line x2='4'/>"))
            utf16 += char(c.unicode()) + QByteArray(1, '\0');
        QTest::newRow("UTF-16 with a byte order mark") << utf16 << fourLong;
        // toLatin1 writes é as a single byte that is not valid UTF-8; inside a title it must not
        // stop the line from being read.
        QTest::newRow("bytes that are no UTF-8 in a title")
            << svg("<title>caf\xe9</title><line x2='4'/>").toLatin1() << fourLong;
        // The text is UTF-8 whatever a declaration says, as it always was.
        QTest::newRow("ASCII declared as UTF-16")
            << "<?xml version='1.0' encoding='UTF-16'?>" + line << fourLong;
        // The null byte makes the file not well-formed, so nothing is read, and still with no
        // message.
        QTest::newRow("a null character after the root: not well-formed")
            << line + QByteArray(1, '\0') + "garbage" << "";
    }

    void textFormsOfTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString name = Utils::getSecondsName("element-", ".svg");
        QVERIFY(!TestFiles::writeBytes(TEMP_WORK_PATH + name, bytes).isEmpty());
        BaseItem item;
        item.svgpath = name;
        item.picture = QPixmap(1, 1);
        FdCapture stderrCapture;
        item.parseSVG();
        // Every row expects silence on standard error, the failures included.
        QCOMPARE(stderrCapture.text(), QByteArray());
        QCOMPARE(strokesText(item.paths), expected);
    }

    // The size of an item is the picture loader's, also where the vector
    // renderer, which draws the picture, reads the file otherwise.
    void sizeIsThePictureLoaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("picture");

        // The rect fills the whole view, so the centre pixel tells whether anything was drawn.
        const QByteArray red = "<rect width='100%' height='100%' fill='#ff0000'/>";
        const auto document = [&](const QByteArray& attributes) {
            return "<svg xmlns='http://www.w3.org/2000/svg' " + attributes + ">" + red + "</svg>";
        };
        QTest::newRow("a view box other than the size: the size")
            << document("width='100' height='80' viewBox='0 0 50 40'") << QSize(100, 80)
            << "red";
        // 10.7 x 20.9 is cut to 10 x 20.
        QTest::newRow("a size in parts of a pixel: cut") << document("width='10.7' height='20.9'")
                                                          << QSize(10, 20) << "red";
        // A view box alone is rounded: 50.7 to 51 and 40.2 to 40.
        QTest::newRow("a view box alone") << document("viewBox='0 0 50.7 40.2'") << QSize(51, 40)
                                          << "red";
        // The picture loader still gives a size, but the renderer draws nothing, so the centre
        // stays transparent.
        QTest::newRow("text after the root: a size, and nothing drawn")
            << document("width='30' height='20'") + "trailing" << QSize(30, 20) << "transparent";
        QByteArray zipped;
        {
            const QString plain = writeFile(document("width='30' height='20'"));
            const QString gz = scratch.filePath("zipped.svg.gz");
            QProcess gzip;
            gzip.setStandardOutputFile(gz);
            // -c writes to the output file set above, and -n leaves the name and time out of the
            // gzip header.
            gzip.start("gzip", {"-c", "-n", plain});
            QVERIFY(gzip.waitForFinished());
            zipped = TestFiles::readAll(gz);
        }
        QTest::newRow("compressed SVG under an .svg name: a size, and nothing drawn")
            << zipped << QSize(30, 20) << "transparent";
        // With an HTML document type the loader gives no size, and the item then has neither a
        // picture nor strokes.
        QTest::newRow("another document type first: no size, though it could be drawn")
            << "<!DOCTYPE html>" + document("width='30' height='20'") << QSize(0, 0) << "none";
        QTest::newRow("another document type first, strokes the reader rejects: no message")
            << QByteArray("<!DOCTYPE html><svg xmlns='http://www.w3.org/2000/svg' width='30' "
                          "height='20'><line x2='4'/><rect width='-1' height='2'/></svg>")
            << QSize(0, 0) << "none";
        QTest::newRow("a PNG under an .svg name: its size, and nothing drawn")
            << TestPictures::pngBytes(Qt::red, QSize(7, 5)) << QSize(7, 5) << "transparent";
    }

    void sizeIsThePictureLoaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QString, picture);
        const QString file =
            TestFiles::writeBytes(scratch.filePath(QString("sized-%1.svg").arg(++fileCount)), bytes);
        QVERIFY(!file.isEmpty());
        // expandedTo(0,0) turns the invalid size that QImageReader reports for an unreadable file
        // into 0 x 0, to match the item's.
        QCOMPARE(QImageReader(file).size().expandedTo(QSize(0, 0)), size);

        BaseItem item;
        FdCapture stderrCapture;
        item.loadImage(file);
        const QByteArray written = stderrCapture.text();
        QCOMPARE(QSize(item.width, item.height), size);
        QCOMPARE(QSizeF(item.naturalWidth, item.naturalHeight), QSizeF(size));
        if (picture == "none") {
            // Nothing is drawn, strokes included, and the reader says nothing.
            QVERIFY(item.picture.isNull());
            QVERIFY(item.paths.isEmpty());
            QCOMPARE(written, QByteArray());
            return;
        }
        const QImage shown = item.picture.toImage();
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // Red where the document's rect was drawn, transparent where the renderer drew nothing.
        QCOMPARE(centre, picture == "red" ? QColor(Qt::red) : QColor(Qt::transparent));
    }

    void noStrokesWithoutAPicture()
    {
        const QString name = Utils::getSecondsName("element-", ".svg");
        QFile file(TEMP_WORK_PATH + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(svg("<line x2='4'/>").toUtf8());
        file.close();
        BaseItem item;
        item.svgpath = name;
        // picture is left null, so parseSVG reads nothing even though the file holds a valid line.
        item.parseSVG();
        QVERIFY(item.paths.isEmpty());
    }

    void sketchSvgGivesPolylinesAndShowsItsPicture()
    {
        // The layout of the edge tracer's file: one path of polylines and the
        // source picture embedded as PNG.
        const QString sketch =
            "<svg version=\"1.1\" baseProfile=\"tiny\" id=\"Layer_1\" x=\"0px\" y=\"0px\" "
            "width=\"4px\" height=\"4px\" viewBox=\"0 0 4 4\" xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\"> <path fill=\"none\" stroke=\"#000000\" "
            "stroke-opacity=\"1\" stroke-width=\"1\" d=\"M2 1 L2 1 L2 1 L3 1 M0 3 L1 3 L2 2 \"/>\n"
            "<image width=\"4\" height=\"4\" xlink:href=\"data:image/png;base64,"
            + QString::fromLatin1(redPng()) + "\"/></svg>\n";
        BaseItem item;
        item.loadImage(writeFile(sketch));

        // Repeated points such as L 2 1 twice are kept as they are, and the image element adds no
        // stroke.
        QCOMPARE(strokesText(item.paths),
                 QString("M 2 1, L 2 1, L 2 1, L 3 1, M 0 3, L 1 3, L 2 2"));
        QCOMPARE(item.width, 4);
        QCOMPARE(item.height, 4);
        const QImage shown = item.picture.toImage();
        // The picture is a square of side floor(diagonal + 2): a 4 x 4 item has diagonal sqrt(32)
        // ≈ 5.66, so the square is 7 x 7.
        QCOMPARE(shown.size(), QSize(int(std::sqrt(32.0) + 2), int(std::sqrt(32.0) + 2)));
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    }

    void loadingTwiceDoublesTheStrokes()
    {
        const QString file = writeFile(svg("<line x1='1' y1='2' x2='3' y2='4'/>"));
        BaseItem item;
        item.loadImage(file);
        // The second load appends rather than replaces, which gives four strokes.
        item.loadImage(file);
        QCOMPARE(strokesText(item.paths), QString("M 1 2, L 3 4, M 1 2, L 3 4"));
    }

    void itemsNamingOneFileShareItsReading_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("secondStrokes");
        QTest::newRow("while readings are shared, one reading for both")
            << true << "" << true << "M 0 0, L 1 0";
        QTest::newRow("otherwise each reads the file")
            << false << "" << false << "M 0 0, L 1 0";
        // The file gets new content with a time one second later, so the second item reads the two
        // new lines.
        QTest::newRow("a file written over meanwhile is read again")
            << true << "<line x2='1'/><line x2='2'/>" << false << "M 0 0, L 1 0, M 0 0, L 2 0";
        // The new content has the same byte size as the old, so only the later modification time
        // shows the change.
        QTest::newRow("also at the same size, by its time")
            << true << "<line x2='9'/>" << false << "M 0 0, L 9 0";
    }

    // Items of a project being read that name one file hold one copy of its
    // strokes; a file that changed is not taken for the one read.
    void itemsNamingOneFileShareItsReading()
    {
        QFETCH(bool, sharing);
        QFETCH(QString, change);
        QFETCH(bool, shared);
        QFETCH(QString, secondStrokes);
        const QString name = Utils::getSecondsName("element-", ".svg");
        writeWorkingFile(name, svg("<line x2='1'/>"));
        // The pointer is null when not sharing, so the same test runs both ways; reset ends the
        // sharing.
        std::unique_ptr<SharedReadings> readings(sharing ? new SharedReadings() : nullptr);
        ImageItem first, second;
        readItem(first, name);
        if (!change.isEmpty()) {
            const QDateTime read = QFileInfo(TEMP_WORK_PATH + name).lastModified();
            writeWorkingFile(name, svg(change));
            QFile written(TEMP_WORK_PATH + name);
            QVERIFY(written.open(QIODevice::ReadWrite));
            // A rewrite within the same second may leave the time unchanged, so the time is set
            // one second on to make the change visible.
            QVERIFY(written.setFileTime(read.addSecs(1), QFileDevice::FileModificationTime));
        }
        readItem(second, name);
        QCOMPARE(strokesText(first.paths), QString("M 0 0, L 1 0"));
        QCOMPARE(strokesText(second.paths), secondStrokes);
        // Comparing the first PathItem pointers tells one shared reading from two separate ones.
        QCOMPARE(first.paths.at(0) == second.paths.at(0), shared);
        readings.reset();
        // Each keeps its strokes when the sharing is over.
        QCOMPARE(strokesText(first.paths), QString("M 0 0, L 1 0"));
    }

    void rendererParseKeptForTheNextItems_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a still picture")
            << "<rect width='100' height='80' fill='#00ff00'/>" << true;
        // Drawn as it is at the time since its parse: each item's picture
        // from a parse of its own.
        QTest::newRow("an animated picture")
            << "<rect width='100' height='80' fill='#00ff00'><animateTransform "
               "attributeName='transform' type='rotate' from='0' to='90' dur='1s'/></rect>"
            << false;
    }

    // While a project is read, the renderer's parse of a document serves
    // the items that follow and name it: the same picture, one parse. The
    // first item lets its parse go, as a lone item does.
    void rendererParseKeptForTheNextItems()
    {
        QFETCH(QString, body);
        QFETCH(bool, kept);
        const QString name = Utils::getSecondsName("element-", ".svg");
        writeWorkingFile(name, svg(body));
        const QString path = TEMP_WORK_PATH + name;
        SharedReadings readings;
        ImageItem first, second, third;
        readItem(first, name);
        // No parse is kept after a single item; the second item's reading leaves one, unless the
        // picture is animated.
        QVERIFY(!SharedReadings::renderer(path));
        readItem(second, name);
        const std::shared_ptr<QSvgRenderer> parse = SharedReadings::renderer(path);
        QCOMPARE(parse != nullptr, kept);
        readItem(third, name);
        // The third item finds the same parse, or null again for an animated file.
        QCOMPARE(SharedReadings::renderer(path), parse);
        QVERIFY(!first.picture.isNull());
        // All three pictures must match, whether they came from one parse or from one each.
        QCOMPARE(second.picture.toImage(), first.picture.toImage());
        QCOMPARE(third.picture.toImage(), first.picture.toImage());
        // The parse of another document takes the place of this one's.
        const QString other = Utils::getSecondsName("element-", ".svg");
        writeWorkingFile(other, svg(body));
        ImageItem fourth, fifth;
        readItem(fourth, other);
        readItem(fifth, other);
        QCOMPARE(SharedReadings::renderer(TEMP_WORK_PATH + other) != nullptr, kept);
        // Only one document's parse is kept at a time.
        QVERIFY(!SharedReadings::renderer(path));
    }

    void copiesNeverReplaceAnotherFile()
    {
        const QString first = writeFile(svg("<line x2='1'/>"));
        const QString second = writeFile(svg("<line x2='2'/>"));
        BaseItem a, b, c;
        a.loadImage(first);
        b.loadImage(second);
        // Loading the first file again still gives a new copy name, so c does not reuse a's copy.
        c.loadImage(first);

        const QRegularExpression secondsName("^element-\\d+\\.svg$");
        for (const BaseItem* item : {&a, &b, &c})
            QVERIFY2(secondsName.match(item->svgpath).hasMatch(), qPrintable(item->svgpath));
        QVERIFY(a.svgpath != b.svgpath && b.svgpath != c.svgpath && a.svgpath != c.svgpath);
        QCOMPARE(strokesText(a.paths), QString("M 0 0, L 1 0"));
        QCOMPARE(strokesText(b.paths), QString("M 0 0, L 2 0"));

        QFile copy(TEMP_WORK_PATH + a.svgpath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy holds the source text unchanged.
        QCOMPARE(QString::fromUtf8(copy.readAll()), svg("<line x2='1'/>"));
    }

    void secondsNameTakesTheNextFreeNumber()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Take this second and the next few, so that the name must move on.
        for (qint64 n = now; n < now + 4; ++n) {
            QFile taken(TEMP_WORK_PATH + "bg-" + QString::number(n) + ".jpg");
            QVERIFY(taken.open(QIODevice::WriteOnly));
        }
        const QString name = Utils::getSecondsName("bg-", ".jpg");
        QVERIFY(name.startsWith("bg-") && name.endsWith(".jpg"));
        // mid(3, size - 7) drops the three characters of "bg-" and the four of ".jpg", leaving the
        // number, which must lie past the four taken seconds.
        QVERIFY(name.mid(3, name.size() - 7).toLongLong() >= now + 4);
        QVERIFY(!QFileInfo::exists(TEMP_WORK_PATH + name));
        QVERIFY(Utils::isBareFileName(name));
    }

    void unloadableMedia_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        // content is not used for a missing file; only present decides whether a file is written.
        QTest::newRow("missing source file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("not an SVG at all") << QByteArray("\x89PNG garbage\x01\x02", 14) << true;
        QTest::newRow("malformed XML") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'>")
                                       << true;
    }

    // Nothing of such an item is drawn: no picture, no size, no strokes.
    void unloadableMedia()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QString path = scratch.filePath("missing.svg");
        if (present) {
            path = scratch.filePath(QString("broken-%1.svg").arg(++fileCount));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        BaseItem item;
        // resize 20 makes scale show how an empty size is handled.
        item.resize = 20;
        item.loadImage(path);
        QVERIFY(item.picture.isNull());
        QCOMPARE(item.width, 0);
        QCOMPARE(item.height, 0);
        QCOMPARE(item.naturalWidth, 0.0);
        QVERIFY(item.paths.isEmpty());
        QCOMPARE(item.scale, 41.0f); // 1 + 2 x resize over a diagonal taken as 1
        // update must not bring back a picture for such an item.
        item.update(true);
        QVERIFY(item.picture.isNull());
    }

    // A file the picture loader renders but whose strokes break the reader's
    // rules still shows its picture.
    void brokenStrokesKeepThePicture()
    {
        BaseItem item;
        // The data-x attribute breaks the reader's rules, so the strokes go, but the renderer
        // still draws the green rect.
        item.loadImage(writeFile(svg("<rect width='100' height='80' fill='#00ff00'/>"
                                     "<line data-x='1' x2='3'/>")));
        QVERIFY(item.paths.isEmpty());
        QVERIFY(!item.picture.isNull());
        const QImage shown = item.picture.toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0, 255, 0));
    }

    void largePicturesAreRenderedBounded_data()
    {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<int>("resize");
        QTest::newRow("declared 60000 pixels square") << QSize(60000, 60000) << 0;
        QTest::newRow("declared 60000 pixels wide, 100 high") << QSize(60000, 100) << 0;
        // 100 x 100 enlarged by 20000 is far past the bound, while the file itself stays small.
        QTest::newRow("a small picture enlarged far") << QSize(100, 100) << 20000;
    }

    // The item keeps its full size; its picture is at most 4096 pixels on a
    // side, and shows the whole file: red left half, blue right half.
    void largePicturesAreRenderedBounded()
    {
        QFETCH(QSize, declared);
        QFETCH(int, resize);
        const int w = declared.width(), h = declared.height();
        const QString file = writeFile(
            QString("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                    "<rect width='%3' height='%2' fill='#ff0000'/>"
                    "<rect x='%3' width='%3' height='%2' fill='#0000ff'/></svg>")
                .arg(w).arg(h).arg(w / 2));
        BaseItem item;
        item.resize = resize;
        item.loadImage(file);

        QCOMPARE(item.width, w);
        QCOMPARE(item.height, h);
        QCOMPARE(item.naturalWidth, double(w));
        // The picture is a square of kMaxPictureSide whatever the aspect, as an unbounded one
        // would be a square of the diagonal's side.
        QCOMPARE(item.picture.size(), QSize(BaseItem::kMaxPictureSide, BaseItem::kMaxPictureSide));
        // The two rects give two moves.
        QCOMPARE(strokesText(item.paths).count('M'), 2);
        const QImage shown = item.picture.toImage();
        const int c = BaseItem::kMaxPictureSide / 2;
        QCOMPARE(shown.pixelColor(c - 8, c), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(c + 8, c), QColor(Qt::blue));
        // The content is as wide in the square as the item is in its full one.
        const double fullSide = std::floor(std::hypot(w * item.scale, h * item.scale) + 2);
        const int halfWidth = int(w * item.scale / fullSide * BaseItem::kMaxPictureSide / 2);
        QCOMPARE(shown.pixelColor(c - halfWidth + 3, c), QColor(Qt::red));
        // For a wide picture the content's edge can fall at the square's own edge, so the pixel
        // outside it, which must be transparent, is checked only when it exists.
        if (c - halfWidth - 3 >= 0)
            QCOMPARE(shown.pixelColor(c - halfWidth - 3, c).alpha(), 0);
    }

    void farReachingPicturesAreHeldToTheProjectRange_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<int>("strokes");
        const QByteArray outlined = TestPictures::farReachingSvg();
        // The file holds 128 bytes, so it stays small while its strokes reach far.
        QCOMPARE(outlined.size(), 128);
        QTest::newRow("no declared size, strokes reaching 1.6e9 pixels")
            << outlined << QSize(100000, 100000) << 3;
        QTest::newRow("the same triangle filled")
            << TestPictures::farReachingSvg("fill=\"#ff0000\"") << QSize(100000, 100000) << 3;
        const auto declared = [](int w, int h) {
            return QString("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                           "<path d='M 0 0 L %1 %2'/></svg>")
                .arg(w)
                .arg(h)
                .toUtf8();
        };
        // 400000 x 100000 is brought to 100000 x 25000, which keeps the 4 : 1 shape.
        QTest::newRow("declared 400000 x 100000: the shape kept")
            << declared(400000, 100000) << QSize(100000, 25000) << 2;
        // The width is cut to 100000 and the height stays 1 instead of dropping to 0.
        QTest::newRow("declared a billion pixels wide, one high: a pixel high")
            << declared(1000000000, 1) << QSize(100000, 1) << 2;
        QTest::newRow("declared 100000 square: as it is")
            << declared(100000, 100000) << QSize(100000, 100000) << 2;
    }

    // An item made from such a picture, through the picture window or a
    // paste, has a size that project files hold and no sum of its geometry
    // can overflow; its picture and strokes load as for any other.
    void farReachingPicturesAreHeldToTheProjectRange()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, natural);
        QFETCH(int, strokes);
        const QString path = scratch.filePath(QString("far-%1.svg").arg(++fileCount));
        QVERIFY(!TestFiles::writeBytes(path, content).isEmpty());
        BaseItem item;
        item.loadImage(path);
        QCOMPARE(QSizeF(item.naturalWidth, item.naturalHeight), QSizeF(natural));
        QCOMPARE(QSize(item.width, item.height), natural);
        QCOMPARE(item.picture.size(), QSize(BaseItem::kMaxPictureSide, BaseItem::kMaxPictureSide));
        QCOMPARE(item.paths.size(), strokes);
        // scale stays at 1 even though the size was reduced.
        QCOMPARE(item.scale, 1.0f);
    }

    void videoItemAlsoLoadsItsFrame()
    {
        BaseItem item;
        item.itemType = ITEM_VIDEO;
        item.loadImage(writeFile(svg("<line x2='3'/>")));
        // The frame is drawn where the picture is: the same square, the 100 x
        // 80 picture in its middle with room to turn.
        QCOMPARE(item.videoFrame.size(), QSize(130, 130));
        // An equal cacheKey shows that the frame shares the picture's pixmap data.
        QCOMPARE(item.videoFrame.cacheKey(), item.picture.cacheKey());

        QImage frame(16, 9, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        const QString framePath = scratch.filePath("image-00000001.png");
        QVERIFY(frame.save(framePath));
        BaseItem plain;
        plain.itemType = ITEM_VIDEO;
        // A PNG frame becomes a copy named element-….png and has no strokes.
        plain.loadVideoFrame(framePath, ".png");
        QVERIFY(plain.svgpath.startsWith("element-") && plain.svgpath.endsWith(".png"));
        QVERIFY(plain.paths.isEmpty());
        // 16 x 9 has diagonal sqrt(337) ≈ 18.36, so the frame square is floor(18.36 + 2) = 20
        // pixels on a side.
        QCOMPARE(plain.videoFrame.size(), QSize(20, 20));
        QCOMPARE(plain.width, 16);
        QCOMPARE(plain.naturalHeight, 9.0);
        const QImage shown = plain.picture.toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
        const QImage frameShown = plain.videoFrame.toImage();
        QCOMPARE(frameShown.pixelColor(10, 10), QColor(Qt::blue));
        // Row 3 lies above the 9-pixel-high picture centred in the 20 square, so it is transparent
        // there.
        QCOMPARE(frameShown.pixelColor(10, 3).alpha(), 0);
    }
};

// QTEST_MAIN creates a full application, which QPixmap rendering needs.
QTEST_MAIN(TestSvgImport)
#include "tst_svgimport.moc"
