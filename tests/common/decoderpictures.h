#ifndef TEST_DECODERPICTURES_H
#define TEST_DECODERPICTURES_H

#include <QByteArray>
#include <QDataStream>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QtEndian>

// Picture files whose headers make Qt's decoders take more than the size
// Qt's reader reports, written byte by byte: the decoders' own writers
// would have to hold the pixels of gigabytes.
namespace DecoderPictures {

namespace detail {

inline QByteArray segment(int marker, const QByteArray& body)
{
    QByteArray s(4, '\0');
    s[0] = char(0xff);
    s[1] = char(marker);
    qToBigEndian(quint16(body.size() + 2), s.data() + 2);
    return s + body;
}

inline QByteArray bigEndian16(int value)
{
    QByteArray b(2, '\0');
    qToBigEndian(quint16(value), b.data());
    return b;
}

// A Huffman table of one class and number whose symbols all have codes of
// the same length: symbol k gets code k.
inline QByteArray huffmanTable(int classAndNumber, int codeLength, const QByteArray& symbols)
{
    QByteArray counts(16, '\0');
    counts[codeLength - 1] = char(symbols.size());
    return segment(0xc4, QByteArray(1, char(classAndNumber)) + counts + symbols);
}

// count zero bits, then ones to the byte's end.
inline QByteArray zeroBits(qint64 count)
{
    QByteArray bytes(int(count / 8), '\0');
    if (count % 8)
        bytes += char(0xff >> (count % 8));
    return bytes;
}

// Bits, most significant first, with a zero byte stuffed after each 0xff.
class BitWriter
{
public:
    void put(int value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            pending = pending << 1 | ((value >> i) & 1);
            if (++filled == 8)
                flushByte();
        }
    }
    QByteArray finish()
    {
        while (filled)
            put(1, 1);
        return bytes;
    }

private:
    void flushByte()
    {
        bytes += char(pending);
        if (pending == 0xff)
            bytes += '\0';
        pending = 0;
        filled = 0;
    }
    QByteArray bytes;
    int pending = 0;
    int filled = 0;
};

} // namespace detail

// How a JPEG's blocks come: all channels in one scan, one scan a channel,
// or progressively (the DC coefficients of each channel, then their AC).
enum class JpegScans { Interleaved, OneAChannel, Progressive };

struct JpegChannel
{
    int h = 1;
    int v = 1;
};

// A JPEG of one grey (128 in every channel: every coefficient 0) at any
// size: each block costs a bit or two, so 20000 x 20000 pixels of grey are
// under a megabyte. frameMarker may name another coding (0xc1, 0xc9, 0xca)
// for a file that is only looked at.
inline QByteArray greyJpeg(const QSize& size, JpegScans scans,
                           const QVector<JpegChannel>& channels = {JpegChannel()},
                           int frameMarker = -1)
{
    using namespace detail;
    const bool progressive = scans == JpegScans::Progressive;
    if (frameMarker < 0)
        frameMarker = progressive ? 0xc2 : 0xc0;
    int maxH = 1;
    int maxV = 1;
    for (const JpegChannel& c : channels) {
        maxH = qMax(maxH, c.h);
        maxV = qMax(maxV, c.v);
    }
    QByteArray file("\xff\xd8", 2);
    file += segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame = QByteArray(1, 8) + bigEndian16(size.height()) + bigEndian16(size.width())
                       + char(channels.size());
    for (int i = 0; i < channels.size(); ++i)
        frame += QByteArray(1, char(i + 1)) + char(channels[i].h << 4 | channels[i].v) + '\0';
    file += segment(frameMarker, frame);
    // DC table 0: a difference of 0 is the code 0. AC table 0: the end of
    // the block is 0. AC table 1 (progressive): runs of 2^r to 2^(r+1) - 1
    // ended blocks, r from 0 to 14, are the four-bit codes r.
    file += huffmanTable(0x00, 1, QByteArray(1, '\0'));
    if (progressive) {
        QByteArray runs;
        for (int r = 0; r < 15; ++r)
            runs += char(r << 4);
        file += huffmanTable(0x11, 4, runs);
    } else {
        file += huffmanTable(0x10, 1, QByteArray(1, '\0'));
    }
    // Blocks of a channel scanned alone: its own width and height in blocks.
    const auto blocksOf = [&](const JpegChannel& c) {
        const qint64 across = (qint64(size.width()) * c.h + 8 * maxH - 1) / (8 * maxH);
        const qint64 down = (qint64(size.height()) * c.v + 8 * maxV - 1) / (8 * maxV);
        return across * down;
    };
    const auto scanHeader = [](const QByteArray& ids, int tables, int start, int end) {
        QByteArray body(1, char(ids.size()));
        for (char id : ids)
            body += QByteArray(1, id) + char(tables);
        return segment(0xda, body + char(start) + char(end) + '\0');
    };
    if (scans == JpegScans::Interleaved) {
        QByteArray ids;
        qint64 blocksPerUnit = 0;
        for (int i = 0; i < channels.size(); ++i) {
            ids += char(i + 1);
            blocksPerUnit += channels[i].h * channels[i].v;
        }
        const qint64 units = ((size.width() + 8 * maxH - 1) / (8 * maxH))
                             * qint64((size.height() + 8 * maxV - 1) / (8 * maxV));
        file += scanHeader(ids, 0x00, 0, 63) + zeroBits(units * blocksPerUnit * 2);
    } else {
        for (int i = 0; i < channels.size(); ++i) {
            const qint64 blocks = blocksOf(channels[i]);
            const QByteArray id(1, char(i + 1));
            if (!progressive) {
                file += scanHeader(id, 0x00, 0, 63) + zeroBits(blocks * 2);
                continue;
            }
            file += scanHeader(id, 0x00, 0, 0) + zeroBits(blocks);
            BitWriter runs;
            for (qint64 left = blocks; left > 0;) {
                const int run = int(qMin<qint64>(left, 32767));
                int r = 0;
                while ((2 << r) <= run)
                    ++r;
                runs.put(r, 4);
                runs.put(run - (1 << r), r);
                left -= run;
            }
            file += scanHeader(id, 0x01, 1, 63) + runs.finish();
        }
    }
    return file + QByteArray("\xff\xd9", 2);
}

