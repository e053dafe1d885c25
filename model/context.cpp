// The SVG reader lives in this one file: SVG++ is costly to compile, so no
// other file includes it. Besides the traversal context it holds the item
// operations that drive the reader: BaseItem::parseSVG, BaseItem::loadSvg
// and the steps they share with the item's load.

#include "context.h"

#include "baseitem.h"
#include "pathitem.h"
#include "sharedreadings.h"
#include "svgpictures.h"
#include "utils.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include <rapidxml_ns/rapidxml_ns.hpp>
// Errors raised deep inside a shape (a missing or negative attribute) then
// carry the element they belong to.
#define SVGPP_INTERCEPT_EXCEPTIONS
#include <svgpp/policy/xml/rapidxml_ns.hpp>
#include <svgpp/svgpp.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

namespace tag = svgpp::tag;
namespace traits = svgpp::traits;
namespace policy = svgpp::policy;
using svgpp::document_traversal;
using svgpp::processed_elements;
using svgpp::processed_attributes;
using svgpp::basic_shapes_policy;

typedef boost::mpl::set<tag::element::svg, tag::element::g, tag::element::path,
                        tag::element::rect, tag::element::circle, tag::element::ellipse,
                        tag::element::line, tag::element::polyline,
                        tag::element::polygon>::type StrokeElements;

// Coordinates are taken as written: transforms, view boxes and presentation
// attributes are not applied. Shapes arrive as path commands.
typedef document_traversal<processed_elements<StrokeElements>,
                           processed_attributes<traits::shapes_attributes_by_element>,
                           basic_shapes_policy<policy::basic_shapes::all_to_path>>
    StrokeTraversal;

typedef rapidxml_ns::xml_node<char> XmlNode;
typedef boost::error_info<tag::error_info::xml_element, const XmlNode*> ElementInfo;

// The XML parser and the SVG reader both recurse once per nesting level: a
// file nested a hundred thousand deep would overflow the stack. Real pictures
// stay far below this.
constexpr int kMaxNesting = 256;

// Measured with Qt's stream reader, which does not recurse. Text it rejects
// never reaches the parser, whose depth past the fault could not be known;
// Qt's SVG renderer reads with the same reader and shows no such picture either.
//
// On well-formed text the two readers see the same elements, with one
// exception: the parser ends a document type declaration at its first '>'
// outside square brackets, counting brackets even inside quoted literals,
// where Qt's reader follows the grammar. A "[" or ">" in a literal thus lets
// the parser take comments, text or a literal for elements that the depth
// was never measured on. Such a file is not read at all.

using Nesting = BaseItem::CheckedSvg::Check;

bool isXmlSpace(QChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text as the parser reads it: decoded, or plain ASCII bytes taken as
// Latin-1 (the same characters). A character past the end is null, as the
// parser stops at the first null character as at the end of the text.
QChar charAt(const QString& text, int k)
{
    return k < text.size() ? text.at(k) : QChar();
}

QChar charAt(const QByteArray& text, int k)
{
    return k < text.size() ? QChar(uchar(text.at(k))) : QChar();
}

bool standsAt(const QString& text, int k, const char* word)
{
    return text.midRef(k, int(qstrlen(word))) == QLatin1String(word);
}

bool standsAt(const QByteArray& text, int k, const char* word)
{
    return qstrncmp(text.constData() + qMin(k, text.size()), word, qstrlen(word)) == 0;
}

int indexOf(const QString& text, const char* word, int from)
{
    return text.indexOf(QLatin1String(word), from);
}

int indexOf(const QByteArray& text, const char* word, int from)
{
    return text.indexOf(word, from);
}

// Where the parser's rules end the document type declaration of the prolog,
// or -1 when it finds none before the root element.
template <typename Text>
int parserDoctypeEnd(const Text& text)
{
    const auto at = [&](int k) { return charAt(text, k); };
    const auto after = [&](const char* end, int from) {
        const int found = indexOf(text, end, from);
        return found < 0 ? -1 : found + int(qstrlen(end));
    };
    int i = at(0) == QChar(0xFEFF) ? 1 : 0; // the parser passes over a byte order mark
    while (i >= 0) {
        while (isXmlSpace(at(i)))
            ++i;
        if (at(i) != '<')
            return -1;
        ++i;
        if (at(i) == '?') {
            i = after("?>", i + 1);
        } else if (at(i) != '!') {
            return -1; // the root element
        } else if (standsAt(text, i, "!--")) {
            i = after("-->", i + 3);
        } else if (standsAt(text, i, "![CDATA[")) {
            i = after("]]>", i + 8);
        } else if (standsAt(text, i, "!DOCTYPE") && isXmlSpace(at(i + 8))) {
            for (i += 9; at(i) != '>'; ++i) {
                if (at(i).isNull())
                    return -1;
                if (at(i) != '[')
                    continue;
                for (int depth = 1; depth > 0;) {
                    ++i;
                    if (at(i).isNull())
                        return -1;
                    depth += at(i) == '[' ? 1 : at(i) == ']' ? -1 : 0;
                }
            }
            return i + 1;
        } else {
            i = after(">", i + 1);
        }
    }
    return -1;
}

template <typename Text>
Nesting measureNesting(const Text& text)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    qint64 doctypeEnd = -1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            doctypeEnd = reader.characterOffset();
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxNesting)
                return Nesting::TooDeep;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return Nesting::Malformed;
    return parserDoctypeEnd(text) == doctypeEnd ? Nesting::Fine : Nesting::DoctypeMisread;
}

