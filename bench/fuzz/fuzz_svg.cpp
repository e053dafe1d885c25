#include "canvasrenderer.h"
#include "fuzzsetup.h"
#include "gzipfiles.h"
#include "imageitem.h"
#include "pathitem.h"
#include "svgpictures.h"
#include "utils.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdint>

// The SVG stroke reader: each input is an item's picture file read into
// strokes as a loading item reads it, then stroked as the canvas strokes
// them, with the drawing hand placed at the end of each stroke; and the
// document's pictures looked at as every road that draws it looks at them,
// those too large swapped for smaller copies, a gzip stream unpacked first
// as the picture reader unpacks it. Drawing the picture itself is left out:
// a one-pixel stand-in tells the reader that it loaded.

namespace {

ImageItem* item = nullptr;

void writeSeeds(const QString& folder)
{
    FuzzSetup::writeSeed(folder, "star.svg", FuzzSetup::starSvg());
    FuzzSetup::writeSeed(
        folder, "shapes.svg",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">\n"
        "<g><rect x=\"10\" y=\"10\" width=\"50\" height=\"40\" rx=\"5\"/>"
        "<circle cx=\"100\" cy=\"50\" r=\"30\"/><ellipse cx=\"200\" cy=\"50\" rx=\"40\" ry=\"20\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"300\" y2=\"200\"/><polyline points=\"1,2 3,4 5,6\"/>"
        "<polygon points=\"10,190 50,150 90,190\"/>"
        "<path d=\"M10 100 C20 80 40 80 50 100 S80 120 90 100 Q100 80 110 100 T130 100 "
        "A20 30 15 1 0 170 100 h10 v10 H100 V190 z m5 5 l10 10\"/></g></svg>\n");
    // Pictures inside the document: embedded, linked beside it, and a link
    // to the document itself.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(&buffer, "PNG");
    FuzzSetup::writeSeed(
        folder, "pictures.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"40\" height=\"30\"><!-- a <image> in a comment -->"
        "<image width=\"30\" height=\"20\" xlink:href=\"data:image/png;base64,"
            + png.toBase64()
            + "\"/><image x=\"5\" width=\"5\" height=\"5\" xlink:href=\"input.svg\"/>"
              "<svg:image xmlns:svg=\"http://www.w3.org/2000/svg\" xlink:href=' star.png '/>"
              "<path d=\"M0 0 L40 30\"/></svg>\n");
    // Prefixes never declared, which the renderer reads past: on the link,
    // and on an attribute before the picture.
    const QByteArray embedded = "<image width=\"30\" height=\"20\" xlink:href=\"data:image/png;base64,"
                                + png.toBase64() + "\"/>";
    const QByteArray undeclared =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><g foo:bar=\"1\">"
        + embedded + "<image x=\"5\" width=\"5\" height=\"5\" xlink:href=\"star.png\"/></g></svg>\n";
    FuzzSetup::writeSeed(folder, "undeclared.svg", undeclared);
    // gzip streams, unpacked by their content: a document, and zeros that
    // start none.
    FuzzSetup::writeSeed(folder, "packed.svgz", GzipFiles::gzip(undeclared));
    FuzzSetup::writeSeed(folder, "zeros.gz", GzipFiles::gzip(QByteArray(4096, '\0')));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup::start(*argc, *argv, writeSeeds);
    item = new ImageItem();
    item->svgpath = "input.svg";
    item->picture = QPixmap(1, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile file(TEMP_WORK_PATH + item->svgpath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    item->parseSVG();
    // The look at the document's pictures that every road drawing it takes
    // first; its links are found beside it. A gzip stream goes the picture
    // reader's way, which unpacks it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    if (bytes.startsWith("\x1f\x8b")) {
        QImageReader reader(file.fileName());
        QBuffer document;
        SvgPictures::bound(reader, document);
    } else {
        SvgPictures::bounded(bytes, TEMP_WORK_PATH);
    }
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    QPointF at;
    for (const PathItem* path : qAsConst(item->paths)) {
        at = path->draw(painter, at);
        CanvasRenderer::drawHandPlace(*item, at, QPoint(-20, 30));
    }
    painter.end();
    item->paths.clear();
    return 0;
}
