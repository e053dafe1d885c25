#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where tool windows go: every one of them is of fixed size and centred on
// the whole desktop (all screens together), so it opens in the same place
// whichever screen the main window is on.
class WindowPlacement
{
public:
    // The top-left corner that centres a window of the given size on the
    // given desktop; both halves are taken in whole pixels, rounded down.
    static QPoint centredTopLeft(const QRect& desktop, const QSize& size);

    // The rectangle of all screens together; empty when there is no screen.
    static QRect desktopRect();

    // Moves the window so that it is centred on the desktop at its current size.
    static void centreOnDesktop(QWidget* window);

    // What every tool window does once when it is built: the program's icon,
    // the given fixed size, centred on the desktop, application-modal, and
    // owned at every show by the window it is opened from (ownerFor).
    static void setUpToolWindow(QWidget* window, const QSize& size);

    // The window a parentless tool window belongs to when it is shown: the
    // active window, else the visible main window; null when there is none.
    static QWidget* ownerFor(const QWidget* window);
};

#endif // WINDOWPLACEMENT_H
