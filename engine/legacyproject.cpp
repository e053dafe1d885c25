#include "legacyproject.h"

#include "projectsettings.h"

#include <QDebug>
#include <QIODevice>
#include <QXmlStreamWriter>

#include <cmath>
#include <iterator>

namespace {

// Header lines.
const int kCanvasHeightLine = 19;
const int kCanvasWidthLine = 20;
const int kMusicLine = 21;
const int kVoiceOverLine = 22;
const int kFirstBlockLine = 24;

// Entries of an item block.
const int kMedia = 1;
const int kWidth = 6;
const int kHeight = 7;
const int kKind = 8;
const int kRotation = 9;
const int kResize = 10;
const int kNewSlide = 13;
const int kStyle = 14;
const int kTimeBefore = 18;
const int kDrawingTime = 19;
const int kTimeAfter = 20;
const int kFont = 27;
const int kFontSize = 28;
const int kText = 30;

// Parts of a clip's media entry: picture, video, sketch flag, duration and
// an optional quality flag.
const int kClipParts = 4;
const int kClipQualityPart = 4;

const int kKindClip = 3;

const QString kNone = "-";
const QString kSkipped = "#";
const QChar kPartSeparator(0x00A7);

QString orEmpty(const QString& value)
{
    return value == kNone ? QString() : value;
}

bool isPictureOrText(int kind)
{
    return kind == 1 || kind == 2;
}

// A size as the legacy file wrote it, cut to whole pixels. Text, and numbers
// too large for any canvas, count as 0.
qint64 wholePixels(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e15)
        return 0;
    return qint64(value);
}

// The canvas size as the reader takes it: a size the settings window does
// not offer opens at 640x480.
QSize canvasSize(const QStringList& lines)
{
    const QSize size(lines[kCanvasWidthLine].toInt(), lines[kCanvasHeightLine].toInt());
    return ProjectSettings::canvasSizeEntry(size) < 0 ? QSize(640, 480) : size;
}

// Holds what is written to it up to a number of bytes. A write that would
// pass them fails, and so does every write after it.
class CappedBuffer : public QIODevice
{
public:
    explicit CappedBuffer(qint64 cap)
        : cap(cap)
    {
        open(QIODevice::WriteOnly);
    }

    bool isFull() const { return full; }
    const QByteArray& data() const { return bytes; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (full || bytes.size() + size > cap) {
            full = true;
            return -1;
        }
        bytes.append(data, int(size));
        return size;
    }

private:
    const qint64 cap;
    bool full = false;
    QByteArray bytes;
};

} // namespace

// The file's lines one at a time, each as decoding the whole file as UTF-8
// and splitting it at every line feed would give it, then trimmed.
class LegacyProject::Lines
{
public:
    explicit Lines(const QByteArray& ini)
        : ini(ini)
    {
    }

    // After the last line: a file ending in a line feed ends with an empty line.
    bool atEnd() const { return position > ini.size(); }

    QString next()
    {
        if (atEnd())
            return QString();
        int end = ini.indexOf('\n', position);
        if (end < 0)
            end = ini.size();
        QString line = QString::fromUtf8(ini.constData() + position, end - position);
        // The decoder drops a byte order mark at the start of what it is
        // given; only the file's own first one goes.
        static const QByteArray kByteOrderMark("\xef\xbb\xbf");
        if (position > 0 && QByteArray::fromRawData(ini.constData() + position, end - position)
                                .startsWith(kByteOrderMark))
            line.prepend(QChar(0xfeff));
        position = end + 1;
        return line.trimmed();
    }

private:
    const QByteArray& ini;
    int position = 0;
};

QStringList LegacyProject::readLines(const QByteArray& ini)
{
    QStringList lines;
    for (Lines reader(ini); !reader.atEnd();)
        lines << reader.next();
    return lines;
}

