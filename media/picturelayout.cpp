#include "picturelayout.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The next byte of the headers, or -1 at their end.
int byte(QIODevice& device)
{
    char c = 0;
    return device.getChar(&c) ? int(uchar(c)) : -1;
}

// Two bytes, most significant first (JPEG, PNG) or last (GIF, BMP, icons);
// -1 at the end.
int bigEndian16(QIODevice& device)
{
    const int high = byte(device);
    const int low = byte(device);
    return high < 0 || low < 0 ? -1 : high << 8 | low;
}

int littleEndian16(QIODevice& device)
{
    const int low = byte(device);
    const int high = byte(device);
    return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// Four bytes; -1 at the end, so only for values a header keeps below 2^31
// or reads as signed.
qint64 bigEndian32(QIODevice& device)
{
    const int high = bigEndian16(device);
    const int low = bigEndian16(device);
    return high < 0 || low < 0 ? -1 : qint64(high) << 16 | low;
}

qint64 littleEndian32(QIODevice& device)
{
    const int low = littleEndian16(device);
    const int high = littleEndian16(device);
    return high < 0 || low < 0 ? -1 : qint64(high) << 16 | low;
}

bool skip(QIODevice& device, qint64 count)
{
    return count >= 0 && device.seek(device.pos() + count) && !device.atEnd();
}

qint64 area(const QSize& size)
{
    return size.isEmpty() ? 0 : qint64(size.width()) * size.height();
}

int divideUp(qint64 a, qint64 b)
{
    return int((a + b - 1) / b);
}

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// libjpeg refuses larger pictures, and more channels.
constexpr int kMaxJpegSide = 65500;
constexpr int kMaxJpegChannels = 10;

} // namespace

PictureLayout PictureLayout::of(QImageReader& reader)
{
    const QByteArray format = reader.format();
    // Qt's reader is not asked the size of a picture whose headers are read
    // here: to tell it, it reads them as its decoder does, a chunk declaring
    // gigabytes among them.
    const QSize declared = isLookedAt(format) ? QSize() : reader.size();
    if (!reader.fileName().isEmpty()) {
        QFile file(reader.fileName());
        return file.open(QIODevice::ReadOnly) ? of(file, format, declared) : PictureLayout();
    }
    if (const auto* buffer = qobject_cast<const QBuffer*>(reader.device())) {
        // A view of its own, leaving the reader's where it is.
        QBuffer view;
        view.setData(buffer->data());
        view.open(QIODevice::ReadOnly);
        return of(view, format, declared);
    }
    return generic(QByteArray(), declared);
}

bool PictureLayout::isLookedAt(const QByteArray& format)
{
    static const QList<QByteArray> formats{"jpeg", "jpg", "gif", "png", "ico", "cur", "bmp"};
    return formats.contains(format);
}

PictureLayout PictureLayout::of(QIODevice& device, const QByteArray& format,
                                const QSize& declared)
{
    if (format == "jpeg" || format == "jpg")
        return ofJpeg(device);
    if (format == "gif")
        return ofGif(device);
    if (format == "png")
        return ofPng(device, device.size());
    if (format == "ico" || format == "cur")
        return ofIcon(device);
    if (format == "bmp")
        return ofBmp(device);
    return generic(format, declared);
}

PictureLayout PictureLayout::generic(const QByteArray& format, const QSize& declared)
{
    // What the others declare is what they decode, four bytes a pixel at
    // most; SVG is drawn at the size asked, or only the part asked.
    PictureLayout layout;
    layout.size = declared;
    if (format.startsWith("svg")) {
        layout.scaling = Scaling::Drawn;
        layout.cuts = true;
    }
    return layout;
}

