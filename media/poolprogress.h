#ifndef POOLPROGRESS_H
#define POOLPROGRESS_H

#include <QFuture>

#include <functional>

class QObject;
class QProgressDialog;
class QString;

// Long work on the global thread pool behind a modal progress window. The task
// gets only what it was given when it starts and writes only files; the GUI
// thread keeps turning the window's event loop meanwhile.
//
// While any wait runs, no project action may start: the caller of the wait
// goes on from where it stood once the wait is over, and would find the
// project changed under it. The windows are modal; isWaiting() lets the
// actions refuse whatever reaches them on another road.
class PoolProgress
{
public:
    // Returns once the window has closed. When the work has finished, the
    // window is reset and then, with the wait over, onFinished runs on the
    // GUI thread (unless context has gone meanwhile). Cancel (its button,
    // Escape, closing the window) only ends the wait: the work runs to its
    // end and leaves its files, but onFinished never runs. True when
    // onFinished ran; false when the wait ended first (Cancel, or the
    // application quitting), so that a caller can stop work of its own.
    static bool wait(QProgressDialog* dialog, const QFuture<void>& work, QObject* context,
                     const std::function<void()>& onFinished);
    // Starts the task on the pool and waits for it as above.
    static bool run(QProgressDialog* dialog, const std::function<void()>& task,
                    QObject* context, const std::function<void()>& onFinished);
    // Waits for work that must end before the caller goes on (it reads files
    // that the caller is about to change), behind an application-modal window
    // that nothing but the work's end takes away: it has no Cancel, and
    // Escape and closing it do nothing.
    static void waitToEnd(const QFuture<void>& work, const QString& title, const QString& label);
    // True while one of the waits above runs.
    static bool isWaiting();
};

#endif // POOLPROGRESS_H
