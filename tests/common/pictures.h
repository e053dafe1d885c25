#ifndef TEST_PICTURES_H
#define TEST_PICTURES_H

#include "deflating.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <zlib.h>

// Small picture files written while a test runs.
namespace TestPictures {

// An SVG the stroke reader turns into strokes: a 200x100 picture holding
// one triangle.
inline bool writeSvg(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
               "<path d=\"M 10 90 L 100 10 L 190 90 Z\" fill=\"none\" stroke=\"#000\" "
               "stroke-width=\"4\"/></svg>\n");
    return true;
}

// An SVG that declares no size, holding one triangle whose corners reach
// 1.6e9 pixels: the picture loader measures it by its content. The triangle
// lies right of and above the picture's diagonal from top-left to
// bottom-right; outlined in black, as here, the file is 128 bytes.
inline QByteArray farReachingSvg(const QByteArray& paint = "stroke=\"black\" fill=\"none\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 L1600000000 1600000000 "
           "L1600000000 0 Z\" " + paint + "/></svg>";
}

// A 640 x 480 SVG of polylines of twelve short line segments each, as the
// edge tracer writes them, over paths of 12,000 segments (Qt's renderer cuts
// a single path's data at about 300 KB): 400,000 segments take some 2.2 MB.
inline QByteArray strokesSvg(int segments)
{
    const int perPath = 12000;
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\">";
    for (int done = 0; done < segments;) {
        svg += "<path fill=\"none\" stroke=\"#000\" d=\"";
        for (int k = 0; k < perPath && done < segments; k += 12, done += 12) {
            const int polyline = done / 12;
            svg += "M" + QByteArray::number(20 + polyline * 37 % 600) + " "
                   + QByteArray::number(20 + polyline * 53 % 440)
                   + QByteArray(" l2 1 l1 2").repeated(6);
        }
        svg += "\"/>";
    }
    return svg + "</svg>";
}

// A bitmap in the format its suffix names, of one colour.
inline bool writeBitmap(const QString& path, const QColor& colour = Qt::darkCyan,
                        const QSize& size = QSize(64, 48))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// A PNG chunk holding the data, its check sum true, that declares its data
// to be length bytes long (-1: as long as it is).
inline QByteArray pngChunk(const QByteArray& name, const QByteArray& data, qint64 length = -1)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(length < 0 ? data.size() : length), chunk.data());
    const QByteArray typed = name + data;
    QByteArray sum(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                               uInt(typed.size()))),
                 sum.data());
    return chunk + typed + sum;
}

// The PNG with a chunk put right after its header chunk, before the pixels,
// or else right before its end chunk.
inline QByteArray withPngChunk(const QByteArray& png, const QByteArray& chunk, bool beforePixels)
{
    // The signature and the 13 bytes of the header in their chunk; the end
    // chunk is 12 bytes.
    QByteArray file = png;
    return file.insert(beforePixels ? 8 + 25 : file.size() - 12, chunk);
}

