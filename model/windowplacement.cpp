#include "windowplacement.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>

QPoint WindowPlacement::centredTopLeft(const QRect& desktop, const QSize& size)
{
    return QPoint(desktop.x() + desktop.width() / 2 - size.width() / 2,
                  desktop.y() + desktop.height() / 2 - size.height() / 2);
}

QRect WindowPlacement::desktopRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

void WindowPlacement::centreOnDesktop(QWidget* window)
{
    if (window)
        window->move(centredTopLeft(desktopRect(), window->size()));
}

void WindowPlacement::setUpToolWindow(QWidget* window, const QSize& size)
{
    if (!window)
        return;
    window->setWindowIcon(QIcon(":/res/icon.png"));
    window->setFixedSize(size);
    centreOnDesktop(window);
    window->setWindowModality(Qt::ApplicationModal);
}
