#ifndef TEST_PICTURES_H
#define TEST_PICTURES_H

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

// Small picture files written while a test runs.
namespace TestPictures {

// An SVG the stroke reader turns into strokes: a 200x100 picture holding
// one triangle.
inline bool writeSvg(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
               "<path d=\"M 10 90 L 100 10 L 190 90 Z\" fill=\"none\" stroke=\"#000\" "
               "stroke-width=\"4\"/></svg>\n");
    return true;
}

// A bitmap in the format its suffix names, of one colour.
inline bool writeBitmap(const QString& path, const QColor& colour = Qt::darkCyan,
                        const QSize& size = QSize(64, 48))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// The PNG file of a picture of one colour, as bytes.
inline QByteArray pngBytes(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// count SVG files named prefix + number + suffix.
inline bool writeSvgs(const QString& folder, int count, const QString& prefix = "p",
                      const QString& suffix = ".svg")
{
    for (int i = 0; i < count; ++i) {
        if (!writeSvg(folder + "/" + prefix + QString::number(i) + suffix))
            return false;
    }
    return true;
}

} // namespace TestPictures

#endif // TEST_PICTURES_H
