#ifndef ZIPTOOLS_H
#define ZIPTOOLS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringList>

#include <zipios++/zipoutputstream.h>

#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>

// Zip archives for tests: written with the zip library itself (so entry
// names can be anything, hostile ones included) and read back with the
// independent unzip program.
namespace ZipTools {

using Entry = QPair<QString, QByteArray>;

inline void write(const QString& path, const QList<Entry>& entries)
{
    zipios::ZipOutputStream zip(QFile::encodeName(path).toStdString());
    for (const Entry& entry : entries) {
        zip.putNextEntry(entry.first.toStdString());
        zip.write(entry.second.constData(), entry.second.size());
    }
    zip.setComment("");
    zip.close();
}

// An entry whose stored bytes, method and declarations are the test's own,
// true or not: a damaged or hostile entry.
struct RawEntry
{
    QString name;
    QByteArray data; // as stored in the archive
    int method = 0;  // 0 stored, Z_DEFLATED
    quint64 declaredSize = 0;
    quint32 crc = 0;
};

inline quint32 crc32Of(const QByteArray& bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// The raw deflate stream of some bytes, as a zip entry holds it.
inline QByteArray deflated(const QByteArray& bytes)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// An entry as a sound archive holds it: deflated, its size and CRC true.
inline RawEntry sound(const QString& name, const QByteArray& bytes)
{
    return {name, deflated(bytes), Z_DEFLATED, quint64(bytes.size()), crc32Of(bytes)};
}

// Writes entries as they are given; a declared size past 4 GiB takes the
// 64-bit fields. False when the library refused.
inline bool writeRaw(const QString& path, const QList<RawEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const RawEntry& e : entries) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        const int zip64 = e.declaredSize >= 0xffffffffu ? 1 : 0;
        ok = ok
             && zipOpenNewFileInZip4_64(zip, e.name.toUtf8().constData(), &info, nullptr, 0,
                                        nullptr, 0, nullptr, e.method,
                                        e.method ? Z_DEFAULT_COMPRESSION : 0, 1, -MAX_WBITS, 8,
                                        Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, zip64)
                    == ZIP_OK
             && zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())) == ZIP_OK
             && zipCloseFileInZipRaw64(zip, e.declaredSize, e.crc) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The offsets of the central directory records of an archive's bytes.
inline QList<int> centralRecords(const QByteArray& archive)
{
    QList<int> records;
    for (int at = archive.indexOf("PK\x01\x02"); at >= 0; at = archive.indexOf("PK\x01\x02", at + 4))
        records << at;
    return records;
}

