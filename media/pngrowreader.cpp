#include "pngrowreader.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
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

// Where a pixel of a picture `to` long falls in one `from` long: its centre.
int nearest(int index, int to, int from)
{
    return int((2 * qint64(index) + 1) * from / (2 * qint64(to)));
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
    png_structp png = reading.png;
    png_infop info = reading.info;
    // Kept outside the jump's reach: they are only read after it.
    QImage picture(size, QImage::Format_RGBA8888);
    std::vector<png_byte> row;
    if (picture.isNull())
        return QImage();
    // libpng reports a damaged file by jumping back here.
    if (setjmp(png_jmpbuf(png)))
        return QImage();
    png_init_io(png, file.get());
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || width == 0 || height == 0)
        return QImage();

    // Every kind of PNG as 8-bit red, green, blue and alpha, in that order.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return QImage();
    row.resize(size_t(width) * 4);

    int target = 0;
    for (png_uint_32 y = 0; y < height && target < size.height(); ++y) {
        png_read_row(png, row.data(), nullptr);
        while (target < size.height()
               && png_uint_32(nearest(target, size.height(), int(height))) == y) {
            auto* line = reinterpret_cast<quint32*>(picture.scanLine(target));
            const auto* pixels = reinterpret_cast<const quint32*>(row.data());
            for (int x = 0; x < size.width(); ++x)
                line[x] = pixels[nearest(x, size.width(), int(width))];
            ++target;
        }
    }
    return target == size.height() ? picture : QImage();
}
