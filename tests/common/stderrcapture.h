#ifndef STDERRCAPTURE_H
#define STDERRCAPTURE_H

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Sends the process's standard error (or output) into a file while it lives;
// text() gives what was written. Lets tests read what goes to the terminal.
class FdCapture
{
public:
    explicit FdCapture(int fd = STDERR_FILENO)
        : fd(fd)
    {
        file.open();
        std::fflush(nullptr);
        saved = dup(fd);
        dup2(file.handle(), fd);
    }
    ~FdCapture() { restore(); }

    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(nullptr);
        dup2(saved, fd);
        close(saved);
        saved = -1;
    }

    int fd;
    int saved = -1;
    QTemporaryFile file;
};

#endif // STDERRCAPTURE_H
