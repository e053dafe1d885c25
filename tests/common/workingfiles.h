#ifndef WORKINGFILES_H
#define WORKINGFILES_H

#include "utils.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

// Small files for tests: written into the working folder, read back whole.
namespace WorkingFiles {

// Bytes that do not compress, the same for the same seed.
inline QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

inline bool put(const QString& name, const QByteArray& bytes)
{
    QFile file(TEMP_WORK_PATH + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file's bytes; "(none)" when it cannot be read.
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace WorkingFiles

#endif // WORKINGFILES_H
