#include "fuzzsetup.h"
#include "pngfiles.h"
#include "pngrowreader.h"
#include "utils.h"

#include <QtEndian>

#include <cstdint>
#include <zlib.h>

// The PNG row reader: each input is a PNG file, read into pictures of a few
// sizes. Every chunk's check sum is made right before the reading, so that
// a mutated chunk reaches the code past the check.

namespace {

QString inputPath;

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
// without a transparent colour, and a palette shorter than its indices.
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
    fixChecksums(bytes);
    QFile file(inputPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    for (const QSize& wanted : kSizes) {
        const QImage picture = PngRowReader::readScaled(inputPath, wanted);
        FuzzSetup::require(picture.isNull() || picture.size() == wanted);
    }
    return 0;
}