// A GIF whose logical screen has the given size, holding one frame at the
// given place, of one pixel drawn and the rest left; with restore, the
// frame is to be restored to what was under it when it ends.
inline QByteArray gif(const QSize& screen, const QRect& frame, bool restore = false)
{
    const auto word = [](int value) {
        QByteArray b(2, '\0');
        qToLittleEndian(quint16(value), b.data());
        return b;
    };
    QByteArray file("GIF89a");
    // A global table of two colours: black and white.
    file += word(screen.width()) + word(screen.height()) + QByteArray("\x80\0\0", 3);
    file += QByteArray("\0\0\0\xff\xff\xff", 6);
    if (restore)
        file += QByteArray("\x21\xf9\x04\x0c\0\0\0\0", 8);
    file += ',' + word(frame.x()) + word(frame.y()) + word(frame.width()) + word(frame.height())
            + '\0';
    // Two-bit codes: clear, colour 0, end.
    return file + QByteArray("\x02\x02\x44\x01\0;", 6);
}

// An icon (or with cursor, a cursor) file of entries each holding a PNG
// file; its directory says 16 x 16 for each.
inline QByteArray iconOfPngs(const QVector<QByteArray>& pngs, bool cursor = false)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(cursor ? 2 : 1) << quint16(pngs.size());
    quint32 offset = quint32(6 + 16 * pngs.size());
    for (const QByteArray& png : pngs) {
        // Width, height, colours, reserved, planes, bits a pixel.
        out << quint8(16) << quint8(16) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(png.size()) << offset;
        offset += quint32(png.size());
    }
    for (const QByteArray& png : pngs)
        out.writeRawData(png.constData(), png.size());
    return file;
}

// The first directory entry of an icon or cursor file declaring its
// picture to be this many bytes long, whatever it holds.
inline QByteArray withEntryBytes(QByteArray icon, quint32 bytes)
{
    qToLittleEndian(bytes, icon.data() + 6 + 8);
    return icon;
}

// A BMP of 24-bit pixels whose header declares width x height, stored top
// down when height is negative, holding the pixels of its first row only.
inline QByteArray bmp(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    // File size, reserved, where the pixels start; then the info header:
    // its size, the width, the height, planes, bits a pixel, and six
    // fields of zero (no compression, sizes and colours left to the reader).
    out << quint32(54 + row) << quint32(0) << quint32(54) << quint32(40) << qint32(width)
        << qint32(height) << quint16(1) << quint16(24);
    for (int i = 0; i < 6; ++i)
        out << quint32(0);
    return file + QByteArray(row, char(0x80));
}

} // namespace DecoderPictures

#endif // TEST_DECODERPICTURES_H