// Qt's reader takes a text as if it were UTF-8 bytes in a known encoding:
// it encodes the text and decodes it again, three times the work of reading
// the bytes. Plain ASCII bytes read as the same characters where the reader
// cannot take an encoding of its own from them: it guesses one from the
// first four bytes (a null among them means UTF-16 or UTF-32 to it, fewer
// than four leave it waiting), and an XML declaration may name one. It also
// ends a text at a null character, but not bytes.
bool readsAsAscii(const QByteArray& ascii)
{
    if (ascii.size() < 4 || std::memchr(ascii.constData(), '\0', size_t(ascii.size())))
        return false;
    for (int i = ascii.indexOf("<?"); i >= 0; i = ascii.indexOf("<?", i + 2)) {
        if (qstrnicmp(ascii.constData() + i + 2, "xml", 3) == 0)
            return false;
    }
    return true;
}

Nesting checkNesting(const QByteArray& ascii)
{
    return readsAsAscii(ascii) ? measureNesting(ascii)
                               : measureNesting(QString::fromLatin1(ascii.constData(), ascii.size()));
}

void printError(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void reportReaderError(const svgpp::exception_base& error)
{
    std::string line = "Error reading SVG";
    if (const XmlNode* const* element = boost::get_error_info<ElementInfo>(error))
        line += " in element '" + std::string((*element)->name(), (*element)->name_size()) + "'";
    line += ": ";
    line += error.what();
    printError(line + "\n");
}

// Nothing that reading as UTF-8 text would change: no carriage return, which
// text mode drops, and no byte outside ASCII.
bool isPlainText(const QByteArray& bytes)
{
    if (std::memchr(bytes.constData(), '\r', size_t(bytes.size())))
        return false;
    // Eight bytes at a time: a sketch holds megabytes.
    const char* data = bytes.constData();
    const size_t size = size_t(bytes.size());
    quint64 any = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        any |= word;
    }
    for (; i < size; ++i)
        any |= uchar(data[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

// The file as the parser reads it: text mode, decoded as UTF-8 (or as a byte
// order mark says) and encoded as UTF-8 again; text is the same decoded.
// Most files, sketches with their megabytes of Base64 above all, are plain
// ASCII: for them the bytes on disk already are that text, and text is left
// null.
QByteArray readDocument(const QString& path, QString* text)
{
    QFile file(path);
    // A document larger than any drawn has no picture, nor strokes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > SvgPictures::kMaxDocumentBytes)
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (isPlainText(bytes))
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&buffer);
    in.setCodec("UTF-8");
    *text = in.readAll();
    return text->toUtf8();
}

} // namespace

Strokes::Segments Context::takePaths()
{
    Strokes::Segments taken;
    taken.swap(paths);
    return taken;
}

void Context::path_move_to(double x, double y, svgpp::tag::coordinate::absolute)
{
    paths.push_back(PathItem(PATH_MOVE_TO, {x, y}));
}

void Context::path_line_to(double x, double y, svgpp::tag::coordinate::absolute)
{
    paths.push_back(PathItem(PATH_LINE_TO, {x, y}));
}

void Context::path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y,
                                   svgpp::tag::coordinate::absolute)
{
    paths.push_back(PathItem(PATH_CUBIC_TO, {x1, y1, x2, y2, x, y}));
}