// Points one central directory record at a local header elsewhere.
inline bool setLocalHeaderOffset(const QString& path, int record, quint32 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QList<int> records = centralRecords(bytes);
    if (record >= records.size())
        return false;
    for (int i = 0; i < 4; ++i)
        bytes[records[record] + 42 + i] = char((offset >> (8 * i)) & 0xff);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Points the central directory records 1 to count at the local header of
// record 0: entries of other names that all unpack its one block. Their
// names must be as long as its own, as the local header must agree.
inline bool pointAtTheFirst(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QList<int> records = centralRecords(bytes);
    if (records.size() <= count)
        return false;
    const QByteArray first = bytes.mid(records.first() + 42, 4);
    for (int i = 1; i <= count; ++i)
        bytes.replace(records[i] + 42, 4, first);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Marks an entry, in its central directory record and its local header, as
// compressed by another method; its bytes stay as they are.
inline bool setMethod(const QString& path, const QByteArray& name, quint16 method)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const auto number = [&bytes](int at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | quint8(bytes.at(at + i));
        return value;
    };
    const auto put = [&bytes](int at, quint16 value) {
        bytes[at] = char(value & 0xff);
        bytes[at + 1] = char(value >> 8);
    };
    bool found = false;
    for (int record : centralRecords(bytes)) {
        if (bytes.mid(record + 46, int(number(record + 28, 2))) != name)
            continue;
        put(record + 10, method);
        put(int(number(record + 42, 4)) + 8, method);
        found = true;
    }
    return found && file.seek(0) && file.write(bytes) == bytes.size();
}

// Replaces bytes of a file by as many others, wherever they stand: an entry
// renamed in its local header and central directory record alike.
inline bool replaceBytes(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (from.size() != to.size() || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Where the nth local header signature stands in a file, -1 when it has fewer.
inline int localHeader(const QString& path, int n)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    int at = bytes.indexOf("PK\x03\x04");
    for (int i = 0; i < n && at >= 0; ++i)
        at = bytes.indexOf("PK\x03\x04", at + 4);
    return at;
}

// An archive of a settings document and a picture "star.svg", damaged or
// hostile in the way a kind names. The damage lies in the picture's entry
// or after the settings document, unless the kind says otherwise:
//   "bad CRC", "short entry" (115 bytes fewer than declared), "longer than
//   declared" (stored, more bytes than its size says), "damaged bytes" (8
//   bytes of the deflated picture changed), "empty name" (one more entry
//   without a name), "Workspace" (one more entry of that name),
//   "oversized declaration" (one more entry declaring 2^60 bytes), "one name
//   past the free space" (entries of one name, each under 4 GiB, that
//   together declare more than the temp folder's disk has free),
//   "overlapping entries" (100 more
//   entries of the picture's name that unpack its one block), "overlapping
//   names" (the same, under other names), "quoted entry" (the picture's
//   entry stored inside the data of another), "another method" (the
//   picture stored, its CRC true, but marked as bzip2), "NUL in a name" (the
//   document named "settings.xml", a NUL, ".png", and no other document).
// Anything else: the archive as it should be.
inline bool writeDamaged(const QString& path, const QString& kind, const QByteArray& settings,
                         const QByteArray& picture)
{
    const RawEntry document = sound("settings.xml", settings);
    RawEntry star = sound("star.svg", picture);
    QList<RawEntry> extra;
    if (kind == "bad CRC") {
        star.crc ^= 0x00400000;
    } else if (kind == "short entry") {
        star.declaredSize += 115;
    } else if (kind == "longer than declared") {
        star = {"star.svg", picture + "<!-- more -->", 0, quint64(picture.size()), crc32Of(picture)};
    } else if (kind == "damaged bytes") {
        for (int i = 0; i < 8; ++i)
            star.data[star.data.size() / 2 + i] = char(star.data[star.data.size() / 2 + i] ^ 0x5a);
    } else if (kind == "empty name") {
        extra << RawEntry{"", QByteArray(), 0, 0, 0};
    } else if (kind == "Workspace") {
        extra << sound("Workspace", "a file where the program once staged its saves");
    } else if (kind == "oversized declaration") {
        extra << RawEntry{"huge.bin", deflated(QByteArray(4096, 'x')), Z_DEFLATED,
                          quint64(1) << 60, 0};
    } else if (kind == "one name past the free space") {
        const quint64 free = quint64(QStorageInfo(QDir::tempPath()).bytesAvailable());
        const quint64 share = 0xfffffffeu;
        for (quint64 n = free / share + 2; n > 0; --n)
            extra << RawEntry{"same.bin", deflated(QByteArray(4096, 'x')), Z_DEFLATED, share, 0};
    } else if (kind == "overlapping entries" || kind == "overlapping names") {
        // Other names as long as "star.svg", as the local header they share
        // must agree.
        QList<RawEntry> entries{star};
        for (int i = 0; i < 100; ++i) {
            entries << star;
            if (kind == "overlapping names")
                entries.last().name = QString("s%1.svg").arg(i, 3, 10, QChar('0'));
        }
        entries << document;
        return writeRaw(path, entries) && pointAtTheFirst(path, 100);
    } else if (kind == "another method") {
        star = {"star.svg", picture, 0, quint64(picture.size()), crc32Of(picture)};
        return writeRaw(path, {document, star}) && setMethod(path, "star.svg", 12);
    } else if (kind == "NUL in a name") {
        const RawEntry hidden = sound("settings.xml_.png", settings);
        return writeRaw(path, {hidden, star})
               && replaceBytes(path, "settings.xml_.png", QByteArray("settings.xml\0.png", 17));
    } else if (kind == "quoted entry") {
        // The picture's local header and data, whole, as the stored bytes of
        // an entry before it.
        const QString alone = path + ".alone";
        if (!writeRaw(alone, {star}))
            return false;
        QFile file(alone);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        file.remove();
        const QByteArray quoted = bytes.left(centralRecords(bytes).value(0));
        const RawEntry outer{"outer.bin", quoted, 0, quint64(quoted.size()), crc32Of(quoted)};
        // Local headers: the document's, the outer entry's, the quoted one.
        return writeRaw(path, {document, outer, star}) && localHeader(path, 2) > 0
               && setLocalHeaderOffset(path, 2, quint32(localHeader(path, 2)));
    }
    return writeRaw(path, QList<RawEntry>{document, star} + extra);
}

inline QByteArray unzip(const QStringList& args)
{
    QProcess p;
    p.start("unzip", args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The entry names as "unzip -l" lists them, sorted.
inline QStringList list(const QString& archive)
{
    static const QRegularExpression row("^\\s*\\d+\\s+\\S+\\s+\\S+\\s+(.+)$");
    const QStringList lines = QString::fromUtf8(unzip({"-l", archive})).split('\n');
    QStringList names;
    bool inTable = false;
    for (const QString& line : lines) {
        if (line.startsWith("---------")) {
            if (inTable)
                break;
            inTable = true;
            continue;
        }
        const QRegularExpressionMatch m = row.match(line);
        if (inTable && m.hasMatch())
            names << m.captured(1);
    }
    names.sort();
    return names;
}

// One entry's bytes as unzip reads them.
inline QByteArray read(const QString& archive, const QString& entry)
{
    return unzip({"-p", archive, entry});
}

// Does unzip find every entry's checksum right?
inline bool verify(const QString& archive)
{
    return unzip({"-t", archive}).contains("No errors detected");
}

} // namespace ZipTools

#endif // ZIPTOOLS_H
