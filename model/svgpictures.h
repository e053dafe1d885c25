#ifndef SVGPICTURES_H
#define SVGPICTURES_H

#include <QByteArray>
#include <QString>

class QBuffer;
class QImageReader;
class QSvgRenderer;

// Bounds the pictures of an SVG document's <image> elements. Qt's SVG
// renderer decodes each of them whole while it reads the document (an
// embedded one from its data: URI, a linked one from its file), whatever size
// the element draws it at: an SVG of a few hundred kilobytes may hold a
// picture of gigabytes. A picture that declares more than
// BaseItem::kMaxPictureSide pixels on a side is swapped for a copy read at
// that bound, of the same shape, embedded as PNG, so that the document still
// draws it, less sharp; one that cannot be read so is left out, with a
// warning. An SVG picture is drawn by Qt as a bitmap of its own size: it is
// always swapped for that bitmap, bounded alike. A document without such
// pictures reaches the renderer as it is.
class SvgPictures
{
public:
    struct Document
    {
        // False when nothing had to change: bytes are then the same bytes.
        bool changed = false;
        // Empty for a changed document whose pictures could not be swapped:
        // it is not to be drawn.
        QByteArray bytes;
    };

    // The document as the renderer may read it. Relative links are looked up
    // in folder, as the renderer looks up those of a file it loads, or in the
    // current folder when folder is empty, as for a document it is handed;
    // a changed document names the kept ones of folder by their full path.
    static Document bounded(const QByteArray& document, const QString& folder);

    // QSvgRenderer::load of the file, its pictures bounded. The file stays
    // as it is.
    static bool load(QSvgRenderer& renderer, const QString& path);

    // A reader of a file that it reads as SVG is pointed at the file's
    // document with its pictures bounded, which document then holds; any
    // other reader stays as it is.
    static void bound(QImageReader& reader, QBuffer& document);
};

#endif // SVGPICTURES_H
