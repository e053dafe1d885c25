#ifndef TEST_PNGFILES_H
#define TEST_PNGFILES_H

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <csetjmp>
#include <png.h>

// PNG files of every kind the format allows, written with libpng while a
// test runs: each colour type at each of its bit depths, interlaced or not,
// with or without a transparent colour (palette alphas for a palette).
namespace PngFiles {

struct Kind
{
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;
    // Palette entries written, 0 for as many as the bit depth holds; the
    // pixels use every index, so a short palette leaves some outside it.
    int paletteSize = 0;
};

// Every colour type at every bit depth it takes.
inline QVector<Kind> everyDepth()
{
    QVector<Kind> kinds;
    const auto add = [&kinds](int type, std::initializer_list<int> depths) {
        for (int depth : depths) {
            Kind kind;
            kind.colourType = type;
            kind.bitDepth = depth;
            kinds << kind;
        }
    };
    add(PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16});
    add(PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8});
    add(PNG_COLOR_TYPE_RGB, {8, 16});
    add(PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16});
    add(PNG_COLOR_TYPE_RGB_ALPHA, {8, 16});
    return kinds;
}

// A sample of the picture: spread over the whole range of the bit depth,
// fully transparent and fully opaque alphas included.
inline unsigned sample(int x, int y, int channel, int bitDepth)
{
    unsigned mix = unsigned(x) * 0x9e3779b1u + unsigned(y) * 0x85ebca6bu + unsigned(channel) * 0xc2b2ae35u;
    mix ^= mix >> 15;
    mix *= 0x2c1b3c6du;
    mix ^= mix >> 12;
    return mix & ((1u << bitDepth) - 1u);
}

// The samples of the transparent colour a file gets: those of one of its
// pixels, so that some pixels take it.
inline unsigned transparentSample(int channel, int bitDepth)
{
    return sample(1, 1, channel, bitDepth);
}

inline int channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

inline void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                           int(length));
}

inline void flushNothing(png_structp) {}

// One row of the file's samples, packed as the file holds them.
inline QByteArray row(const Kind& kind, int y, int width)
{
    const int perPixel = channels(kind.colourType);
    const int bits = kind.bitDepth;
    QByteArray bytes(int((qint64(width) * perPixel * bits + 7) / 8), '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    qint64 bit = 0;
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < perPixel; ++c, bit += bits) {
            const unsigned v = sample(x, y, c, bits);
            if (bits == 16) {
                out[bit / 8] = (v >> 8) & 0xff;
                out[bit / 8 + 1] = v & 0xff;
            } else {
                out[bit / 8] |= (v << (8 - bits - bit % 8)) & 0xff;
            }
        }
    }
    return bytes;
}

// The PNG file's bytes; empty when libpng refuses the kind.
inline QByteArray bytes(const Kind& kind, const QSize& size)
{
    QByteArray file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return QByteArray();
    }
    QVector<QByteArray> rows;
    QVector<png_bytep> pointers;
    QVector<png_color> palette;
    QVector<png_byte> alphas;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(png, &file, appendBytes, flushNothing);
    // Indices outside a short palette are written as they are.
    png_set_benign_errors(png, 1);
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), kind.bitDepth,
                 kind.colourType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = kind.paletteSize > 0 ? kind.paletteSize : 1 << kind.bitDepth;
        for (int i = 0; i < entries; ++i) {
            palette << png_color{png_byte(sample(i, 1, 0, 8)), png_byte(sample(i, 1, 1, 8)),
                                 png_byte(sample(i, 1, 2, 8))};
            alphas << png_byte(i % 3 == 0 ? 0 : sample(i, 2, 3, 8));
        }
        png_set_PLTE(png, info, palette.data(), entries);
        if (kind.transparency)
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()) / 2, nullptr);
    } else if (kind.transparency && !(kind.colourType & PNG_COLOR_MASK_ALPHA)) {
        png_color_16 colour{};
        colour.gray = png_uint_16(transparentSample(0, kind.bitDepth));
        colour.red = colour.gray;
        colour.green = png_uint_16(transparentSample(1, kind.bitDepth));
        colour.blue = png_uint_16(transparentSample(2, kind.bitDepth));
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    for (int y = 0; y < size.height(); ++y)
        rows << row(kind, y, size.width());
    for (QByteArray& r : rows)
        pointers << reinterpret_cast<png_bytep>(r.data());
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// A picture as an 8-bit RGB file, interlaced or not.
inline bool writeImage(const QString& path, const QImage& image, bool interlaced)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QVector<png_bytep> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows << const_cast<png_bytep>(rgb.constScanLine(y));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &data, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file.write(data) == data.size();
}

inline bool write(const QString& path, const Kind& kind, const QSize& size)
{
    const QByteArray data = bytes(kind, size);
    QFile file(path);
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace PngFiles

#endif // TEST_PNGFILES_H
