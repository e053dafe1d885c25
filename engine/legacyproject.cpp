#include "legacyproject.h"

#include "projectsettings.h"

#include <QDebug>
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

} // namespace

QStringList LegacyProject::readLines(const QByteArray& ini)
{
    QStringList lines = QString::fromUtf8(ini).split('\n');
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

QList<QStringList> LegacyProject::itemBlocks(const QStringList& lines)
{
    QList<QStringList> blocks;
    if (lines.size() <= kFirstBlockLine)
        return blocks;
    int position = kFirstBlockLine;
    while (position < lines.size()) {
        QStringList block;
        for (int counted = 0; counted < kBlockLines; ++position) {
            if (position < lines.size()) {
                if (lines[position] == kSkipped)
                    continue;
                block << lines[position];
            }
            ++counted;
        }
        // Every entry ends with a line feed when the block is joined: one
        // empty entry follows the last.
        block << QString();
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

bool LegacyProject::write(const QStringList& lines, const LegacyCanvas& canvas,
                          QXmlStreamWriter& writer)
{
    if (lines.size() < kHeaderLines)
        return false;
    writer.writeStartElement("root");
    writer.writeTextElement("version", "3.0.1");
    writeCanvasSettings(lines, canvas, writer);

    const QSize size = canvasSize(lines);
    bool slideOpen = false;
    int index = 0;
    for (const QStringList& block : itemBlocks(lines)) {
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
    return true;
}

void LegacyProject::writeCanvasSettings(const QStringList& lines, const LegacyCanvas& canvas,
                                        QXmlStreamWriter& writer)
{
    writer.writeStartElement("canvassettings");
    writer.writeTextElement("backgroundimage", canvas.backgroundImage);
    writer.writeTextElement("drawhand", canvas.drawHand);
    writer.writeTextElement("draghand", canvas.dragHand);
    writer.writeTextElement("backgroundcolor", canvas.backgroundColor);
    writer.writeTextElement("canvasheight", lines[kCanvasHeightLine]);
    writer.writeTextElement("canvaswidth", lines[kCanvasWidthLine]);
    writer.writeTextElement("music", orEmpty(lines[kMusicLine]));
    writer.writeTextElement("voiceover", orEmpty(lines[kVoiceOverLine]));
    // The items are centred in the widget: this is where the converted canvas
    // lies in it, and the reader moves them from here to the canvas it shows.
    const QSize size = canvasSize(lines);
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
