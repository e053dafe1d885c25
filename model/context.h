#ifndef CONTEXT_H
#define CONTEXT_H

#include "pathitem.h"
#include "strokes.h"

#include <QDebug>

namespace svgpp { namespace tag { namespace coordinate { struct absolute; } } }

// What the SVG reader calls back while it walks one file: every path command,
// already absolute and without shorthands, becomes one PathItem, held by
// value: a document may hold hundreds of thousands of them.
class Context
{
public:
    // The strokes read so far; the context holds none after it.
    Strokes::Segments takePaths();

    void path_move_to(double x, double y, svgpp::tag::coordinate::absolute);
    void path_line_to(double x, double y, svgpp::tag::coordinate::absolute);
    void path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y,
                              svgpp::tag::coordinate::absolute);
    void path_quadratic_bezier_to(double x1, double y1, double x, double y,
                                  svgpp::tag::coordinate::absolute);
    void path_elliptical_arc_to(double rx, double ry, double xAxisRotation, bool largeArc,
                                bool sweep, double x, double y, svgpp::tag::coordinate::absolute);
    void path_close_subpath();
    void path_exit();

    template<class ElementTag>
    void on_enter_element(ElementTag)
    {
        qDebug() << "on_enter_element";
    }
    void on_exit_element();

    Strokes::Segments paths;
};

#endif // CONTEXT_H
