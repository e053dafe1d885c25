#ifndef TEST_PROCESSES_H
#define TEST_PROCESSES_H

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

// The running processes of this machine, as /proc lists them.
namespace TestProcesses {

// Ids of the running processes whose command line holds the text (never this
// process): the tools that a program started on files of its own folder.
inline QList<qint64> mentioning(const QString& text)
{
    QList<qint64> ids;
    const QByteArray needle = QFile::encodeName(text);
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 id = entry.toLongLong(&isNumber);
        if (!isNumber || id == QCoreApplication::applicationPid())
            continue;
        QFile commandLine("/proc/" + entry + "/cmdline");
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(needle))
            ids << id;
    }
    return ids;
}

// Ends tools that a test's own program left running, so that a failed test
// does not leave them working for hours.
inline void killAll(const QList<qint64>& ids)
{
    for (qint64 id : ids)
        ::kill(pid_t(id), SIGKILL);
}

// Does the process catch this signal with a handler of its own?
inline bool catches(qint64 id, int signal)
{
    QFile status(QString("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// Is this signal waiting to be taken by the process? False once a handler
// has it, and for a process that has gone.
inline bool pending(qint64 id, int signal)
{
    QFile status(QString("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            && ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1))
            return true;
    }
    return false;
}

// The writing end of a named pipe, opened once a reader has opened the
// other end (the writer never waits for one that never comes): -1 when none
// did within waitMs, or the reader named (when one is) ended first.
inline int openPipeForWriting(const QString& pipe, int waitMs, qint64 reader = 0)
{
    QElapsedTimer waited;
    waited.start();
    int fd = -1;
    while ((fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (errno != ENXIO || waited.elapsed() > waitMs
            || (reader && !mentioning(pipe).contains(reader)))
            return -1;
        QThread::msleep(5);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Writes the bytes into a pipe; false when the reader closed its end first.
inline bool writeToPipe(int fd, const QByteArray& bytes)
{
    const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    std::signal(SIGPIPE, oldHandler);
    return done == bytes.size();
}

// Gives the tool that reads a named pipe the first bytes of its input, waits
// until it has written part of its output (written() above 0), then kills it
// and closes the pipe. True when it killed a tool that had written something.
inline bool killWhileWriting(const QString& pipe, const QByteArray& part,
                             const std::function<qint64()>& written, int waitMs)
{
    const int fd = openPipeForWriting(pipe, waitMs);
    if (fd < 0)
        return false;
    writeToPipe(fd, part);
    QElapsedTimer waited;
    waited.start();
    while (written() <= 0 && waited.elapsed() < waitMs)
        QThread::msleep(5);
    const bool wrote = written() > 0;
    bool killed = false;
    for (qint64 id : mentioning(pipe))
        killed = ::kill(pid_t(id), SIGKILL) == 0 || killed;
    ::close(fd);
    return wrote && killed;
}

// A road measured in a run of this test program that does nothing else: the
// run prints its peak memory first ("peak <MB>"), then what it made.
struct MeasuredRun
{
    bool ended = false;
    int exitCode = -1;
    QStringList lines;
    // 0 when the run printed no peak.
    int peakMb() const
    {
        const QString first = lines.value(0);
        return first.startsWith("peak ") ? first.section(' ', 1).toInt() : 0;
    }
};

// Is this program built with the address sanitizer?
inline bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Lets the process take no more than megabytes of address space besides
// what it has mapped now: an allocation past them fails, however little
// of it would be touched. False when the limit could not be set.
inline bool limitAddressSpace(int megabytes)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmSize:"))
            continue;
        const qint64 kilobytes = line.mid(7).trimmed().split(' ').value(0).toLongLong();
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t((kilobytes << 10) + (qint64(megabytes) << 20));
        return kilobytes > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    return false;
}

// A limit on a child's peak, measured in a plain build, as it stands under
// the address sanitizer. The sanitizer keeps a shadow byte for every eight of
// memory and red zones around every block (together a third to a half more
// for the program's many small blocks) and holds freed blocks in quarantine,
// up to 256 MB: the roads measured here took 1.3 to 2.4 times their plain
// peak, 1.3 times plus 250 MB at most.
inline int peakLimitMb(int plainMb)
{
    return sanitized() ? plainMb * 3 / 2 + 256 : plainMb;
}

// The child's first line.
inline QString peakLine()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return QString("peak %1").arg(usage.ru_maxrss / 1024);
}

// Runs this test program again with the variables set, which tell it to
// measure one road.
inline MeasuredRun measureInChild(const QList<QPair<QString, QString>>& variables)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& variable : variables)
        env.insert(variable.first, variable.second);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    MeasuredRun run;
    run.ended = child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    return run;
}

} // namespace TestProcesses

#endif // TEST_PROCESSES_H