bool LegacyProject::nextBlock(Lines& lines, QStringList& block)
{
    if (lines.atEnd())
        return false;
    block.clear();
    // Positions past the end of the file count and add nothing.
    for (int counted = 0; counted < kBlockLines && !lines.atEnd();) {
        const QString line = lines.next();
        if (line == kSkipped)
            continue;
        block << line;
        ++counted;
    }
    // Every entry ends with a line feed when the block is joined: one
    // empty entry follows the last.
    block << QString();
    return true;
}

QList<QStringList> LegacyProject::itemBlocks(const QByteArray& ini)
{
    QList<QStringList> blocks;
    Lines lines(ini);
    for (int i = 0; i < kFirstBlockLine; ++i)
        lines.next();
    QStringList block;
    while (nextBlock(lines, block)) {
        if (block.size() >= kUsableEntries)
            blocks << block;
    }
    return blocks;
}

bool LegacyProject::isConvertible(const QStringList& block)
{
    if (block.size() < kUsableEntries)
        return false;
    if (block[kKind].toInt() == kKindClip)
        return block[kMedia].split(kPartSeparator).size() >= kClipParts;
    return true;
}

int LegacyProject::drawingMode(const QString& code)
{
    // Legacy style codes: none, draw, draw by hand, drag, drag by hand, fade in.
    static const int modes[] = {5, 4, 0, 3, 1, 2};
    bool ok = false;
    const int value = code.toInt(&ok);
    if (!ok || value < 0 || value >= int(std::size(modes)))
        return -1;
    return modes[value];
}

QByteArray LegacyProject::convert(const QByteArray& ini, const LegacyCanvas& canvas,
                                  qint64 maxBytes, QString* failure)
{
    Lines lines(ini);
    QStringList header;
    while (header.size() < kFirstBlockLine && !lines.atEnd())
        header << lines.next();
    if (header.size() < kHeaderLines) {
        if (failure)
            *failure = QString("The legacy settings end before their header does: %1 lines")
                           .arg(header.size());
        return QByteArray();
    }
    CappedBuffer buffer(maxBytes);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartElement("root");
    writer.writeTextElement("version", "3.0.1");
    writeCanvasSettings(header, canvas, writer);

    const QSize size = canvasSize(header);
    bool slideOpen = false;
    int index = 0;
    QStringList block;
    while (!buffer.isFull() && nextBlock(lines, block)) {
        if (block.size() < kUsableEntries)
            continue;
        if (!isConvertible(block)) {
            qWarning() << "Legacy item block without its clip parts, skipped:" << block[kMedia];
            continue;
        }
        // Items before the first block that starts a slide still need one.
        if (block[kNewSlide].toInt() == 1 || !slideOpen) {
            if (slideOpen) {
                writer.writeEndElement(); // items
                writer.writeEndElement(); // slide
            }
            writer.writeStartElement("slide");
            writer.writeStartElement("items");
            slideOpen = true;
        }
        writeItem(block, index++, canvas.widget, size, writer);
    }
    writer.writeEndDocument();
    if (buffer.isFull()) {
        if (failure)
            *failure = QString("The legacy settings make a document larger than any project's: "
                               "more than %1 bytes")
                           .arg(maxBytes);
        return QByteArray();
    }
    return buffer.data();
}

void LegacyProject::writeCanvasSettings(const QStringList& header, const LegacyCanvas& canvas,
                                        QXmlStreamWriter& writer)
{
    writer.writeStartElement("canvassettings");
    writer.writeTextElement("backgroundimage", canvas.backgroundImage);
    writer.writeTextElement("drawhand", canvas.drawHand);
    writer.writeTextElement("draghand", canvas.dragHand);
    writer.writeTextElement("backgroundcolor", canvas.backgroundColor);
    writer.writeTextElement("canvasheight", header[kCanvasHeightLine]);
    writer.writeTextElement("canvaswidth", header[kCanvasWidthLine]);
    writer.writeTextElement("music", orEmpty(header[kMusicLine]));
    writer.writeTextElement("voiceover", orEmpty(header[kVoiceOverLine]));
    // The items are centred in the widget: this is where the converted canvas
    // lies in it, and the reader moves them from here to the canvas it shows.
    const QSize size = canvasSize(header);
    writer.writeTextElement("canvasorigin",
                            QString("%1,%2")
                                .arg((canvas.widget.width() - size.width()) / 2)
                                .arg((canvas.widget.height() - size.height()) / 2));
    writer.writeEndElement();
}