// The PNG file of a picture of one colour, as bytes.
inline QByteArray pngBytes(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of one colour at any size, written without ever holding its pixels:
// a block of rows is deflated once, after a full flush, and its bytes stand
// for every block of the picture. 16000 x 16000 comes to about a megabyte.
inline bool writeLargePng(const QString& path, const QColor& colour, const QSize& size)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return false;
    QByteArray row(1 + 3 * w, '\0'); // filter byte 0, then RGB
    for (int x = 0; x < w; ++x) {
        row[1 + 3 * x] = char(colour.red());
        row[2 + 3 * x] = char(colour.green());
        row[3 + 3 * x] = char(colour.blue());
    }
    const int blockRows = qMin(h, 64);
    const QByteArray block = row.repeated(blockRows);
    const QByteArray rest = row.repeated(h % blockRows);

    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        return false;
    const auto deflated = [&z](const QByteArray& in, int flush) {
        return Deflating::deflated(z, in, flush);
    };
    // The stream's header, then one block as every later block reads.
    QByteArray data = deflated(block, Z_FULL_FLUSH);
    const QByteArray repeated = deflated(block, Z_FULL_FLUSH);
    data += repeated.repeated(h / blockRows - 1);
    data += deflated(rest, Z_FULL_FLUSH);
    data += deflated(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    // The check sum closes the stream: of all the rows, not of those deflated.
    const auto bytes = [](const QByteArray& data) {
        return reinterpret_cast<const Bytef*>(data.constData());
    };
    const uLong blockSum = adler32(adler32(0, nullptr, 0), bytes(block), uInt(block.size()));
    uLong sum = adler32(0, nullptr, 0);
    for (int i = 0; i < h / blockRows; ++i)
        sum = adler32_combine(sum, blockSum, z_off_t(block.size()));
    sum = adler32(sum, bytes(rest), uInt(rest.size()));
    qToBigEndian(quint32(sum), data.data() + data.size() - 4);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto chunk = [&file](const char* type, const QByteArray& body) {
        file.write(pngChunk(type, body));
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(w), header.data());
    qToBigEndian(quint32(h), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    chunk("IHDR", header);
    chunk("IDAT", data);
    chunk("IEND", QByteArray());
    return file.error() == QFile::NoError;
}

// A grey PNG of side x side pixels, one grey above the middle and another
// below, written row by row: its few hundred kilobytes declare a picture
// of gigabytes. With palette, the same picture as indices into a palette
// of the 256 greys.
inline bool writeHugePng(const QString& path, quint32 side, quint8 top, quint8 bottom,
                         bool palette = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto chunk = [&file](const QByteArray& type, const QByteArray& data) {
        file.write(pngChunk(type, data));
    };
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    header[8] = 8;                  // bits per sample
    header[9] = palette ? 3 : 0;    // palette or grey

    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        return false;
    QByteArray compressed;
    QByteArray out(1 << 16, Qt::Uninitialized);
    const auto pump = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            compressed.append(out.constData(), out.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    };
    // Each row: filter type 0, then one byte a pixel.
    const QByteArray upper = QByteArray(1, '\0') + QByteArray(int(side), char(top));
    const QByteArray lower = QByteArray(1, '\0') + QByteArray(int(side), char(bottom));
    for (quint32 y = 0; y < side; ++y)
        pump(y < side / 2 ? upper : lower, Z_NO_FLUSH);
    pump(QByteArray(), Z_FINISH);
    deflateEnd(&z);

    file.write("\x89PNG\r\n\x1a\n", 8);
    chunk("IHDR", header);
    if (palette) {
        QByteArray greys;
        for (int i = 0; i < 256; ++i)
            greys += QByteArray(3, char(i));
        chunk("PLTE", greys);
    }
    chunk("IDAT", compressed);
    chunk("IEND", QByteArray());
    return file.error() == QFile::NoError;
}

// 75 bytes that Qt's reader takes for a picture of 20000 x 20000 pixels,
// which it decodes whole whatever size it is asked for.
inline QByteArray hugeXbm()
{
    return "#define a_width 20000\n#define a_height 20000\nstatic char a_bits[] = {0x00};";
}

// A BMP file of 58 bytes whose header declares 20000 x 20000 pixels: Qt's
// reader decodes it whole or not at all.
inline QByteArray hugeBmp()
{
    QByteArray bmp(58, '\0');
    const auto put = [&bmp](int at, quint32 value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            bmp[at + k] = char((value >> (8 * k)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 58, 4);     // file size
    put(10, 54, 4);    // where the pixels start
    put(14, 40, 4);    // header size
    put(18, 20000, 4); // width
    put(22, 20000, 4); // height
    put(26, 1, 2);     // planes
    put(28, 24, 2);    // bits per pixel
    return bmp;
}

// count SVG files named prefix + number + suffix.
inline bool writeSvgs(const QString& folder, int count, const QString& prefix = "p",
                      const QString& suffix = ".svg")
{
    for (int i = 0; i < count; ++i) {
        if (!writeSvg(folder + "/" + prefix + QString::number(i) + suffix))
            return false;
    }
    return true;
}

} // namespace TestPictures

#endif // TEST_PICTURES_H
