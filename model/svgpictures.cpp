#include "svgpictures.h"

#include "baseitem.h"
#include "picturelayout.h"
#include "utils.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QUrl>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace {

// Enough of an embedded picture's Base64 for the header of any format that
// gives its size at the start of the file.
constexpr int kHeadBase64 = 64 * 1024;
// Further in, an XML declaration is the quick look's doubt.
constexpr int kDeclarationLength = 4096;
// SVG pictures inside SVG pictures: deeper ones, and any past the number
// drawn for one document, are left out. Qt itself would follow a document
// that names itself to the end of the stack.
constexpr int kMaxNesting = 4;
constexpr int kMaxSvgPictures = 32;
thread_local int nesting = 0;
thread_local int svgPicturesLeft = 0;
// Set by the outermost document for every document drawn inside it.
thread_local bool linksConfined = false;

struct Nested
{
    // confined: the document's links may lead only into the working folder.
    explicit Nested(bool confined)
    {
        if (nesting++ == 0) {
            svgPicturesLeft = kMaxSvgPictures;
            linksConfined = confined;
        }
    }
    ~Nested() { --nesting; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
};

QSize boundedSize(const QSize& size)
{
    const int side = BaseItem::kMaxPictureSide;
    if (size.width() <= side && size.height() <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool isSvgFormat(const QByteArray& format)
{
    return format.startsWith("svg");
}

// An <image>'s picture as the renderer finds it through the element's
// xlink:href: the Base64 after the last "base64," of an href that starts
// with "data", or a file; nothing for an empty href or data without Base64.
struct Picture
{
    enum Kind { None, Embedded, Linked };
    Kind kind = None;
    QByteArray base64;
    // As the renderer opens it; a relative link of a file's document is
    // found in the file's folder.
    QString file;
    bool relativeLink = false;
};

Picture linkedPicture(const QString& href, const QString& folder)
{
    Picture picture;
    picture.kind = Picture::Linked;
    picture.file = href;
    if (!folder.isEmpty() && QUrl(href).isRelative()) {
        picture.file = QDir(folder).absoluteFilePath(href);
        picture.relativeLink = picture.file != href;
    }
    return picture;
}

// href as the XML reader gives it, trimmed as the renderer trims it.
Picture pictureOf(const QString& href, const QString& folder)
{
    if (href.isEmpty())
        return Picture();
    if (!href.startsWith(QLatin1String("data")))
        return linkedPicture(href, folder);
    Picture picture;
    const int at = href.lastIndexOf(QLatin1String("base64,"));
    if (at >= 0) {
        picture.kind = Picture::Embedded;
        picture.base64 = href.midRef(at + 7).toLatin1();
    }
    return picture;
}

// The working folder, links and all resolved; empty when it is missing.
QString workingFolder()
{
    return QFileInfo(TEMP_WORK_PATH).canonicalFilePath();
}

// A path, links and all resolved: the working folder or inside it.
bool inWorkingFolder(const QString& canonical)
{
    const QString folder = workingFolder();
    return !folder.isEmpty()
           && (canonical == folder || canonical.startsWith(folder + QLatin1Char('/')));
}

// Why the renderer may not open the file a link names; null when it may.
// Only a regular file is opened: a FIFO would hold the reading for good. A
// document of the working folder reaches no file outside it, which would be
// drawn into the film of a project sent from elsewhere; its links are found
// as the system finds them, through every link of the file system.
const char* refusalOf(const Picture& picture)
{
    if (picture.kind != Picture::Linked)
        return nullptr;
    const QFileInfo info(picture.file);
    if (linksConfined) {
        const bool ofProject = info.isFile() && inWorkingFolder(info.canonicalFilePath());
        return ofProject ? nullptr : "not a file of the project";
    }
    // A link to nothing opens nothing.
    return !info.exists() || info.isFile() ? nullptr : "not a regular file";
}

void warnLeftOut(const Picture& picture, const char* reason)
{
    qWarning().noquote() << QString("An SVG document links %1, %2: left out")
                                .arg(picture.file, QLatin1String(reason));
}

enum class Verdict { Keep, Bound, Unknown };

// Keep for what the renderer may decode as it is: nothing it can read, or a
// bitmap whose header declares a size within the bound. An SVG picture is
// drawn as a bitmap of its own size: always made here.
Verdict verdictOf(QImageReader& reader)
{
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return Verdict::Keep;
    if (isSvgFormat(format))
        return Verdict::Bound;
    // Judged by what the decoder makes of the picture, not by the size it
    // reports: the renderer reads it whole.
    const PictureLayout layout = PictureLayout::of(reader);
    if (!layout.isValid())
        return Verdict::Unknown;
    const QSize size = layout.size;
    return boundedSize(size) == size && BaseItem::withinReadBound(layout) ? Verdict::Keep
                                                                          : Verdict::Bound;
}

Verdict verdictOf(QByteArray data)
{
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    return verdictOf(reader);
}

bool withinBound(const Picture& picture)
{
    if (picture.kind == Picture::None)
        return true;
    if (picture.kind == Picture::Linked) {
        QImageReader reader(picture.file);
        return verdictOf(reader) == Verdict::Keep;
    }
    // The header lies at the start: a few kilobytes decoded of megabytes.
    Verdict verdict = verdictOf(QByteArray::fromBase64(picture.base64.left(kHeadBase64)));
    if (verdict == Verdict::Unknown && picture.base64.size() > kHeadBase64)
        verdict = verdictOf(QByteArray::fromBase64(picture.base64));
    return verdict == Verdict::Keep;
}

// An SVG document as the renderer is to read it.
struct Readable
{
    // False for one that is not to be drawn.
    bool drawn = true;
    // True when bytes are to be read in place of the document's own.
    bool changed = false;
    QByteArray bytes;
};

Readable readable(const QByteArray& bytes, bool packed, const QString& folder, bool confined,
                  const QString& name);

bool isPacked(const QByteArray& bytes)
{
    return bytes.startsWith("\x1f\x8b");
}

// Deeper ones, and any past the number drawn for one document, are left out.
bool svgPictureDrawn()
{
    return nesting < kMaxNesting && svgPicturesLeft-- > 0;
}

// An SVG picture as the renderer draws it, a bitmap of its own size; here
// of the bound at most.
QImage svgBitmap(QImageReader& reader)
{
    const QSize size = reader.size();
    if (size.isEmpty())
        return QImage();
    if (boundedSize(size) != size)
        reader.setScaledSize(boundedSize(size));
    return reader.read();
}

QImage svgBitmap(const QString& file)
{
    if (!svgPictureDrawn())
        return QImage();
    QImageReader reader(file);
    QBuffer document;
    SvgPictures::bound(reader, document);
    return svgBitmap(reader);
}

// Read as the renderer reads the data of an embedded picture, a document
// handed to it: its links are found in the current folder.
QImage embeddedSvgBitmap(const QByteArray& data)
{
    if (!svgPictureDrawn())
        return QImage();
    const Readable document =
        readable(data, isPacked(data), QString(), linksConfined, "embedded in a document");
    if (!document.drawn)
        return QImage();
    QByteArray bytes = document.changed ? document.bytes : data;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "svg");
    return svgBitmap(reader);
}

QImage boundedCopy(const QString& file)
{
    QImageReader reader(file);
    if (isSvgFormat(reader.format()))
        return svgBitmap(file);
    const QSize size = BaseItem::pictureSize(file);
    if (size.isEmpty())
        return QImage();
    return BaseItem::readScaledPicture(file, boundedSize(size));
}

// An embedded picture at the bound. A bitmap is read from a file of the
// private working folder, as large ones are read row by row; the file goes
// once it is read.
QImage embeddedCopy(QByteArray data)
{
    QBuffer buffer(&data);
    if (isSvgFormat(QImageReader(&buffer).format()))
        return embeddedSvgBitmap(data);
    QTemporaryFile file(TEMP_WORK_PATH + "picture-XXXXXX");
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        qWarning() << "Cannot write a picture of an SVG document to" << file.fileName();
        return QImage();
    }
    return boundedCopy(file.fileName());
}

// The href of the picture's copy at the bound, embedded as PNG; empty when
// it cannot be read so, and the picture is left out.
QString boundedHref(const Picture& picture)
{
    const QImage copy = picture.kind == Picture::Embedded
                            ? embeddedCopy(QByteArray::fromBase64(picture.base64))
                            : boundedCopy(picture.file);
    if (copy.isNull()) {
        qWarning().noquote() << "An SVG document's picture"
                             << (picture.kind == Picture::Embedded ? "embedded in it" : picture.file)
                             << "cannot be read within the picture bound: left out";
        return QString("");
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    copy.save(&buffer, "PNG");
    return QLatin1String("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// --- Reading start tags ---------------------------------------------------

constexpr int kAbsent = -1;
constexpr int kUnreadable = -2;

inline int code(char c)
{
    return uchar(c);
}

inline int code(QChar c)
{
    return c.unicode();
}

inline bool isXmlSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next c from from on, or -1; a byte search runs at memory speed, where
// a document of a photograph spends most of its bytes in two attributes.
int find(const QByteArray& text, char c, int from)
{
    if (from >= text.size())
        return -1;
    const void* hit = std::memchr(text.constData() + from, c, size_t(text.size() - from));
    return hit ? int(static_cast<const char*>(hit) - text.constData()) : -1;
}

int find(const QString& text, QChar c, int from)
{
    return text.indexOf(c, from);
}

struct Span
{
    int begin = kAbsent;
    int end = kAbsent;
};

template<class Text>
int nameEnd(const Text& text, int from)
{
    int i = from;
    while (i < text.size() && !isXmlSpace(code(text.at(i))) && code(text.at(i)) != '/'
           && code(text.at(i)) != '>')
        ++i;
    return i;
}

template<class Text>
bool matches(const Text& text, int from, int to, const char* name)
{
    const int length = int(std::strlen(name));
    if (to - from != length)
        return false;
    for (int k = 0; k < length; ++k) {
        if (code(text.at(from + k)) != uchar(name[k]))
            return false;
    }
    return true;
}

template<class Text>
int skipSpace(const Text& text, int i)
{
    while (i < text.size() && isXmlSpace(code(text.at(i))))
        ++i;
    return i;
}

// In the start tag whose '<' is at tag: the span between the quotes of the
// value of the attribute named name; kAbsent when the tag has none,
// kUnreadable when the tag cannot be followed to its end.
template<class Text>
Span attributeValue(const Text& text, int tag, const char* name)
{
    const Span unreadable{kUnreadable, kUnreadable};
    Span found;
    int i = nameEnd(text, tag + 1);
    for (;;) {
        i = skipSpace(text, i);
        if (i >= text.size())
            return unreadable;
        if (code(text.at(i)) == '>' || code(text.at(i)) == '/')
            return found;
        const int attribute = i;
        while (i < text.size() && !isXmlSpace(code(text.at(i))) && code(text.at(i)) != '=')
            ++i;
        const int attributeEnd = i;
        i = skipSpace(text, i);
        if (i >= text.size() || code(text.at(i)) != '=')
            return unreadable;
        i = skipSpace(text, i + 1);
        if (i >= text.size() || (code(text.at(i)) != '"' && code(text.at(i)) != '\''))
            return unreadable;
        const int value = i + 1;
        i = find(text, text.at(i), value);
        if (i < 0)
            return unreadable;
        if (matches(text, attribute, attributeEnd, name))
            found = Span{value, i};
        ++i;
    }
}

// --- The quick look: plain UTF-8 documents --------------------------------

bool isPlainUtf8(const QByteArray& document)
{
    // UTF-16 and UTF-32 have zero bytes among the first four, or a mark.
    if (document.startsWith("\xfe\xff") || document.startsWith("\xff\xfe")
        || document.left(4).contains('\0'))
        return false;
    // The XML reader decodes all it is given at once: it gets the
    // declaration alone.
    const QByteArray start = document.startsWith("\xef\xbb\xbf") ? document.mid(3, 5) : document.left(5);
    if (start != "<?xml")
        return true;
    const int end = document.indexOf("?>");
    if (end < 0 || end > kDeclarationLength)
        return false;
    QXmlStreamReader xml(document.left(end + 2));
    xml.readNext();
    const QStringRef encoding = xml.documentEncoding();
    return !xml.hasError()
           && (encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0);
}

// The index after the '>' of the markup whose '<' is at from, past quoted
// values; -1 when the document ends first, -2 at a '[' when asked.
int markupEnd(const QByteArray& document, int from, bool stopAtBracket)
{
    const char* d = document.constData();
    for (int i = from + 1; i < document.size(); ++i) {
        if (d[i] == '"' || d[i] == '\'') {
            i = find(document, d[i], i + 1);
            if (i < 0)
                return -1;
        } else if (d[i] == '>') {
            return i + 1;
        } else if (d[i] == '[' && stopAtBracket) {
            return -2;
        }
    }
    return -1;
}

// Where the last "base64," of an href starts, or -1: found from its last
// comma back, as Base64 holds none, at memory speed.
int lastBase64Marker(const QByteArray& href)
{
    const char* d = href.constData();
    const int markerLength = 7;
    for (int end = href.size(); end > 0;) {
        const void* comma = memrchr(d, ',', size_t(end));
        if (!comma)
            return -1;
        const int at = int(static_cast<const char*>(comma) - d) - (markerLength - 1);
        if (at >= 0 && std::memcmp(d + at, "base64,", markerLength) == 0)
            return at;
        end = at + markerLength - 1;
    }
    return -1;
}

bool isImageTag(const QByteArray& document, int tag)
{
    const int end = nameEnd(document, tag + 1);
    int local = end;
    while (local > tag + 1 && document.at(local - 1) != ':')
        --local;
    return matches(document, local, end, "image");
}

enum class Look { Within, Undecided };

// The picture of an <image> tag of a plain document, when its href holds
// nothing the XML reader would read otherwise (a reference, a space of
// more than ASCII at its ends).
Look lookAtImage(const QByteArray& document, int tag, const QString& folder)
{
    const Span value = attributeValue(document, tag, "xlink:href");
    if (value.begin == kUnreadable)
        return Look::Undecided;
    if (value.begin == kAbsent)
        return Look::Within;
    int begin = value.begin;
    int end = value.end;
    const char* d = document.constData();
    while (begin < end && QChar::isSpace(uchar(d[begin])) && uchar(d[begin]) < 0x80)
        ++begin;
    while (end > begin && QChar::isSpace(uchar(d[end - 1])) && uchar(d[end - 1]) < 0x80)
        --end;
    if (begin == end)
        return Look::Within;
    if (uchar(d[begin]) >= 0x80 || uchar(d[end - 1]) >= 0x80
        || std::memchr(d + begin, '&', size_t(end - begin)))
        return Look::Undecided;
    const QByteArray href = QByteArray::fromRawData(d + begin, end - begin);
    Picture picture;
    if (!href.startsWith("data")) {
        QString name = QString::fromUtf8(href);
        for (QChar& c : name) {
            if (isXmlSpace(c.unicode()))
                c = QLatin1Char(' ');
        }
        picture = linkedPicture(name, folder);
    } else {
        const int at = lastBase64Marker(href);
        if (at >= 0) {
            picture.kind = Picture::Embedded;
            picture.base64 = QByteArray::fromRawData(href.constData() + at + 7, href.size() - at - 7);
        }
    }
    return !refusalOf(picture) && withinBound(picture) ? Look::Within : Look::Undecided;
}

// Within when every <image> of a plain UTF-8 document keeps its picture, read
// without the XML reader (which takes as long as the renderer does on a
// document of a large embedded picture); Undecided when a picture is too
// large or the document holds what this look does not follow (another
// encoding, a document type with declarations of its own).
Look quickLook(const QByteArray& document, const QString& folder)
{
    if (!isPlainUtf8(document))
        return Look::Undecided;
    int at = 0;
    while ((at = find(document, '<', at)) >= 0) {
        // Comments, character data and instructions end at their first close.
        const auto skipTo = [&](const char* start, const char* close) {
            const int length = int(std::strlen(start));
            if (document.size() - at < length
                || std::memcmp(document.constData() + at, start, size_t(length)) != 0)
                return false;
            const int end = document.indexOf(close, at + length);
            at = end < 0 ? document.size() : end + int(std::strlen(close));
            return true;
        };
        if (skipTo("<!--", "-->") || skipTo("<![CDATA[", "]]>") || skipTo("<?", "?>"))
            continue;
        const bool declaration = document.size() > at + 1 && document.at(at + 1) == '!';
        const int end = markupEnd(document, at, declaration);
        if (end == -2)
            return Look::Undecided;
        // The reader stops at a tag the document does not close.
        if (end < 0)
            return Look::Within;
        if (!declaration && document.at(at + 1) != '/' && isImageTag(document, at)
            && lookAtImage(document, at, folder) == Look::Undecided)
            return Look::Undecided;
        at = end;
    }
    return Look::Within;
}

// --- The XML reader's judgement, and the new document ----------------------

// The renderer's reading of a document: namespaces are not looked at, and a
// prefix never declared is no error.
void readAsRenderer(QXmlStreamReader& xml)
{
    xml.setNamespaceProcessing(false);
}

// The new href of each <image> the renderer would find, in document order;
// null where the href stays.
QVector<QString> judge(const QByteArray& document, const QString& folder, bool* anyChanged)
{
    QVector<QString> images;
    QXmlStreamReader xml(document);
    readAsRenderer(xml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image"))
            continue;
        const Picture picture = pictureOf(
            xml.attributes().value(QLatin1String("xlink:href")).toString().trimmed(), folder);
        QString href;
        if (const char* reason = refusalOf(picture)) {
            warnLeftOut(picture, reason);
            href = QString("");
            *anyChanged = true;
        } else if (!withinBound(picture)) {
            href = boundedHref(picture);
            *anyChanged = true;
        } else if (picture.relativeLink) {
            // The new document is handed over, not loaded from its file.
            href = picture.file;
        }
        images << href;
    }
    return images;
}

QTextCodec* codecOf(const QByteArray& document)
{
    if (QTextCodec* marked = QTextCodec::codecForUtfText(document, nullptr))
        return marked;
    QXmlStreamReader xml(document);
    xml.readNext();
    QTextCodec* declared = QTextCodec::codecForName(xml.documentEncoding().toLatin1());
    return declared ? declared : QTextCodec::codecForName("UTF-8");
}

// An attribute value in either quotes, in any encoding the document has:
// all but plain ASCII as character references.
QString escaped(const QString& value)
{
    const auto plain = [](uint c) {
        return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '"' && c != '\'';
    };
    if (std::all_of(value.begin(), value.end(), [&](QChar c) { return plain(c.unicode()); }))
        return value;
    QString text;
    for (const uint c : value.toUcs4())
        text += plain(c) ? QString(QChar(c)) : QString("&#%1;").arg(c);
    return text;
}

// The '<' of each <image> start tag, in document order; empty when a tag
// the reader reports is not where the text has it.
QVector<int> imageTags(const QString& text)
{
    QVector<int> tags;
    int last = -1;
    QXmlStreamReader xml(text);
    readAsRenderer(xml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image"))
            continue;
        const int close = text.lastIndexOf(QLatin1Char('>'), int(xml.characterOffset()) - 1);
        const int tag = close < 0 ? -1 : text.lastIndexOf(QLatin1Char('<'), close);
        const QStringRef name = xml.qualifiedName();
        if (tag <= last || nameEnd(text, tag + 1) != tag + 1 + name.size()
            || text.midRef(tag + 1, name.size()) != name)
            return {};
        tags << tag;
        last = tag;
    }
    return tags;
}

// The document with the judged hrefs in place; empty when its tags cannot
// be found again.
QByteArray rewritten(const QByteArray& document, const QVector<QString>& images)
{
    QTextCodec* codec = codecOf(document);
    QString text = codec->toUnicode(document);
    const QVector<int> tags = imageTags(text);
    if (tags.size() != images.size())
        return QByteArray();
    for (int i = tags.size() - 1; i >= 0; --i) {
        if (images[i].isNull())
            continue;
        const QString href = escaped(images[i]);
        const Span value = attributeValue(text, tags[i], "xlink:href");
        if (value.begin == kUnreadable)
            return QByteArray();
        if (value.begin == kAbsent)
            text.insert(nameEnd(text, tags[i] + 1), " xlink:href=\"" + href + "\"");
        else
            text.replace(value.begin, value.end - value.begin, href);
    }
    return codec->fromUnicode(text);
}

struct Inflater
{
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, 15 + 16) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

enum class Unpacked { Document, NotSvg, TooLarge };

// What Qt's reader knows an SVG document by in its first 16 bytes, and the
// only content of a gzip stream that Qt unpacks further.
bool startsAsSvg(const QByteArray& document)
{
    const QByteArray start = document.left(16);
    return start.contains("<?xml") || start.contains("<svg") || start.contains("<!--")
           || start.contains("<!DOCTYPE svg");
}

// A gzip stream unpacked in steps, as Qt unpacks one: member after member,
// up to the first damage, and no further than its first bytes when they do
// not start an SVG document; but never past the largest document drawn.
Unpacked unpack(const QByteArray& packed, QByteArray* out)
{
    Inflater z;
    if (!z.ready)
        return Unpacked::NotSvg;
    out->clear();
    z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.stream.avail_in = uInt(packed.size());
    char chunk[65536];
    bool looked = false;
    for (;;) {
        z.stream.next_out = reinterpret_cast<Bytef*>(chunk);
        z.stream.avail_out = sizeof chunk;
        const int status = inflate(&z.stream, Z_NO_FLUSH);
        const int made = int(sizeof chunk - z.stream.avail_out);
        if (made > SvgPictures::kMaxDocumentBytes - out->size())
            return Unpacked::TooLarge;
        out->append(chunk, made);
        if (!looked && (out->size() >= 16 || status != Z_OK)) {
            if (!startsAsSvg(*out))
                return Unpacked::NotSvg;
            looked = true;
        }
        if (status == Z_STREAM_END) {
            if (z.stream.avail_in == 0 || inflateReset(&z.stream) != Z_OK)
                break;
        } else if (status != Z_OK) {
            break;
        }
    }
    return Unpacked::Document;
}

// The file's bytes, mapped rather than read where the system allows: fresh
// memory for a document of megabytes costs many times the look at it. Valid
// while the file stays open.
QByteArray fileBytes(QFile& file)
{
    const qint64 size = file.size();
    if (size > 0 && size < std::numeric_limits<int>::max()) {
        if (const uchar* mapped = file.map(0, size))
            return QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(size));
    }
    return file.readAll();
}

SvgPictures::Document boundedDocument(const QByteArray& document, const QString& folder,
                                      bool confined)
{
    const Nested nested(confined);
    if (quickLook(document, folder) == Look::Within)
        return {false, document};
    bool anyChanged = false;
    const QVector<QString> images = judge(document, folder, &anyChanged);
    if (!anyChanged)
        return {false, document};
    const QByteArray bytes = rewritten(document, images);
    if (bytes.isEmpty())
        qWarning() << "An SVG document holds pictures that cannot be drawn as they are, and they "
                      "cannot be changed: it is not drawn";
    return {true, bytes};
}

void warnNotDrawn(const QString& name, const char* why)
{
    qWarning().noquote() << QString("The SVG document %1 %2: it is not drawn")
                                .arg(name, QLatin1String(why));
}

// bytes as the renderer is to read them; packed for a gzip stream that Qt
// would unpack, whose links Qt then finds in the current folder.
Readable readable(const QByteArray& bytes, bool packed, const QString& folder, bool confined,
                  const QString& name)
{
    Readable result;
    QByteArray document = bytes;
    QString links = folder;
    if (packed) {
        const Unpacked unpacked = unpack(bytes, &document);
        if (unpacked != Unpacked::Document) {
            warnNotDrawn(name, unpacked == Unpacked::TooLarge ? "unpacks to more than any SVG drawn"
                                                              : "unpacks to no SVG document");
            result.drawn = false;
            return result;
        }
        links.clear();
        result.changed = true;
    }
    const SvgPictures::Document bounded = boundedDocument(document, links, confined);
    result.changed = result.changed || bounded.changed;
    result.bytes = bounded.bytes;
    return result;
}

// A file's document as the renderer is to read it. A document of the
// working folder links only files of the project.
Readable readableFile(QFile& file, bool packed)
{
    const QString path = file.fileName();
    if (file.size() > SvgPictures::kMaxDocumentBytes) {
        warnNotDrawn(path, "is larger than any SVG drawn");
        Readable refused;
        refused.drawn = false;
        return refused;
    }
    return readable(fileBytes(file), packed, QFileInfo(path).absolutePath(),
                    inWorkingFolder(QFileInfo(path).canonicalFilePath()), path);
}

} // namespace

SvgPictures::Document SvgPictures::bounded(const QByteArray& document, const QString& folder)
{
    const bool confined =
        !folder.isEmpty() && inWorkingFolder(QFileInfo(folder).canonicalFilePath());
    return boundedDocument(document, folder, confined);
}

bool SvgPictures::load(QSvgRenderer& renderer, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return renderer.load(path);
    // The renderer unpacks a file by its name.
    const bool packed = path.endsWith(".svgz", Qt::CaseInsensitive)
                        || path.endsWith(".svg.gz", Qt::CaseInsensitive);
    const Readable document = readableFile(file, packed);
    if (!document.drawn)
        return renderer.load(QByteArray());
    return document.changed ? renderer.load(document.bytes) : renderer.load(path);
}

void SvgPictures::bound(QImageReader& reader, QBuffer& document)
{
    const QString path = reader.fileName();
    if (path.isEmpty() || !isSvgFormat(reader.format()))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The reader unpacks a document by its content. It hands the renderer
    // a plain file, whose links are found beside it.
    const Readable prepared = readableFile(file, isPacked(file.peek(2)));
    if (prepared.drawn && !prepared.changed)
        return;
    document.setData(prepared.bytes);
    reader.setDevice(&document);
    reader.setFormat("svg");
}