PictureLayout PictureLayout::ofJpeg(QIODevice& device)
{
    // libjpeg reads the markers up to the first scan before it decodes
    // anything; what it allocates follows from the frame and that scan.
    if (byte(device) != 0xff || byte(device) != 0xd8)
        return PictureLayout();
    struct Component
    {
        int h = 1;
        int v = 1;
    };
    QVector<Component> components;
    QSize size;
    bool progressive = false;
    for (;;) {
        // Anything before a marker's 0xff is passed over, as are fill bytes.
        int marker = byte(device);
        while (marker >= 0 && marker != 0xff)
            marker = byte(device);
        while (marker == 0xff)
            marker = byte(device);
        if (marker < 0 || marker == 0xd8 || marker == 0xd9)
            return PictureLayout();
        // 0xff 0x00 is no marker; restart markers and TEM stand alone.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        const int length = bigEndian16(device);
        if (length < 2)
            return PictureLayout();
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
                           && marker != 0xcc;
        if (frame) {
            // Baseline, extended and progressive, Huffman or arithmetic
            // coded; the others, lossless and hierarchical, libjpeg refuses,
            // as it does a second frame and samples of more than 8 bits.
            const bool known = marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9
                               || marker == 0xca;
            if (!known || !components.isEmpty() || byte(device) != 8)
                return PictureLayout();
            progressive = marker == 0xc2 || marker == 0xca;
            const int height = bigEndian16(device);
            const int width = bigEndian16(device);
            const int count = byte(device);
            if (height <= 0 || width <= 0 || height > kMaxJpegSide || width > kMaxJpegSide
                || count <= 0 || count > kMaxJpegChannels || length != 8 + 3 * count)
                return PictureLayout();
            size = QSize(width, height);
            for (int i = 0; i < count; ++i) {
                byte(device);
                const int sampling = byte(device);
                if (byte(device) < 0)
                    return PictureLayout();
                Component component{sampling >> 4, sampling & 15};
                if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
                    return PictureLayout();
                components << component;
            }
            continue;
        }
        if (marker != 0xda) {
            if (!skip(device, length - 2))
                return PictureLayout();
            continue;
        }
        const int inScan = byte(device);
        if (components.isEmpty() || inScan <= 0 || inScan > 4)
            return PictureLayout();
        PictureLayout layout;
        layout.size = size;
        layout.scaling = Scaling::Eighths;
        layout.cuts = true;
        layout.bytesPerPixel = components.size() == 1 ? 1 : 4;
        // A file of several scans is gathered whole before the first row
        // comes out: every channel's coefficients, two bytes each, eight by
        // eight to a block, in blocks rounded up to whole units of the
        // channel's sampling.
        if (progressive || inScan < components.size()) {
            int maxH = 1;
            int maxV = 1;
            for (const Component& c : qAsConst(components)) {
                maxH = std::max(maxH, c.h);
                maxV = std::max(maxV, c.v);
            }
            for (const Component& c : qAsConst(components)) {
                const int across = divideUp(qint64(size.width()) * c.h, 8 * maxH);
                const int down = divideUp(qint64(size.height()) * c.v, 8 * maxV);
                layout.held += qint64(divideUp(across, c.h) * c.h) * (divideUp(down, c.v) * c.v)
                               * 64 * 2;
            }
        }
        return layout;
    }
}

PictureLayout PictureLayout::ofGif(QIODevice& device)
{
    const QByteArray header = device.read(13);
    if (header.size() != 13 || !header.startsWith("GIF"))
        return PictureLayout();
    const auto word = [&header](int at) { return uchar(header[at]) | uchar(header[at + 1]) << 8; };
    const QSize screen(word(6), word(8));
    const int flags = uchar(header[10]);
    if ((flags & 0x80) && !skip(device, 3 << ((flags & 7) + 1)))
        return PictureLayout();
    // The first frame, and whether the frame before it is kept to be
    // restored: until then come extensions of blocks of up to 255 bytes.
    bool restore = false;
    for (;;) {
        const int introducer = byte(device);
        if (introducer == 0x2c)
            break;
        if (introducer != 0x21)
            return PictureLayout();
        const int label = byte(device);
        int block = byte(device);
        if (label == 0xf9 && block >= 1) {
            restore = ((byte(device) >> 2) & 7) == 3;
            --block;
        }
        while (block > 0) {
            if (!skip(device, block))
                return PictureLayout();
            block = byte(device);
        }
        if (block < 0)
            return PictureLayout();
    }
    const int left = littleEndian16(device);
    const int top = littleEndian16(device);
    const int width = littleEndian16(device);
    const int height = littleEndian16(device);
    if (left < 0 || top < 0 || width < 0 || height < 0)
        return PictureLayout();
    // Qt's decoder paints every frame onto one picture of the logical
    // screen, which a screen of no width or height takes from the first
    // frame, and fits each frame into it.
    PictureLayout layout;
    layout.size = QSize(screen.width() > 0 ? screen.width() : left + width,
                        screen.height() > 0 ? screen.height() : top + height);
    if (restore)
        layout.held = area(QSize(width, height).boundedTo(layout.size)) * 4;
    return layout;
}

PictureLayout PictureLayout::ofPng(QIODevice& device, qint64 end)
{
    // The signature, then the header chunk: its length, its name, the
    // width, the height, the bits a sample.
    const qint64 start = device.pos();
    const qint64 headerLength = device.read(8) == QByteArray(kPngSignature, 8) ? bigEndian32(device)
                                                                                 : -1;
    if (headerLength < 13 || device.read(4) != "IHDR")
        return PictureLayout();
    const qint64 width = bigEndian32(device);
    const qint64 height = bigEndian32(device);
    const int depth = byte(device);
    if (width <= 0 || height <= 0 || depth < 0)
        return PictureLayout();
    const qint64 afterHeader = start + 8 + 8 + headerLength + 4;
    if (afterHeader - 4 > end || !chunksWithin(device, afterHeader, end))
        return PictureLayout();
    PictureLayout layout;
    layout.size = QSize(int(width), int(height));
    // Sixteen bits a sample come out as 64-bit pixels.
    layout.bytesPerPixel = depth == 16 ? 8 : 4;
    return layout;
}

