#include "cannyedgesvgwriter.h"

#include "utils.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QTextStream>
#include <QtConcurrent>

#include <cstdlib>

namespace {

// Decimal digits of a coordinate (never negative) at p; returns the end.
char* appendNumber(char* p, int value)
{
    char digits[12];
    int n = 0;
    unsigned v = unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *p++ = digits[--n];
    return p;
}

// A point of a polyline: the command letter, x, a blank, y and a blank.
void appendPoint(QString& path, char command, int x, int y)
{
    char text[32];
    char* p = text;
    *p++ = command;
    p = appendNumber(p, x);
    *p++ = ' ';
    p = appendNumber(p, y);
    *p++ = ' ';
    path += QLatin1String(text, int(p - text));
}

// The sketch's name in the working folder, taken when the sketch is written.
QString newSketchPath()
{
    return TEMP_WORK_PATH + Utils::getSecondsName("element-", ".svg");
}

} // namespace

CannyEdgeSVGWriter::Picture CannyEdgeSVGWriter::embed(const QImage& source)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG", -1);
    return {source.width(), source.height(), png.toBase64()};
}

CannyEdgeSVGWriter::Picture CannyEdgeSVGWriter::embedFile(const QString& sourcePath)
{
    // Read as an image, not a pixmap, so that this may run on a worker thread.
    return embed(QImageReader(sourcePath).read());
}

CannyEdgeSVGWriter::CannyEdgeSVGWriter()
    : background(QColor(255, 255, 255, 255).rgba())
{
}

CannyEdgeSVGWriter::~CannyEdgeSVGWriter() = default;

bool CannyEdgeSVGWriter::save(QImage source, QImage edges, QString file)
{
    // The picture is made on the pool while this thread traces. A waiting
    // thread runs a task that has not started yet itself, so this also holds
    // on a worker thread and when the pool is busy.
    const QFuture<Picture> picture = QtConcurrent::run(&CannyEdgeSVGWriter::embed, source);
    traceFromEmpty(edges);
    return write(picture.result(), file);
}

bool CannyEdgeSVGWriter::save(const Picture& source, QImage edges, QString file)
{
    traceFromEmpty(edges);
    return write(source, file);
}

QString CannyEdgeSVGWriter::writeSketch(const QString& sourcePath, const QImage& edges)
{
    const QString file = newSketchPath();
    // Read and made on the pool while this thread traces.
    const QFuture<Picture> source = QtConcurrent::run(&CannyEdgeSVGWriter::embedFile, sourcePath);
    CannyEdgeSVGWriter writer;
    writer.traceFromEmpty(edges);
    return writer.writeSketchFile(source.result(), file);
}

QString CannyEdgeSVGWriter::writeSketch(const Picture& source, const QImage& edges)
{
    const QString file = newSketchPath();
    CannyEdgeSVGWriter writer;
    writer.traceFromEmpty(edges);
    return writer.writeSketchFile(source, file);
}

QString CannyEdgeSVGWriter::writeSketchFile(const Picture& source, const QString& file) const
{
    if (!write(source, file)) {
        qWarning() << "Cannot write the sketch" << file;
        return QString();
    }
    return file;
}

void CannyEdgeSVGWriter::traceFromEmpty(const QImage& edges)
{
    currentPath.clear();
    allPaths.clear();
    pointCount = 0;
    if (!edges.isNull())
        trace(edges);
    image = QImage();
}

void CannyEdgeSVGWriter::trace(const QImage& edges)
{
    // A copy of its own in one 32-bit format: pixels are consumed as they are
    // walked, and the caller's picture stays as it was.
    image = edges.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    if (h - 2 < 3 || w - 2 < 3)
        return;
    // The two outermost rows and columns never start a polyline; a walk from
    // inside may still reach them.
    for (int y = 2; y <= h - 3; ++y) {
        for (int x = 2; x <= w - 3; ++x) {
            if (isEmpty(x, y))
                continue;
            currentPath.clear();
            pointCount = 0;
            move(x, y);
            follow(x, y);
            // Shorter polylines are specks of noise; their pixels stay consumed.
            if (pointCount > 10)
                allPaths += currentPath;
        }
    }
}

void CannyEdgeSVGWriter::move(int x, int y)
{
    appendPoint(currentPath, 'M', x, y);
    lastX = x;
    lastY = y;
    add(x, y);
}

void CannyEdgeSVGWriter::add(int x, int y)
{
    appendPoint(currentPath, 'L', x, y);
    lastX = x;
    lastY = y;
    ++pointCount;
}

void CannyEdgeSVGWriter::follow(int x, int y)
{
    // Depth first: neighbours by dx from -1 to 1, and dy from -1 to 1 within,
    // the point itself included. A neighbour is joined to the last written
    // point only while the point whose neighbours are looked at lies within 5
    // (city-block) of it; otherwise that point's walk ends.
    const int w = image.width();
    const int h = image.height();
    walk.clear();
    walk.push_back({x, y, 0});
    while (!walk.empty()) {
        Step& step = walk.back();
        if (step.next == 9) {
            walk.pop_back();
            continue;
        }
        const int i = step.next++;
        const int c = step.x + i / 3 - 1;
        const int d = step.y + i % 3 - 1;
        if (c < 0 || d < 0 || c >= w || d >= h || isEmpty(c, d))
            continue;
        consume(c, d);
        if (std::abs(lastX - step.x) + std::abs(lastY - step.y) > 5) {
            walk.pop_back();
            continue;
        }
        add(c, d);
        walk.push_back({c, d, 0});
    }
}

bool CannyEdgeSVGWriter::isEmpty(int x, int y) const
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] == background;
}

void CannyEdgeSVGWriter::consume(int x, int y)
{
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = background;
}

bool CannyEdgeSVGWriter::write(const Picture& source, const QString& file) const
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString w = QString::number(source.width);
    const QString h = QString::number(source.height);
    QTextStream stream(&out);
    stream << "<svg version=\"1.1\" baseProfile=\"tiny\" id=\"Layer_1\" x=\"0px\" y=\"0px\""
           << " width=\"" << w << "px\" height=\"" << h << "px\""
           << " viewBox=\"0 0 " << w << " " << h << "\""
           << " xmlns=\"http://www.w3.org/2000/svg\""
           << " xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
           << " <path fill=\"none\" stroke=\"#000000\" stroke-opacity=\"1\" stroke-width=\"1\" d=\""
           << allPaths << "\"/>\n"
           << "<image width=\"" << w << "\" height=\"" << h
           << "\" xlink:href=\"data:image/png;base64,"
           // As Latin-1 text: a byte array would go through a much slower
           // UTF-8 decoding, megabytes of it for a photograph.
           << QLatin1String(source.pngBase64) << "\"/>"
           << "</svg>" << Qt::endl;
    return stream.status() == QTextStream::Ok && out.error() == QFileDevice::NoError;
}
