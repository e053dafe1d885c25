#include "windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// A dialog-type window that names no owner is declared transient for the
// program's hidden leader window. Window managers such as matchbox then keep
// handing the focus back to it while a file, colour or message dialog opened
// over it asks for the focus too: the two swap the focus endlessly and the
// program freezes. Naming the window the tool window was opened from as its
// owner, at every show, gives the window manager one chain to follow.
class OwnerAtShow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Sent before the window is mapped, while its owner can still be told.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            nameOwner(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void nameOwner(QWidget* window)
    {
        QWindow* handle = window->windowHandle();
        if (!handle || window->parentWidget())
            return;
        QWidget* owner = WindowPlacement::ownerFor(window);
        QWindow* ownerHandle = owner ? owner->windowHandle() : nullptr;
        // An owner that this window owns in turn would close a loop.
        if (ownerHandle && handle->isAncestorOf(ownerHandle, QWindow::IncludeTransients))
            ownerHandle = nullptr;
        handle->setTransientParent(ownerHandle);
    }
};

} // namespace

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
    window->installEventFilter(new OwnerAtShow(window));
}

QWidget* WindowPlacement::ownerFor(const QWidget* window)
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->isVisible())
        return active;
    // Shown while the program is not the active one: the main window.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    }
    return nullptr;
}
