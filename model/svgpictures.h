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
//
// A linked picture is opened only when it is a regular file (a FIFO would
// hold the program for good); a document of the working folder (an item's,
// the background's) links only files of the project, in that folder. Any
// other link is taken out of the document the renderer reads, which opens
// links itself, with a warning.
//
// A document is read as Qt's renderer and reader read it: a gzip stream is
// unpacked (by the reader whatever the file's name, by the renderer for a
// name ending in .svgz or .svg.gz) and handed over unpacked, never as the
// stream, which Qt would unpack without end. One that does not start as an
// SVG document, as Qt judges it, or that is larger than kMaxDocumentBytes,
// packed or not, is not drawn.
class SvgPictures
{
public:
    // Above any SVG the program draws: the largest it writes itself, the
    // sketch of a picture of noise at the largest canvas (1920 x 1080),
    // comes to 15 MB, the library's clip art to under 2 MB. Qt's renderer
    // takes up to eight times a document's size to read it: at this size,
    // opening a project whose document is one long attribute peaks at some
    // 450 MB.
    static constexpr int kMaxDocumentBytes = 32 << 20;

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
    // When folder lies in the working folder, so must the linked files.
    static Document bounded(const QByteArray& document, const QString& folder);

    // QSvgRenderer::load of the file, its pictures bounded. The file stays
    // as it is. A document that is not drawn leaves the renderer empty.
    static bool load(QSvgRenderer& renderer, const QString& path);

    // A reader of a file that it reads as SVG is pointed at the file's
    // document with its pictures bounded, which document then holds (empty
    // for a document that is not drawn); any other reader stays as it is.
    static void bound(QImageReader& reader, QBuffer& document);
};

#endif // SVGPICTURES_H
