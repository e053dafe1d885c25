/*
 * A stroke segment keeps its kind and up to seven numbers. draw strokes it from the previous
 * segment's end as a one-segment QPainterPath and returns its end, so segments chain.
 */
#include "pathitem.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

PathItem::PathItem(int kind, std::initializer_list<double> numbers)
    : kind(kind)
{
    // Extra numbers are dropped and missing ones stay 0: a quad built from {1, 2, 3, 4} ends at
    // (3, 4).
    std::copy_n(numbers.begin(), std::min(numbers.size(), values.size()), values.begin());
}

QPointF PathItem::draw(QPainter& painter, QPointF start) const
{
    QPainterPath path(start);
    switch (kind) {
    case PATH_MOVE_TO:
        return point(0);
    case PATH_LINE_TO:
        path.lineTo(point(0));
        painter.drawPath(path);
        return point(0);
    case PATH_CUBIC_TO:
        path.cubicTo(point(0), point(2), point(4));
        painter.drawPath(path);
        return point(4);
    case PATH_QUAD_TO:
        path.quadTo(point(0), point(2));
        painter.drawPath(path);
        return point(2);
    case PATH_ARC_TO:
        // Arcs show only in the picture that fades in over the strokes.
        return point(5);
    default:
        return start;
    }
}
