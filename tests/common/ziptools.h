#ifndef ZIPTOOLS_H
#define ZIPTOOLS_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <zipios++/zipoutputstream.h>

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
