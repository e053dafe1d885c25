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

} // namespace X11

#endif // TEST_X11_H
