#ifndef TERMINATIONSIGNALS_H
#define TERMINATIONSIGNALS_H

#include <QList>
#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, a Ctrl+C in a terminal) end the
// program as a quit does: the event loop returns, main returns and the
// working folder goes with the program. Nothing is asked. The signal handler
// only writes a byte into a socket pair; the application's event loop reads
// it and quits. A signal that the program was started ignoring (nohup, a
// background job) stays ignored. Once the instance has gone (main has
// returned from the event loop), further signals are dropped until the
// program has ended, its working folder removed. One instance at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    static QList<int> caughtSignals();

private:
    void onSignal();

    QSocketNotifier* notifier = nullptr;
    QList<int> caught;
};

#endif // TERMINATIONSIGNALS_H
