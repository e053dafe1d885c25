#ifndef PNGROWREADER_H
#define PNGROWREADER_H

#include <QImage>
#include <QSize>
#include <QString>

// Reads a PNG file a row at a time straight into a smaller picture, so that
// no more than one row of the file's own size is ever held. Qt's reader
// scales only some kinds of PNG (grey and palette pictures it reads whole):
// a file of a few hundred kilobytes may declare a picture of gigabytes.
class PngRowReader
{
public:
    // The file's picture at the given size, each pixel the one nearest in
    // the file, with the colours Qt's reader gives the file at its own size;
    // null when the file is not a PNG whose rows libpng reads to the last or
    // the size is empty. An interlaced file is read pass by pass, each pass's
    // pixels placed where they fall.
    static QImage readScaled(const QString& path, const QSize& size);
};

#endif // PNGROWREADER_H
