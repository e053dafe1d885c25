#ifndef PICTURELAYOUT_H
#define PICTURELAYOUT_H

#include <QByteArray>
#include <QRect>
#include <QSize>

class QIODevice;
class QImageReader;

// What Qt's decoder of a picture file makes of it, and the memory it takes
// to do so, told from the file's headers without decoding it. The size
// Qt's reader reports can lie about both: a GIF is decoded onto its whole
// logical screen, whatever the size of its first frame; a JPEG of several
// scans (progressive, or one scan a channel) is held whole as coefficients,
// whatever size it is read at; an icon whose entry holds a PNG is that PNG
// read whole at its own size; a BMP stored top down reports a negative
// height. A file of a few bytes may so cost a gigabyte. A length a header
// declares is reserved before it is read: an icon's PNG entry, a PNG's
// chunk, declaring more than the file holds cost what they declare.
class PictureLayout
{
public:
    // The layout of the picture the reader reads, from the file or buffer it
    // reads; its format is the one the reader takes the content for.
    static PictureLayout of(QImageReader& reader);
    // The layout of the content of the device, from its start, in a format
    // as Qt's reader names it; declared is the size the reader reports.
    static PictureLayout of(QIODevice& device, const QByteArray& format, const QSize& declared);

    // False when the headers do not say what the decoder would make: the
    // decoder would refuse the file, the headers are cut short, or a length
    // they declare passes the end of the file.
    bool isValid() const { return size.isValid() && !size.isEmpty(); }

    // The memory the decoder takes to read the picture at the size asked
    // (QImageReader::setScaledSize; invalid for its own size), or the part
    // asked of it at its own size (setClipRect): what it holds whatever it
    // makes, the picture it decodes into, and the copy Qt's reader makes
    // of it at the size or of the part asked.
    qint64 bytesToRead(const QSize& scaled = QSize(), const QRect& part = QRect()) const;

    // The picture the reader returns at its own size.
    QSize size;

private:
    enum class Scaling {
        // Decoded at its own size, then scaled by Qt's reader.
        AfterDecoding,
        // Drawn at the size asked.
        Drawn,
        // libjpeg's DCT scaling: in eighths, never below one eighth.
        Eighths,
    };

    static PictureLayout ofJpeg(QIODevice& device);
    static PictureLayout ofGif(QIODevice& device);
    // The PNG from where the device stands, its bytes ending at end.
    static PictureLayout ofPng(QIODevice& device, qint64 end);
    // Does every chunk from the position from up to the end chunk lie
    // before end?
    static bool chunksWithin(QIODevice& device, qint64 from, qint64 end);
    static PictureLayout ofIcon(QIODevice& device);
    static PictureLayout ofBmp(QIODevice& device);
    static PictureLayout generic(const QByteArray& format, const QSize& declared);
    // Is a picture of the format judged by headers read here?
    static bool isLookedAt(const QByteArray& format);
    // The picture the decoder decodes into for such a reading.
    QSize decodedSize(const QSize& scaled, const QRect& part) const;

    Scaling scaling = Scaling::AfterDecoding;
    // The decoder cuts a part out while it decodes, rather than after.
    bool cuts = false;
    // Bytes a pixel of the picture the decoder decodes into.
    int bytesPerPixel = 4;
    // Memory held while decoding whatever size is asked: a JPEG's
    // coefficients, a GIF frame kept to be restored.
    qint64 held = 0;
};

#endif // PICTURELAYOUT_H
