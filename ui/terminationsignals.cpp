#include "terminationsignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the event loop.
int socketEnds[2] = {-1, -1};

void writeByte(int)
{
    // Nothing but a write is safe here; errno belongs to the code interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(socketEnds[0], &byte, 1);
    errno = saved;
}

void dropSignal(int) {}

} // namespace

QList<int> TerminationSignals::caughtSignals()
{
    return {SIGTERM, SIGINT, SIGHUP};
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // Non-blocking, so that a handler never waits on a full socket; closed on
    // exec, so that the tools the program runs do not hold it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, socketEnds) != 0) {
        qWarning() << "No socket pair for signals:" << std::strerror(errno);
        return;
    }
    notifier = new QSocketNotifier(socketEnds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);

    struct sigaction action = {};
    action.sa_handler = writeByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : caughtSignals()) {
        struct sigaction old = {};
        if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        if (::sigaction(number, &action, nullptr) == 0)
            caught << number;
    }
}

TerminationSignals::~TerminationSignals()
{
    // The event loop has ended and the program is on its way out: it still
    // waits for the work on its pool and then removes its working folder. A
    // second signal (Ctrl+C pressed again, a shutdown asking twice) must not
    // cut that short, so it is dropped. A handler of its own rather than
    // SIG_IGN: the tools that the pool's work still starts get the default
    // back when they start, and stay easy to end.
    struct sigaction drop = {};
    drop.sa_handler = dropSignal;
    sigemptyset(&drop.sa_mask);
    drop.sa_flags = SA_RESTART;
    for (int number : caught)
        ::sigaction(number, &drop, nullptr);
    for (int& end : socketEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationSignals::onSignal()
{
    char bytes[16];
    while (::read(socketEnds[1], bytes, sizeof bytes) > 0) {
    }
    qDebug() << "A signal ends the program";
    QCoreApplication::quit();
}
