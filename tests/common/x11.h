#ifndef TEST_X11_H
#define TEST_X11_H

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Skips a real-window test where there is no X display, and fails it where the
// test command should have started one. Used in initTestCase.
#define SCB_NEED_X_DISPLAY()                                                                 \
    do {                                                                                     \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                        \
            if (qEnvironmentVariableIsSet("SCB_REQUIRE_DISPLAY"))                            \
                QFAIL("no X display although the test command should have started one");    \
            QSKIP("needs an X display; scripts/run-tests.sh starts one");                   \
        }                                                                                    \
    } while (false)

// The same for a test that starts its own Xvfb and matchbox: skips where they
// could not start, fails where the test command should have had them.
#define SCB_NEED_OWN_DISPLAY(started)                                                         \
    do {                                                                                     \
        if (!(started)) {                                                                    \
            if (qEnvironmentVariableIsSet("SCB_REQUIRE_DISPLAY"))                            \
                QFAIL("Xvfb and matchbox-window-manager are needed and did not start");      \
            QSKIP("needs Xvfb and matchbox-window-manager");                                \
        }                                                                                    \
    } while (false)

// For real-window checks on the X display that the test command starts.
namespace X11 {

// Standard output of a helper program such as xwininfo.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Geometry of the largest window with this title, from xwininfo; empty when
// there is none yet.
inline QRect findWindow(const QString& title)
{
    const QString tree = run("xwininfo", {"-root", "-tree"});
    const QRegularExpression line("\"" + QRegularExpression::escape(title)
                                  + "\".*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)");
    QRect best;
    auto it = line.globalMatch(tree);
    while (it.hasNext()) {
        const auto m = it.next();
        const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                      m.captured(2).toInt());
        if (r.width() * r.height() > best.width() * best.height())
            best = r;
    }
    return best;
}

// The screen as drawn, saved as the PNG file png; null when it fails. Taken
// with ffmpeg, since xwd shows Qt's dialogs as black boxes.
inline QImage captureScreen(const QString& png)
{
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-f", "x11grab", "-video_size",
                            QString("%1x%2").arg(size.width()).arg(size.height()), "-i",
                            qEnvironmentVariable("DISPLAY"), "-frames:v", "1", png});
    ffmpeg.closeWriteChannel();
    ffmpeg.waitForFinished(30000);
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// An X server with a window manager of the test's own, so that no other
// real-window test shares its screen (and its pointer). Made before the
// application object, which connects to it.
class OwnDisplay
{
public:
    OwnDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // Xvfb picks a free display itself and writes its number to the pipe.
        xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      "1280x1024x24", "-nolisten", "tcp"});
        close(fds[1]);
        std::string number;
        char c;
        while (xvfb > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        startWindowManager();
    }

    // Ends the window manager: windows that pass the focus back and forth
    // through it stop doing so.
    void stopWindowManager()
    {
        if (wm > 0) {
            kill(wm, SIGTERM);
            waitpid(wm, nullptr, 0);
        }
        wm = -1;
    }

    void startWindowManager()
    {
        wm = spawn({"matchbox-window-manager", "-use_titlebar", "no"});
        // Qt reads which hints the window manager supports once, when it
        // connects: a program that comes before the window manager's own
        // announcement never asks it to activate a window, and does not
        // behave as it does on a desktop. On a loaded machine the window
        // manager may also find the new display not yet answering, and end:
        // it is started again.
        for (int i = 0; wm > 0 && i < 200 && !managed(); ++i) {
            if (waitpid(wm, nullptr, WNOHANG) == wm)
                wm = spawn({"matchbox-window-manager", "-use_titlebar", "no"});
            usleep(50000);
        }
    }

    ~OwnDisplay()
    {
        for (pid_t pid : {wm, xvfb}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    bool started() const { return !name.empty() && wm > 0; }

    std::string name;

private:
    // The window manager has announced itself on the root window.
    static bool managed()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args{"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        const bool started =
            posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string out;
        char buffer[256];
        ssize_t n;
        while (started && (n = read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(n));
        close(fds[0]);
        if (started)
            waitpid(pid, nullptr, 0);
        return out.find("window id") != std::string::npos;
    }

    static pid_t spawn(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
    }

    pid_t xvfb = -1;
    pid_t wm = -1;
};

} // namespace X11

#endif // TEST_X11_H
