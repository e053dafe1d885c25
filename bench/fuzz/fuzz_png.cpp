#include "baseitem.h"
#include "fuzzsetup.h"
#include "gzipfiles.h"
#include "pngfiles.h"
#include "pngrowreader.h"
#include "utils.h"

#include <QtEndian>

#include <cstdint>
#include <zlib.h>

// The PNG row reader: each input is a PNG file, read into pictures of a few
// sizes. Every chunk's check sum is made right before the reading, so that
// a mutated chunk reaches the code past the check. A file named .png in a
// project may hold anything: an input that is no PNG is read as every road
// reads such a file, by its content (a gzip stream as a compressed SVG
// document, unpacked within the largest drawn).

namespace {

QString inputPath;
const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

const QSize kSizes[] = {QSize(1, 1), QSize(7, 5), QSize(64, 48), QSize(301, 3)};

// The chunks as far as their lengths hold, each with its CRC made right.
void fixChecksums(QByteArray& bytes)
{
    const int signature = 8;
    qint64 at = signature;
    while (at + 12 <= bytes.size()) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > bytes.size() - at - 12)
            break;
        const auto* typed = reinterpret_cast<const Bytef*>(bytes.constData() + at + 4);
        qToBigEndian(quint32(crc32(0, typed, uInt(length + 4))), bytes.data() + at + 8 + length);
        at += 12 + length;
    }
}

// Every colour type at every bit depth, plain and interlaced, with and
// without a transparent colour, and a palette shorter than its indices;
// and files named .png that hold no PNG: SVG documents with prefixes never
// declared, plain and gzip-packed, and a gzip stream of zeros.
void writeSeeds(const QString& folder)
{
    int n = 0;
    for (PngFiles::Kind kind : PngFiles::everyDepth()) {
        for (const bool interlaced : {false, true}) {
            kind.interlaced = interlaced;
            for (const bool transparency : {false, true}) {
                if (transparency && (kind.colourType & PNG_COLOR_MASK_ALPHA))
                    continue;
                kind.transparency = transparency;
                kind.paletteSize = 0;
                FuzzSetup::writeSeed(folder, QString("kind%1.png").arg(n++),
                                     PngFiles::bytes(kind, QSize(13, 9)));
                if (kind.colourType == PNG_COLOR_TYPE_PALETTE && kind.bitDepth > 1) {
                    kind.paletteSize = (1 << kind.bitDepth) / 2;
                    FuzzSetup::writeSeed(folder, QString("kind%1.png").arg(n++),
                                         PngFiles::bytes(kind, QSize(13, 9)));
                }
            }
        }
    }
    const QByteArray png = PngFiles::bytes(PngFiles::everyDepth().value(0), QSize(13, 9));
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"13\" height=\"9\"><g foo:bar=\"1\">"
        "<image width=\"13\" height=\"9\" xlink:href=\"data:image/png;base64,"
        + png.toBase64() + "\"/></g></svg>\n";
    FuzzSetup::writeSeed(folder, "undeclared.png", svg);
    FuzzSetup::writeSeed(folder, "packed.png", GzipFiles::gzip(svg));
    FuzzSetup::writeSeed(folder, "zeros.png", GzipFiles::gzip(QByteArray(4096, '\0')));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup::start(*argc, *argv, writeSeeds);
    inputPath = TEMP_WORK_PATH + "input.png";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const bool isPng = bytes.startsWith(kSignature);
    if (isPng)
        fixChecksums(bytes);
    QFile file(inputPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    if (!isPng) {
        BaseItem::readScaledPicture(inputPath, kSizes[1]);
        return 0;
    }
    for (const QSize& wanted : kSizes) {
        const QImage picture = PngRowReader::readScaled(inputPath, wanted);
        FuzzSetup::require(picture.isNull() || picture.size() == wanted);
    }
    return 0;
}
