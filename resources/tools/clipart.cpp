// Build-time tool: fills one folder of the image library with clip art that
// the hand can draw.
//
//   scb_clipart out_folder count source_folder...
//
// The files directly inside the source folders are tried in name order, and
// the first <count> that pass are copied into out_folder under their own
// names. A picture passes when the program itself, loading it exactly as the
// library window does, gets a picture of a size that fits the canvas and
// strokes that lie on that picture. Files that the stroke reader cannot read
// (no SVG namespace, attributes it refuses) give no strokes; files whose
// shapes sit under transforms or a view box give strokes away from the
// picture, and the hand would draw beside it. Both are left out.
//
// The SVG files already in out_folder are removed first; sub-folders are left
// alone, since other runs of the tool fill them. The tool loads pictures into
// the working folder below TMPDIR and empties it, so it refuses to run unless
// TMPDIR is set (the build gives every run a folder of its own).
#include "imageitem.h"
#include "pathitem.h"
#include "utils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const qint64 kMaxFileBytes = 200 * 1024;
const int kMinSide = 64;
const int kMaxWidth = 640;
const int kMaxHeight = 480;
// Share of the strokes' box that must lie on the picture, and how closely
// it must match the box of what the picture paints (shared area over joint
// area): strokes that stray beside the picture widen it.
const double kMinInside = 0.9;
const double kMinMatch = 0.85;
// Share of the stroke ends that must fall on what the picture paints (the
// rest may end on the page between shapes), and share of the picture that
// must be painted at all (Qt's renderer leaves some fills out, and a picture
// of empty frames is nothing to draw).
const double kMinOnPaint = 0.9;
const double kMinPainted = 0.05;
const int kNear = 2;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// The point where a segment ends; arcs and moves draw nothing but still say
// where the hand goes.
QPointF endPoint(const PathItem& p)
{
    switch (p.kind) {
    case PATH_CUBIC_TO:
        return QPointF(p.values[4], p.values[5]);
    case PATH_QUAD_TO:
        return QPointF(p.values[2], p.values[3]);
    case PATH_ARC_TO:
        return QPointF(p.values[5], p.values[6]);
    default:
        return QPointF(p.values[0], p.values[1]);
    }
}

double area(const QRectF& r)
{
    return r.width() * r.height();
}

QRectF strokeBox(const Strokes& paths)
{
    int drawn = 0;
    qreal left = 1e12, top = 1e12, right = -1e12, bottom = -1e12;
    for (const PathItem* p : paths) {
        if (p->kind != PATH_MOVE_TO && p->kind != PATH_ARC_TO)
            ++drawn;
        const QPointF e = endPoint(*p);
        left = qMin(left, e.x());
        top = qMin(top, e.y());
        right = qMax(right, e.x());
        bottom = qMax(bottom, e.y());
    }
    if (drawn == 0)
        return QRectF();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QImage rendered(const QString& file, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(file).render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

bool paintedNear(const QImage& image, QPoint p)
{
    for (int y = p.y() - kNear; y <= p.y() + kNear; ++y) {
        for (int x = p.x() - kNear; x <= p.x() + kNear; ++x) {
            if (image.rect().contains(x, y) && qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// The hand draws the strokes where the reader puts them; they must lie on
// the picture as it is shown, not beside it (shapes under transforms).
bool strokesOnPicture(const Strokes& paths, const QImage& image)
{
    const QRectF box = strokeBox(paths);
    const QRectF picture(QPointF(0, 0), image.size());
    if (area(box) <= 0 || area(box & picture) / area(box) < kMinInside)
        return false;

    int painted = 0;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            ++painted;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (painted < kMinPainted * image.width() * image.height())
        return false;
    const QRectF paintedBox(QPointF(left, top), QPointF(right + 1, bottom + 1));
    const double joint = area(box | paintedBox);
    if (joint <= 0 || area(box & paintedBox) / joint < kMinMatch)
        return false;

    int on = 0;
    for (const PathItem* p : paths)
        on += paintedNear(image, endPoint(*p).toPoint());
    return on >= kMinOnPaint * paths.size();
}

// The stroke reader knows SVG elements only in the SVG namespace; a file
// that never names it gives no strokes, and is passed over without the cost
// of loading it.
bool namesSvgNamespace(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("http://www.w3.org/2000/svg");
}

bool passes(const QFileInfo& file)
{
    if (file.isSymLink() || file.size() > kMaxFileBytes || !namesSvgNamespace(file.filePath()))
        return false;
    // Loading renders the picture at its own size first: a page whose view
    // box is ten thousand units wide would take gigabytes, and is too big anyway.
    const QSize natural = QSvgRenderer(file.absoluteFilePath()).defaultSize();
    if (natural.width() > kMaxWidth || natural.height() > kMaxHeight)
        return false;
    ImageItem item;
    item.loadImage(file.absoluteFilePath());
    QFile::remove(TEMP_WORK_PATH + item.svgpath);
    if (item.picture.isNull())
        return false;
    // The picture itself is rendered with room to turn; the item's size is its natural one.
    const QSize size(qRound(item.naturalWidth), qRound(item.naturalHeight));
    if (size.width() < kMinSide || size.height() < kMinSide || size.width() > kMaxWidth
        || size.height() > kMaxHeight)
        return false;
    return strokesOnPicture(item.paths, rendered(file.absoluteFilePath(), size));
}

void removeOldPictures(QDir out)
{
    for (const QString& name : out.entryList({"*.svg"}, QDir::Files))
        out.remove(name);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("TMPDIR")) {
        std::fprintf(stderr, "scb_clipart: set TMPDIR to a folder of its own\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.at(2).toInt() <= 0) {
        std::fprintf(stderr, "usage: scb_clipart out_folder count source_folder...\n");
        return 2;
    }
    const QDir out(args.at(1));
    const int wanted = args.at(2).toInt();
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "scb_clipart: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    removeOldPictures(out);

    // The reader reports every element and every refusal; none of it is news here.
    qInstallMessageHandler(dropMessage);
    const int savedErr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    Utils::clearTemp();

    int copied = 0, tried = 0;
    for (int i = 3; i < args.size() && copied < wanted; ++i) {
        const QDir source(args.at(i));
        const QFileInfoList files = source.entryInfoList({"*.svg"}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            if (copied == wanted)
                break;
            ++tried;
            if (out.exists(file.fileName()) || !passes(file))
                continue;
            if (QFile::copy(file.absoluteFilePath(), out.filePath(file.fileName())))
                ++copied;
        }
    }
    Utils::clearTemp();

    dup2(savedErr, 2);
    std::fprintf(stderr, "scb_clipart: %s: %d of %d pictures\n", qPrintable(out.path()), copied,
                 tried);
    return copied > 0 ? 0 : 1;
}
