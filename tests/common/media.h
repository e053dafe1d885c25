#ifndef TEST_MEDIA_H
#define TEST_MEDIA_H

#include "utils.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// Small media made with the real ffmpeg while a test runs.
namespace TestMedia {

inline bool runFfmpeg(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Utils::ffmpegPath(), QStringList() << "-y" << "-loglevel" << "error" << args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A stereo sine tone as MP3, at ffmpeg's level of 1/8 full scale.
inline bool makeTone(const QString& path, double seconds, int frequency = 440)
{
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
                      "-ac", "2", "-ab", "128000", "-ar", "44100", path});
}

// A 160x120 test clip at 25 fps, with a tone when withSound is set.
inline bool makeClip(const QString& path, double seconds, bool withSound)
{
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25"};
    if (withSound)
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440";
    args << "-t" << QString::number(seconds) << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p";
    if (withSound)
        args << "-c:a" << "aac";
    args << path;
    return runFfmpeg(args);
}

// What ffprobe prints on standard output for these arguments, one line each.
inline QStringList ffprobeLines(const QStringList& args)
{
    QProcess p;
    p.start("ffprobe", QStringList{"-v", "error"} + args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Duration in seconds as ffprobe reads it, -1 when it cannot.
inline double probeDuration(const QString& path)
{
    const QStringList lines = ffprobeLines(
        {"-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", path});
    bool ok = false;
    const double d = lines.isEmpty() ? 0 : lines.first().trimmed().toDouble(&ok);
    return ok ? d : -1;
}

// One line per stream: codec name, kind, then width, height and frame rate where known.
inline QStringList probeStreams(const QString& path)
{
    return ffprobeLines({"-show_entries", "stream=codec_type,codec_name,width,height,r_frame_rate",
                         "-of", "compact=print_section=0:nokey=1", path});
}

// "codec|sample rate|channels" for each sound stream.
inline QStringList probeAudioStreams(const QString& path)
{
    return ffprobeLines({"-select_streams", "a", "-show_entries",
                         "stream=codec_name,sample_rate,channels", "-of",
                         "compact=print_section=0:nokey=1", path});
}

// Number of video frames in a film, counted by decoding it; -1 when it cannot.
inline int probeFrameCount(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", path});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    bool ok = false;
    const int n = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Largest absolute sample value of a sound file, from 0 to 1, as sox measures it.
inline double maxAmplitude(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Utils::soxPath(), {path, "-n", "stat"});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QStringList lines = QString::fromUtf8(p.readAll()).split('\n');
    for (const QString& line : lines) {
        if (line.startsWith("Maximum amplitude:"))
            return line.section(':', 1).trimmed().toDouble();
    }
    return -1;
}

} // namespace TestMedia

#endif // TEST_MEDIA_H
