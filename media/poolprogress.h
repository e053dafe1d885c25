#ifndef POOLPROGRESS_H
#define POOLPROGRESS_H

#include <QFuture>

#include <functional>

class QObject;
class QProgressDialog;

// Long work on the global thread pool behind a modal progress window. The task
// gets only what it was given when it starts and writes only files; the GUI
// thread keeps turning the window's event loop meanwhile.
class PoolProgress
{
public:
    // Returns once the window has closed. When the work has finished, the
    // window is reset and then onFinished runs on the GUI thread (while the
    // window's loop is still winding down). Cancel only ends the wait: the
    // work runs to its end and leaves its files, but onFinished never runs.
    // True when onFinished ran; false when the wait ended first (Cancel, or
    // the application quitting), so that a caller can stop work of its own.
    static bool wait(QProgressDialog* dialog, const QFuture<void>& work, QObject* context,
                     const std::function<void()>& onFinished);
    // Starts the task on the pool and waits for it as above.
    static bool run(QProgressDialog* dialog, const std::function<void()>& task,
                    QObject* context, const std::function<void()>& onFinished);
};

#endif // POOLPROGRESS_H
