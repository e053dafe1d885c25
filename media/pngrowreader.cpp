#include "pngrowreader.h"

#include <QFile>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>

namespace {

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

// Owns libpng's read and info structures.
class PngReading
{
public:
    PngReading()
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))
        , info(png ? png_create_info_struct(png) : nullptr)
    {
    }
    ~PngReading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;

    png_structp png;
    png_infop info;
};

// A pixel of a Format_RGBA8888 picture: red, green, blue and alpha bytes in
// that order, whatever the machine's byte order.
quint32 rgbaPixel(int red, int green, int blue, int alpha)
{
    const uchar bytes[4] = {uchar(red), uchar(green), uchar(blue), uchar(alpha)};
    quint32 pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

// The pixel that each index of a grey or palette picture stands for.
using Colours = std::array<quint32, 256>;

// As Qt's reader gives them: the levels spread evenly from black to white;
// the transparent grey, when there is one, becomes transparent black,
// except in a picture of one bit a pixel, where it keeps its colour.
Colours greyColours(png_structp png, png_infop info, int depth)
{
    Colours colours{};
    const int levels = 1 << depth;
    for (int i = 0; i < levels; ++i) {
        const int level = i * 255 / (levels - 1);
        colours[i] = rgbaPixel(level, level, level, 255);
    }
    png_color_16p transparent = nullptr;
    if (png_get_tRNS(png, info, nullptr, nullptr, &transparent) && transparent
        && transparent->gray < levels) {
        const int g = transparent->gray;
        const int level = g * 255 / (levels - 1);
        colours[g] = depth == 1 ? rgbaPixel(level, level, level, 0) : rgbaPixel(0, 0, 0, 0);
    }
    return colours;
}

// As Qt's reader gives them: each entry with its alpha; an index beyond
// the palette shows the first entry, and in a picture of one bit a pixel
// the index 1 of a palette of one entry shows white.
Colours paletteColours(png_structp png, png_infop info, int depth)
{
    Colours colours{};
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    png_bytep alphas = nullptr;
    int transparent = 0;
    if (!png_get_tRNS(png, info, &alphas, &transparent, nullptr) || !alphas)
        transparent = 0;
    const int held = depth == 1 ? 2 : qMin(entries, 256);
    colours[0] = rgbaPixel(0, 0, 0, 255);
    colours[1] = rgbaPixel(255, 255, 255, 255);
    for (int i = 0; i < qMin(entries, held); ++i) {
        colours[i] = rgbaPixel(palette[i].red, palette[i].green, palette[i].blue,
                               i < transparent ? alphas[i] : 255);
    }
    for (int i = held; i < 256; ++i)
        colours[i] = colours[0];
    return colours;
}

// Where a pixel of a picture `to` long falls in one `from` long: its centre.
png_uint_32 nearest(int index, int to, png_uint_32 from)
{
    return png_uint_32((2 * qint64(index) + 1) * qint64(from) / (2 * qint64(to)));
}

// The pixels of the file that the rows read in one go hold: every pixel of
// a plain file; of an interlaced one, each of its seven passes holds every
// eighth, fourth or second pixel of every eighth, fourth or second row.
struct Pass
{
    png_uint_32 columns = 0;
    png_uint_32 rows = 0;
    png_uint_32 firstX = 0;
    png_uint_32 firstY = 0;
    int shiftX = 0;
    int shiftY = 0;
};

Pass adam7Pass(png_uint_32 width, png_uint_32 height, int pass)
{
    return {PNG_PASS_COLS(width, pass),
            PNG_PASS_ROWS(height, pass),
            png_uint_32(PNG_PASS_START_COL(pass)),
            png_uint_32(PNG_PASS_START_ROW(pass)),
            int(PNG_PASS_COL_SHIFT(pass)),
            int(PNG_PASS_ROW_SHIFT(pass))};
}

// What a reading fills: the smaller picture, the file's column and row that
// each of its columns and rows shows, one row as libpng gives it, and the
// colours of the indices when the row holds indices.
struct Target
{
    QImage picture;
    std::vector<png_uint_32> sourceX;
    std::vector<png_uint_32> sourceY;
    std::vector<png_byte> row;
    Colours colours{};
    bool indexed = false;
};

// Every pixel of one line of the picture whose file pixel the row just read
// holds.
void fillLine(Target& target, const Pass& pass, int line)
{
    auto* out = reinterpret_cast<quint32*>(target.picture.scanLine(line));
    const png_uint_32* columns = target.sourceX.data();
    const size_t width = target.sourceX.size();
    const png_byte* row = target.row.data();
    const png_uint_32 between = (png_uint_32(1) << pass.shiftX) - 1;
    for (size_t x = 0; x < width; ++x) {
        const png_uint_32 column = columns[x];
        if (column < pass.firstX || ((column - pass.firstX) & between) != 0)
            continue;
        const size_t i = (column - pass.firstX) >> pass.shiftX;
        if (target.indexed)
            out[x] = target.colours[row[i]];
        else
            std::memcpy(&out[x], row + i * 4, sizeof(quint32));
    }
}

// Grey and palette pictures of up to 8 bits come as one index a pixel, the
// rest as 8-bit red, green, blue and alpha, 16 bits rounded to the nearest
// 8-bit level as Qt's conversion rounds them.
void setUpRows(png_structp png, png_infop info, Target& target)
{
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    target.indexed = type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && depth <= 8);
    if (target.indexed) {
        target.colours = type == PNG_COLOR_TYPE_PALETTE ? paletteColours(png, info, depth)
                                                        : greyColours(png, info, depth);
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
}

// libpng reports a damaged file by a jump back into this function: nothing
// here or below it needs its destructor run.
bool readInto(png_structp png, png_infop info, FILE* file, Target& target)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    setUpRows(png, info, target);
    const size_t pixelBytes = target.indexed ? 1 : 4;
    if (width == 0 || height == 0 || png_get_rowbytes(png, info) != size_t(width) * pixelBytes)
        return false;
    target.row.resize(size_t(width) * pixelBytes);
    const int w = target.picture.width();
    const int h = target.picture.height();
    target.sourceX.resize(size_t(w));
    for (int x = 0; x < w; ++x)
        target.sourceX[size_t(x)] = nearest(x, w, width);
    target.sourceY.resize(size_t(h));
    for (int y = 0; y < h; ++y)
        target.sourceY[size_t(y)] = nearest(y, h, height);

    // Without libpng's own interlace handling each pass comes as rows of its
    // own pixels alone, so no picture of the file's size is ever made.
    for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
        const Pass pass = interlaced ? adam7Pass(width, height, p) : Pass{width, height, 0, 0, 0, 0};
        if (pass.columns == 0 || pass.rows == 0)
            continue; // libpng skips a pass that holds no pixel
        int line = 0;
        for (png_uint_32 r = 0; r < pass.rows; ++r) {
            png_read_row(png, target.row.data(), nullptr);
            const png_uint_32 y = pass.firstY + (r << pass.shiftY);
            while (line < h && target.sourceY[size_t(line)] < y)
                ++line;
            for (int l = line; l < h && target.sourceY[size_t(l)] == y; ++l)
                fillLine(target, pass, l);
        }
    }
    return true;
}

} // namespace

QImage PngRowReader::readScaled(const QString& path, const QSize& size)
{
    if (size.isEmpty())
        return QImage();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return QImage();
    PngReading reading;
    if (!reading.info)
        return QImage();
    Target target;
    target.picture = QImage(size, QImage::Format_RGBA8888);
    if (target.picture.isNull() || !readInto(reading.png, reading.info, file.get(), target))
        return QImage();
    return target.picture;
}
