#include "poolprogress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QtConcurrent>

namespace {

// The waits running now, one inside another or not. GUI thread only.
int waitsRunning = 0;

class Waiting
{
public:
    Waiting() { ++waitsRunning; }
    ~Waiting() { --waitsRunning; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// A progress window that stays until its owner takes it away. Hidden, it
// would no longer be modal, and every window would take input again while
// the wait goes on.
class StayingProgressDialog : public QProgressDialog
{
public:
    // Escape, and everything else that would reject the window.
    void reject() override {}

protected:
    // The title bar's close button.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

bool PoolProgress::wait(QProgressDialog* dialog, const QFuture<void>& work, QObject* context,
                        const std::function<void()>& onFinished)
{
    const QPointer<QObject> alive(context);
    bool finished = false;
    {
        const Waiting waiting;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, dialog, [&finished, dialog]() {
            finished = true;
            dialog->reset();
        });
        // The dialog's Cancel is not passed on to the future: cancelling it
        // would drop work that the pool has not started yet, and its files
        // with it.
        QObject::connect(&watcher, &QFutureWatcher<void>::progressRangeChanged, dialog,
                         &QProgressDialog::setRange);
        QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, dialog,
                         &QProgressDialog::setValue);
        watcher.setFuture(work);
        dialog->exec();
        // After a cancel the work runs on, but nothing may answer for it any more.
        watcher.disconnect();
    }
    if (!finished || !alive)
        return false;
    onFinished();
    return true;
}

bool PoolProgress::run(QProgressDialog* dialog, const std::function<void()>& task,
                       QObject* context, const std::function<void()>& onFinished)
{
    return wait(dialog, QtConcurrent::run(task), context, onFinished);
}

void PoolProgress::waitToEnd(const QFuture<void>& work, const QString& title,
                             const QString& label)
{
    if (work.isFinished())
        return;
    const Waiting waiting;
    StayingProgressDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setCancelButton(nullptr);
    dialog.setRange(0, 0);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Wakes the wait below when the work ends.
    QFutureWatcher<void> watcher;
    watcher.setFuture(work);
    dialog.show();
    // Events are handled rather than the thread blocked: the windows keep
    // painting. Not in an event loop of its own: a quit (a termination
    // signal, say) ends every loop that runs, and the caller would go on
    // under the work. A quit asked meanwhile ends the main loop once the
    // caller has returned to it.
    while (!work.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool PoolProgress::isWaiting()
{
    return waitsRunning > 0;
}
