#include "toolprocess.h"

#include <unistd.h>

void ToolProcess::setupChildProcess()
{
    // In the child, between fork and exec: a new session is a new process
    // group too, and has no controlling terminal.
    ::setsid();
}
