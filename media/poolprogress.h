#ifndef POOLPROGRESS_H
#define POOLPROGRESS_H

#include <functional>

class QObject;
class QProgressDialog;

// Long work on the global thread pool behind a modal progress window. The task
// gets only what it was given when it starts and writes only files; the GUI
// thread keeps turning the window's event loop meanwhile.
class PoolProgress
{
public:
    // Returns once the window has closed. When the task has finished, the
    // window is reset and then onFinished runs on the GUI thread (while the
    // window's loop is still winding down). When the user cancels the wait,
    // onFinished never runs, however the task ends: it runs on, or is
    // dropped if it had not started yet.
    static void run(QProgressDialog* dialog, const std::function<void()>& task,
                    QObject* context, const std::function<void()>& onFinished);
};

#endif // POOLPROGRESS_H