bool PictureLayout::chunksWithin(QIODevice& device, qint64 from, qint64 end)
{
    // libpng reads a chunk into memory of the length it declares before it
    // finds the file shorter: a text chunk of a few bytes declaring two
    // gigabytes takes them. The chunks are walked up to the end chunk; one
    // whose data would pass the end of its file is refused. A file cut
    // short inside its pixels, which Qt does not read either, is refused so
    // too; one whose last check sum is missing, which it reads, is not.
    if (!device.seek(from))
        return false;
    for (qint64 at = from; at + 8 <= end;) {
        const qint64 length = bigEndian32(device);
        const QByteArray name = device.read(4);
        if (length < 0 || name.size() != 4 || at + 8 + length > end)
            return false;
        if (name == "IEND")
            break;
        // Passed over as read, not sought: a file may hold millions of
        // small chunks. A last check sum cut short ends the walk.
        if (device.skip(length + 4) != length + 4)
            break;
        at += 8 + length + 4;
    }
    return true;
}

PictureLayout PictureLayout::ofIcon(QIODevice& device)
{
    // Qt reads an icon file's first entry: the bitmap of the size its entry
    // gives, or a PNG whole at the size of its own header.
    const int reserved = littleEndian16(device);
    const int type = littleEndian16(device);
    const int count = littleEndian16(device);
    if (reserved != 0 || (type != 1 && type != 2) || count < 1)
        return PictureLayout();
    const QByteArray entry = device.read(16);
    if (entry.size() != 16)
        return PictureLayout();
    const auto field32 = [&entry](int at) {
        return qint64(uchar(entry[at])) | uchar(entry[at + 1]) << 8 | uchar(entry[at + 2]) << 16
               | qint64(uchar(entry[at + 3])) << 24;
    };
    const qint64 bytes = field32(8);
    const qint64 offset = field32(12);
    if (device.seek(offset) && device.peek(8) == QByteArray(kPngSignature, 8)) {
        // Its PNG is read into memory of the size the entry declares, up to
        // two gigabytes, whatever the file holds.
        const qint64 end = offset + bytes;
        return end <= device.size() ? ofPng(device, end) : PictureLayout();
    }
    PictureLayout layout;
    // A side of 0 in the directory stands for 256.
    const auto side = [](char c) { return uchar(c) ? int(uchar(c)) : 256; };
    layout.size = QSize(side(entry[0]), side(entry[1]));
    return layout;
}

PictureLayout PictureLayout::ofBmp(QIODevice& device)
{
    if (device.read(2) != "BM" || !skip(device, 12))
        return PictureLayout();
    const qint64 headerSize = littleEndian32(device);
    PictureLayout layout;
    if (headerSize == 12) {
        layout.size = QSize(littleEndian16(device), littleEndian16(device));
        return layout;
    }
    const qint64 width = littleEndian32(device);
    const qint64 height = littleEndian32(device);
    if (width < 0 || height < 0)
        return PictureLayout();
    // Signed: a picture stored top down gives its height as negative.
    const auto signedValue = [](qint64 v) { return v >= 0x80000000LL ? v - 0x100000000LL : v; };
    const qint64 w = signedValue(width);
    const qint64 h = std::abs(signedValue(height));
    const qint64 most = std::numeric_limits<int>::max();
    if (w <= 0 || h <= 0 || w > most || h > most)
        return PictureLayout();
    layout.size = QSize(int(w), int(h));
    return layout;
}

QSize PictureLayout::decodedSize(const QSize& scaled, const QRect& part) const
{
    if (!part.isEmpty())
        return cuts ? part.size() : size;
    if (scaled.isEmpty())
        return size;
    switch (scaling) {
    case Scaling::Drawn:
        return scaled;
    case Scaling::Eighths: {
        // Qt asks libjpeg for the fewest eighths that still give at least
        // the size asked.
        const double f = std::min(double(size.width()) / scaled.width(),
                                  double(size.height()) / scaled.height());
        const int eighths = std::max(1, std::min(8, int(std::ceil(8 / f))));
        return QSize(divideUp(qint64(size.width()) * eighths, 8),
                     divideUp(qint64(size.height()) * eighths, 8));
    }
    case Scaling::AfterDecoding:
        break;
    }
    return size;
}

qint64 PictureLayout::bytesToRead(const QSize& scaled, const QRect& part) const
{
    const QSize decoded = decodedSize(scaled, part);
    const QSize made = !part.isEmpty() ? part.size() : !scaled.isEmpty() ? scaled : size;
    // In floating point: a header may declare two billion pixels a side, whose
    // bytes no 64-bit integer holds. Such a reading takes more than any.
    double bytes = double(held) + double(area(decoded)) * bytesPerPixel;
    if (made != decoded)
        bytes += double(area(made)) * 4;
    const double most = double(std::numeric_limits<qint64>::max());
    return bytes >= most ? std::numeric_limits<qint64>::max() : qint64(bytes);
}
