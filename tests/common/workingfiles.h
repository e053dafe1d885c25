#ifndef WORKINGFILES_H
#define WORKINGFILES_H

#include "utils.h"

#include <QByteArray>
#include <QDir>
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

// Has a frame extraction written a frame into a folder of the working folder?
inline bool framesAppeared()
{
    const QFileInfoList folders =
        QDir(TEMP_WORK_PATH).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (!QDir(folder.filePath()).entryList({"image-*"}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace WorkingFiles

#endif // WORKINGFILES_H
