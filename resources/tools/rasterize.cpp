// Build-time tool: renders one of our SVG drawings into a PNG of a given
// height on a transparent ground, keeping the drawing's aspect ratio.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Set before the QGuiApplication is built so that Qt uses the offscreen platform and the tool
    // runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: scb_rasterize in.svg out.png height [width]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "scb_rasterize: cannot read %s\n", argv[1]);
        return 1;
    }
    const int height = QByteArray(argv[3]).toInt();
    const QSizeF natural = renderer.viewBoxF().size();
    // Without a width argument the view box's aspect ratio is kept: height 64 on a 200 x 100 view
    // box gives qRound(64 * 200 / 100) = 128.
    int width = argc > 4 ? QByteArray(argv[4]).toInt()
                         : qRound(height * natural.width() / natural.height());
    // toInt gives 0 for text that is not a number, so a non-numeric height or width also ends here
    // with exit code 2.
    if (height <= 0 || width <= 0) {
        std::fprintf(stderr, "scb_rasterize: bad size\n");
        return 2;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawing is stretched to the whole image, so an explicit width can change its aspect
    // ratio.
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Creates any missing parent folders of the output, so that it can be written into a folder
    // that does not exist yet.
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "scb_rasterize: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
