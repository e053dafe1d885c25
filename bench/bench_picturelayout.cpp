// The look at a PNG's headers walks its chunks to the end chunk, so that one
// declaring more than the file holds is refused before Qt's decoder reserves
// it. Prints the milliseconds of that look beside those of Qt's own reading
// of the same file, the limit: for a photograph of the largest canvas as Qt
// writes it, and for a file of 64 MiB of empty chunks, the most a walk can
// meet in that many bytes.

#include "benchtools.h"
#include "picturelayout.h"
#include "pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QImage photograph(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), random.bounded(256));
    }
    return picture;
}

QByteArray manyChunks(qint64 bytes)
{
    const QByteArray png = TestPictures::pngBytes(Qt::gray, QSize(1, 1));
    const QByteArray empty = TestPictures::pngChunk("abCd", QByteArray());
    return TestPictures::withPngChunk(png, empty.repeated(int(bytes / empty.size())), true);
}

void measure(const char* name, const QString& path)
{
    bool valid = false;
    const double lookMs = BenchTools::medianMs(3, [&] {
        QImageReader reader(path);
        valid = PictureLayout::of(reader).isValid();
    });
    const double readMs = BenchTools::medianMs(3, [&] { QImageReader(path).read(); });
    std::printf("%s: headers looked at in %.1f ms (%s); Qt reads it in %.1f ms (limit)\n", name,
                lookMs, valid ? "read" : "refused", readMs);
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    const QString photo = folder.filePath("photo.png");
    if (!photograph(QSize(1920, 1080)).save(photo))
        return 1;
    measure("photograph of 1920 x 1080", photo);

    const QString chunks = folder.filePath("chunks.png");
    QFile file(chunks);
    if (!file.open(QIODevice::WriteOnly) || file.write(manyChunks(qint64(64) << 20)) < 0)
        return 1;
    file.close();
    measure("64 MiB of empty chunks", chunks);
    return 0;
}
