#ifndef TEST_PIXELS_H
#define TEST_PIXELS_H

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

// Colours looked for in rendered pictures and screenshots, where smoothing
// and blending move a drawn colour a little.
namespace Pixels {

// The sum of the red, green and blue differences.
inline int distance(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green())
           + std::abs(qBlue(a) - b.blue());
}

inline bool near(QRgb a, const QColor& b, int tolerance = 30)
{
    return distance(a, b) <= tolerance;
}

// How many pixels of the area are within the tolerance of the colour.
inline int countNear(const QImage& image, const QRect& area, const QColor& colour,
                     int tolerance = 30)
{
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(image.pixel(x, y), colour, tolerance);
    return n;
}

} // namespace Pixels

#endif // TEST_PIXELS_H
