/*
 * Makes a synthetic picture that depends only on its size and seed, since all randomness comes
 * from one generator seeded once. Painting happens in two passes: QPainter draws a vertical
 * gradient and 60 shaded shapes, then the painter is ended. Grain is then added pixel by pixel
 * directly on the scan lines. The shapes consume the random values first and the grain after them,
 * so reordering the passes changes every image.
 */
#ifndef PHOTOGRAPH_H
#define PHOTOGRAPH_H

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace BenchTools {

// A picture like a photograph: soft gradients, overlapping shapes with
// shading and a fine grain, so that it has edges where a camera picture has
// them, and noise where it has it.
inline QImage photograph(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(80, 130, 200));
    sky.setColorAt(0.6, QColor(220, 210, 190));
    sky.setColorAt(1, QColor(90, 110, 60));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    // For example, a width of 1280 gives 32, so radii fall between 32 and just under 224. A width
    // below 40 gives 0, and every shape then has zero size.
    const int unit = size.width() / 40;
    for (int i = 0; i < 60; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        const double radius = unit * (1 + random.bounded(6.0));
        // The bright centre is moved up and left by a third of the radius, so each shape looks lit
        // from its top-left.
        QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
        const QColor colour(random.bounded(256), random.bounded(256), random.bounded(256));
        shade.setColorAt(0, colour.lighter(140));
        shade.setColorAt(1, colour.darker(160));
        painter.setBrush(shade);
        // Shapes 0, 3, 6 and so on are rectangles, which makes 20 of the 60.
        if (i % 3 == 0)
            painter.drawRect(QRectF(centre, QSizeF(radius * 1.6, radius)));
        else
            painter.drawEllipse(centre, radius, radius * 0.7);
    }
    // The painter must be ended before the pixels are written directly.
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 holds one 32-bit QRgb per pixel, so a scan line can be read as a QRgb
        // array.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The upper bound is exclusive, so the offset runs from -6 to 6. The same offset goes
            // to all three channels, and qBound clamps the result, so a red of 3 with -6 becomes
            // 0.
            const int grain = random.bounded(-6, 7);
            line[x] = qRgb(qBound(0, qRed(line[x]) + grain, 255),
                           qBound(0, qGreen(line[x]) + grain, 255),
                           qBound(0, qBlue(line[x]) + grain, 255));
        }
    }
    return image;
}

} // namespace BenchTools

#endif // PHOTOGRAPH_H
