#ifndef TOOLPROCESS_H
#define TOOLPROCESS_H

#include <QProcess>

// A process that runs in a session of its own, apart from the program's
// terminal: a Ctrl+C there, or the terminal closing, is meant for the
// program, which ends its tools itself. Reached by such a signal, ffmpeg
// would stop early and leave a film cut short as if it were whole.
class ToolProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};

#endif // TOOLPROCESS_H
