#include "poolprogress.h"

#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent>

bool PoolProgress::wait(QProgressDialog* dialog, const QFuture<void>& work, QObject* context,
                        const std::function<void()>& onFinished)
{
    QFutureWatcher<void> watcher;
    bool handled = false;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, dialog, &QProgressDialog::reset);
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, context, [&handled, onFinished]() {
        handled = true;
        onFinished();
    });
    // The dialog's Cancel is not passed on to the future: cancelling it would
    // drop work that the pool has not started yet, and its files with it.
    QObject::connect(&watcher, &QFutureWatcher<void>::progressRangeChanged, dialog,
                     &QProgressDialog::setRange);
    QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, dialog,
                     &QProgressDialog::setValue);
    watcher.setFuture(work);
    dialog->exec();
    // After a cancel the work runs on, but nothing may answer for it any more.
    watcher.disconnect();
    return handled;
}

bool PoolProgress::run(QProgressDialog* dialog, const std::function<void()>& task,
                       QObject* context, const std::function<void()>& onFinished)
{
    return wait(dialog, QtConcurrent::run(task), context, onFinished);
}
