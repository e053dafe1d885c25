#ifndef TOOLPROCESS_H
#define TOOLPROCESS_H

#include <QProcess>

#include <sys/types.h>

// A process that runs in a session of its own, apart from the program's
// terminal: a Ctrl+C there, or the terminal closing, is meant for the
// program, which ends its tools itself. Reached by such a signal, ffmpeg
// would stop early and leave a film cut short as if it were whole.
//
// It never outlives the program: the kernel kills it when the thread that
// started it ends, and the process with it, however that happens (a crash,
// SIGKILL). Left running, a tool would go on writing into a working folder
// that nothing removes any more.
class ToolProcess : public QProcess
{
public:
    explicit ToolProcess(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    // Taken before the fork: in the child, the parent it must still have.
    pid_t starter;
};

#endif // TOOLPROCESS_H
