#ifndef LEGACYPROJECT_H
#define LEGACYPROJECT_H

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QXmlStreamWriter;

// What a legacy project does not carry and the freshly reset project gives:
// its background, hands and colour, and the size of the canvas widget that
// the items are centred in.
struct LegacyCanvas
{
    QString backgroundImage;
    QString drawHand;
    QString dragHand;
    QString backgroundColor;
    QSize widget;
};

// The "setting.ini" of a project of the previous major version, read into
// lines and item blocks and written as a settings document that the project
// reader takes like any other. The file is read a line at a time, and the
// document is written into a buffer that never passes the size asked: a file
// of millions of short lines is never held as a list of them, nor as a
// document of hundreds of megabytes.
class LegacyProject
{
public:
    // The header holds the canvas size, music and voice-over on lines 19 to
    // 22; a file without them is no legacy project.
    static const int kHeaderLines = 23;
    // Lines of one item block, "#" lines not counted.
    static const int kBlockLines = 34;
    // Entries a block needs to be converted: B0 to B30 and the empty one after.
    static const int kUsableEntries = 31;

    // The file's lines: UTF-8 split at every line feed, each trimmed, so
    // that CRLF line ends read the same.
    static QStringList readLines(const QByteArray& ini);
    // The item blocks from line 24 on, each as its entries B0, B1, ... and a
    // last empty one; a block cut short by the end of the file is left out.
    static QList<QStringList> itemBlocks(const QByteArray& ini);
    // Can this block be written without reading a field it lacks?
    static bool isConvertible(const QStringList& block);
    // The drawing mode of a legacy style code, -1 when it has none.
    static int drawingMode(const QString& code);
    // The whole settings document, indented, without a declaration. Empty,
    // with the reason, when the lines are too few to hold the header, or
    // when the document would be larger than maxBytes: no more than
    // maxBytes of it are ever held.
    static QByteArray convert(const QByteArray& ini, const LegacyCanvas& canvas, qint64 maxBytes,
                              QString* failure = nullptr);

private:
    class Lines;
    // The next block of the lines, as itemBlocks gives it, whether it is
    // cut short or not; false once the lines are at their end.
    static bool nextBlock(Lines& lines, QStringList& block);
    static void writeCanvasSettings(const QStringList& header, const LegacyCanvas& canvas,
                                    QXmlStreamWriter& writer);
    static void writeItem(const QStringList& block, int index, const QSize& widget,
                          const QSize& canvas, QXmlStreamWriter& writer);
    static void writePictureOrText(const QStringList& block, QXmlStreamWriter& writer);
    static void writeClip(const QStringList& block, QXmlStreamWriter& writer);
    static void writePlaceAndTimes(const QStringList& block, int index, const QSize& widget,
                                   const QSize& canvas, QXmlStreamWriter& writer);
};

#endif // LEGACYPROJECT_H
