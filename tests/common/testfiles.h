#ifndef TEST_FILES_H
#define TEST_FILES_H

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

// Small files and pictures made and read while a test runs.
namespace TestFiles {

// Writes the bytes to path; the path, or "" when it cannot be written.
inline QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int countNotWhite(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

} // namespace TestFiles

#endif // TEST_FILES_H
