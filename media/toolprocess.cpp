#include "toolprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ToolProcess::ToolProcess(QObject* parent)
    : QProcess(parent)
    , starter(::getpid())
{
}

void ToolProcess::setupChildProcess()
{
    // In the child, between fork and exec: a new session is a new process
    // group too, and has no controlling terminal.
    ::setsid();
    // The death signal is the parent thread's: the runner waits in the
    // thread that started the tool until the tool has ended.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended between the fork and the line above: the
    // child then has another parent already, and no death signal will come.
    if (::getppid() != starter)
        ::_exit(127);
}