void LegacyProject::writeItem(const QStringList& block, int index, const QSize& widget,
                              const QSize& canvas, QXmlStreamWriter& writer)
{
    qDebug() << "Item type: " << block[kKind];
    writer.writeStartElement("item");
    const int kind = block[kKind].toInt();
    if (isPictureOrText(kind))
        writePictureOrText(block, writer);
    else if (kind == kKindClip)
        writeClip(block, writer);
    writePlaceAndTimes(block, index, widget, canvas, writer);
    writer.writeEndElement();
}

void LegacyProject::writePictureOrText(const QStringList& block, QXmlStreamWriter& writer)
{
    writer.writeAttribute("type", block[kFont] != kNone ? "0" : "1");
    writer.writeTextElement("svgpath", block[kMedia]);
    if (block[kText] == kNone)
        return;
    writer.writeTextElement("text", QString(block[kText]).replace(kPartSeparator, '\n'));
    writer.writeTextElement("font", block[kFont]);
    writer.writeTextElement("fontsize", block[kFontSize]);
    writer.writeTextElement("rtl", "0");
    writer.writeTextElement("bold", "0");
    writer.writeTextElement("italic", "0");
}

void LegacyProject::writeClip(const QStringList& block, QXmlStreamWriter& writer)
{
    const QStringList parts = block[kMedia].split(kPartSeparator);
    writer.writeAttribute("type", "2");
    writer.writeTextElement("svgpath", parts[0]);
    writer.writeTextElement("videofilename", parts[1]);
    writer.writeTextElement("videoduration", parts[3]);
    writer.writeTextElement("issketchvideo", QString::number(parts[2].toInt()));
    // The legacy flag is set for clips of normal quality.
    if (parts.size() > kClipQualityPart)
        writer.writeTextElement("ishighquality", parts[kClipQualityPart] == "1" ? "0" : "1");
}

void LegacyProject::writePlaceAndTimes(const QStringList& block, int index, const QSize& widget,
                                       const QSize& canvas, QXmlStreamWriter& writer)
{
    // The reader gives a clip the size of its first frame, which is the
    // canvas size, whatever size the block holds: centred with that size, it
    // stands where a clip imported in the program does.
    const bool clip = block[kKind].toInt() == kKindClip;
    const qint64 w = clip ? canvas.width() : wholePixels(block[kWidth]);
    const qint64 h = clip ? canvas.height() : wholePixels(block[kHeight]);
    const QString x = QString::number((widget.width() - w) / 2);
    const QString y = QString::number((widget.height() - h) / 2);
    writer.writeTextElement("itemindex", QString::number(index));
    writer.writeTextElement("width", block[kWidth]);
    writer.writeTextElement("height", block[kHeight]);
    writer.writeTextElement("x", x);
    writer.writeTextElement("y", y);
    writer.writeTextElement("rotation", block[kRotation]);
    writer.writeTextElement("timebefore", block[kTimeBefore]);
    const QString& drawing = block[kDrawingTime];
    if (drawing.contains(kPartSeparator)) {
        const QStringList times = drawing.split(kPartSeparator);
        writer.writeTextElement("drawingtime", times[0]);
        writer.writeTextElement("fadingtime", times[1]);
    } else {
        writer.writeTextElement("drawingtime", drawing);
        writer.writeTextElement("fadingtime", "500");
    }
    writer.writeTextElement("timeafter", block[kTimeAfter]);
    writer.writeTextElement("resize", block[kResize]);
    writer.writeTextElement("itemposx", x);
    writer.writeTextElement("itemposy", y);
    const int mode = drawingMode(block[kStyle]);
    if (mode >= 0)
        writer.writeTextElement("drawingmode", QString::number(mode));
    writer.writeTextElement("dragdirection", "0");
}
