#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process can grow past a number of bytes:
// writes beyond fail as on a full disk. Unlike file permissions this holds
// for root too, so tests of failed writes run under CI's root as well.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool isSet() const { return ok; }

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    bool ok = false;
};

#endif // FILESIZELIMIT_H