void Context::path_quadratic_bezier_to(double x1, double y1, double x, double y,
                                       svgpp::tag::coordinate::absolute)
{
    paths.push_back(PathItem(PATH_QUAD_TO, {x1, y1, x, y}));
}

void Context::path_elliptical_arc_to(double rx, double ry, double xAxisRotation, bool largeArc,
                                     bool sweep, double x, double y,
                                     svgpp::tag::coordinate::absolute)
{
    paths.push_back(PathItem(PATH_ARC_TO, {rx, ry, xAxisRotation, largeArc ? 1.0 : 0.0,
                                            sweep ? 1.0 : 0.0, x, y}));
}

void Context::path_close_subpath()
{
    qDebug() << "close subpath";
}

void Context::path_exit()
{
    qDebug() << "exit parsing - " << paths.size();
}

void Context::on_exit_element()
{
    qDebug() << "on_exit_element";
}

namespace {

// The strokes of an svg element; none when the reader raises its error.
Strokes::Reading strokesOfSvg(const XmlNode* svg)
{
    Context context;
    try {
        StrokeTraversal::load_document(svg, context);
    } catch (const svgpp::exception_base& error) {
        // The strokes made before the error go with the context.
        reportReaderError(error);
        return std::make_shared<const Strokes::Segments>();
    }
    return std::make_shared<const Strokes::Segments>(context.takePaths());
}

} // namespace

void BaseItem::parseSVG()
{
    // Media that could not be loaded gives no strokes either: the item shows
    // nothing rather than lines over an empty place.
    if (picture.isNull())
        return;
    const QString path = mediaPath();
    const Strokes::Reading shared = SharedReadings::strokes(path);
    takeStrokes(shared ? shared : readStrokes(path, readCheckedSvg(path)));
}

BaseItem::CheckedSvg BaseItem::readCheckedSvg(const QString& path)
{
    CheckedSvg document;
    QString text; // left null for plain ASCII: its bytes are its text
    document.utf8 = readDocument(path, &text);
    document.check = text.isNull() ? checkNesting(document.utf8) : measureNesting(text);
    return document;
}

Strokes::Reading BaseItem::readStrokes(const QString& path, CheckedSvg checked) const
{
    Strokes::Reading strokes = parseCheckedSvg(std::move(checked));
    // Also a file that gave none: its error is said once, and a document of
    // megabytes is not parsed again to fail again.
    SharedReadings::keepStrokes(path, strokes);
    return strokes;
}

void BaseItem::takeStrokes(const Strokes::Reading& strokes)
{
    paths.append(strokes);
    qDebug() << "Paths - " << paths.size();
}

Strokes::Reading BaseItem::parseCheckedSvg(CheckedSvg checked) const
{
    const auto none = std::make_shared<const Strokes::Segments>();
    switch (checked.check) {
    case Nesting::TooDeep:
        printError("Error reading SVG: elements nested deeper than "
                   + std::to_string(kMaxNesting) + " levels\n");
        return none;
    case Nesting::Malformed:
        qDebug() << "Not a well-formed SVG file:" << svgpath;
        return none;
    case Nesting::DoctypeMisread:
        printError("Error reading SVG: document type declaration the parser would misread\n");
        return none;
    case Nesting::Fine:
        break;
    }

    try {
        rapidxml_ns::xml_document<char> document;
        document.parse<rapidxml_ns::parse_default>(checked.utf8.data()); // writes into its text
        const XmlNode* first = document.first_node();
        if (!first)
            return none;
        qDebug() << "First node : " << QByteArray(first->name(), int(first->name_size()));
        for (const XmlNode* node = first; node; node = node->next_sibling()) {
            if (QByteArray(node->name(), int(node->name_size())) == "svg")
                return strokesOfSvg(node);
        }
    } catch (const std::exception& error) {
        qDebug() << "SVG not read:" << error.what();
    }
    return none;
}

void BaseItem::loadSvg(const rapidxml_ns::xml_node<char>* svg)
{
    takeStrokes(strokesOfSvg(svg));
}
