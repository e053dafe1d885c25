#include "poolprogress.h"

#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent>

void PoolProgress::run(QProgressDialog* dialog, const std::function<void()>& task,
                       QObject* context, const std::function<void()>& onFinished)
{
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, dialog, &QProgressDialog::reset);
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, context, onFinished);
    QObject::connect(dialog, &QProgressDialog::canceled, &watcher, &QFutureWatcher<void>::cancel);
    QObject::connect(&watcher, &QFutureWatcher<void>::progressRangeChanged, dialog,
                     &QProgressDialog::setRange);
    QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, dialog,
                     &QProgressDialog::setValue);
    watcher.setFuture(QtConcurrent::run(task));
    dialog->exec();
    // A cancelled future still reports finished: nothing may answer for it.
    watcher.disconnect();
}
