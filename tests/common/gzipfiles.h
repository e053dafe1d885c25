#ifndef GZIP_FILES_H
#define GZIP_FILES_H

#include "deflating.h"

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// gzip streams, as a compressed SVG document is written, of any length
// without ever holding it: a block deflated once after a full flush stands
// for every repeat of it. Gigabytes of zeros come to about a thousandth.
namespace GzipFiles {

// head, then block count times, then tail, as one gzip stream.
inline QByteArray gzip(const QByteArray& head, const QByteArray& block = QByteArray(),
                       int count = 0, const QByteArray& tail = QByteArray())
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const auto deflated = [&z](const QByteArray& in, int flush) {
        return Deflating::deflated(z, in, flush);
    };
    QByteArray data = deflated(head, Z_FULL_FLUSH);
    if (count > 0) {
        data += deflated(block, Z_FULL_FLUSH);
        data += deflated(block, Z_FULL_FLUSH).repeated(count - 1);
    }
    data += deflated(tail, Z_FINISH);
    deflateEnd(&z);
    // The trailer: the check sum and length of all that was deflated.
    const auto sum = [](uLong start, const QByteArray& bytes) {
        return crc32(start, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    };
    uLong check = sum(0, head);
    const uLong blockCheck = sum(0, block);
    for (int i = 0; i < count; ++i)
        check = crc32_combine(check, blockCheck, z_off_t(block.size()));
    check = sum(check, tail);
    const quint64 length = quint64(head.size()) + quint64(block.size()) * quint64(count)
                           + quint64(tail.size());
    qToLittleEndian(quint32(check), data.data() + data.size() - 8);
    qToLittleEndian(quint32(length), data.data() + data.size() - 4);
    return data;
}

} // namespace GzipFiles

#endif // GZIP_FILES_H
