#ifndef PATHITEM_H
#define PATHITEM_H

#include <QPointF>

#include <array>
#include <initializer_list>

class QPainter;

// The kind of one stroke segment.
enum PATH_TYPE {
    PATH_MOVE_TO = 0,
    PATH_LINE_TO = 1,
    PATH_CUBIC_TO = 2,
    PATH_QUAD_TO = 3,
    PATH_ARC_TO = 4
};

// One stroke segment of an item, in the SVG file's own user units.
// values[0..6] are the numbers 1 to 7:
//   move, line: the point in 1, 2
//   cubic: first control 1, 2; second control 3, 4; end 5, 6
//   quad: control 1, 2; end 3, 4
//   arc: radii 1, 2; x-axis rotation 3; large-arc flag 4; sweep flag 5; end 6, 7
class PathItem
{
public:
    PathItem() = default;
    PathItem(int kind, std::initializer_list<double> numbers);

    // Strokes this segment from start with the painter's pen and brush and
    // returns where the next segment starts. Moves and arcs draw nothing.
    QPointF draw(QPainter& painter, QPointF start) const;

    int kind = PATH_MOVE_TO;
    std::array<double, 7> values{};

private:
    QPointF point(int first) const { return QPointF(values[first], values[first + 1]); }
};

#endif // PATHITEM_H
