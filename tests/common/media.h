#ifndef TEST_MEDIA_H
#define TEST_MEDIA_H

#include "utils.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <cstring>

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

// A sine tone at ffmpeg's level of 1/8 full scale, stereo at 44100 Hz
// unless told otherwise, in the format that the name's extension gives (MP3
// at 128 kbit/s for ".mp3"). Made stereo, each channel holds 1/sqrt(2) of it.
inline bool makeTone(const QString& path, double seconds, int frequency = 440,
                     int sampleRate = 44100, int channels = 2)
{
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("sine=frequency=%1:duration=%2:sample_rate=%3")
                          .arg(frequency)
                          .arg(seconds)
                          .arg(sampleRate),
                      "-ac", QString::number(channels), "-ab", "128000", "-ar",
                      QString::number(sampleRate), path});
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

// A 160x120 clip at 25 fps that changes at markSeconds, picture and sound
// together: until then a white frame on black and silence, from then on the
// whole picture lime green and, when frequency is above 0, a sine tone at
// 1/8 full scale. The mark should fall on a frame (a multiple of 0.04 s).
inline bool makeMarkedClip(const QString& path, double seconds, double markSeconds,
                           int frequency)
{
    const QString mark = QString::number(markSeconds);
    // Just before the mark, so that the frame at the mark is already green.
    const QString frameMark = QString::number(markSeconds - 0.001);
    QStringList args{"-f", "lavfi", "-i",
                     QString("color=c=black:s=160x120:r=25:d=%1,"
                             "drawbox=x=40:y=30:w=80:h=60:c=white:t=4,"
                             "drawbox=c=lime:t=fill:enable='gte(t,%2)'")
                         .arg(seconds)
                         .arg(frameMark)};
    if (frequency > 0) {
        args << "-f" << "lavfi" << "-i"
             << QString("aevalsrc='if(gte(t,%1),0.125*sin(2*PI*%2*t),0)':s=44100:d=%3")
                    .arg(mark)
                    .arg(frequency)
                    .arg(seconds);
    }
    args << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p";
    if (frequency > 0)
        args << "-c:a" << "aac";
    args << path;
    return runFfmpeg(args);
}

// A clip of four coloured quadrants at 25 fps, without sound: red at the
// top left, lime at the top right, blue at the bottom left and yellow at the
// bottom right, so that where each corner of the clip lands can be seen.
inline bool makeQuadrantClip(const QString& path, const QSize& size, double seconds)
{
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("color=c=red:s=%1x%2:r=25:d=%3,"
                              "drawbox=x=%4:y=0:w=%4:h=%5:c=lime:t=fill,"
                              "drawbox=x=0:y=%5:w=%4:h=%5:c=blue:t=fill,"
                              "drawbox=x=%4:y=%5:w=%4:h=%5:c=yellow:t=fill")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(seconds)
                          .arg(w)
                          .arg(h),
                      "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
}

// A 32x24 clip of two red frames lying gapSeconds apart in time, without
// sound: a few kilobytes that ffmpeg at 25 frames per second fills with one
// copy of the first frame per 40 ms of the gap.
inline bool makeGapClip(const QString& path, double gapSeconds)
{
    return runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x24:r=25:d=0.08", "-vf",
                      QString("setpts='if(eq(N,0),0,%1/TB)'").arg(gapSeconds), "-fps_mode",
                      "passthrough", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
}

// The sound of a media file as mono 16-bit samples at 44100 Hz, decoded by ffmpeg.
inline QVector<qint16> decodeSound(const QString& path)
{
    QProcess p;
    p.start(Utils::ffmpegPath(), {"-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "44100",
                                  "-f", "s16le", "-"});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray bytes = p.readAllStandardOutput();
    QVector<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

// The milliseconds at which sound starts after at least quietMs of near
// silence (below level, as a fraction of full scale).
inline QList<double> soundOnsets(const QVector<qint16>& samples, double level = 0.03,
                                 double quietMs = 200)
{
    QList<double> onsets;
    const int threshold = int(level * 32768);
    const int quietSamples = int(quietMs * 44.1);
    int quiet = quietSamples; // the start counts as after silence
    for (int i = 0; i < samples.size(); ++i) {
        if (qAbs(int(samples[i])) < threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= quietSamples)
            onsets << i / 44.1;
        quiet = 0;
    }
    return onsets;
}

// The amplitude, as a fraction of full scale, of a sine tone of this
// frequency in count samples (44100 Hz) from sample `from`: the size of its
// bin of the discrete Fourier transform. Samples outside the sound count as
// silence. A run of whole periods of every tone in the sound keeps the other
// tones out of the measure.
inline double toneLevel(const QVector<qint16>& samples, double frequency, int from, int count)
{
    const double step = 2 * M_PI * frequency / 44100;
    double re = 0;
    double im = 0;
    for (int n = qMax(from, 0); n < qMin(from + count, samples.size()); ++n) {
        re += samples[n] * std::cos(step * n);
        im -= samples[n] * std::sin(step * n);
    }
    return 2 * std::sqrt(re * re + im * im) / count / 32768.0;
}

// The milliseconds at which a tone comes in: the middle of the first 10 ms
// window that holds it at half its steady level or more. Measured to 0.5 ms;
// a tone that sounds from the first sample on comes in at 0. -1 when it never
// does. The frequency should make whole periods in 10 ms (a multiple of 100 Hz).
inline double toneOnsetMs(const QVector<qint16>& samples, double frequency, double steadyLevel)
{
    const int window = 441;
    const int step = 22;
    for (int from = -window; from < samples.size(); from += step) {
        if (toneLevel(samples, frequency, from, window) >= steadyLevel / 2)
            return (from + window / 2.0) / 44.1;
    }
    return -1;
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

// Where a stream of a film starts, in milliseconds: the time of its first
// decoded sample or frame.
inline double streamStartMs(const QString& film, const QString& stream)
{
    const QStringList lines =
        ffprobeLines({"-select_streams", stream, "-show_entries", "stream=start_time", "-of",
                      "default=noprint_wrappers=1:nokey=1", film});
    return lines.isEmpty() ? 0 : lines.first().toDouble() * 1000;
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

// One line per frame of a film: its number, time, size and the MD5 of its
// pixels; empty when ffmpeg cannot read it.
inline QStringList frameDigests(const QString& film)
{
    const QString listing = film + ".framemd5";
    if (!runFfmpeg({"-i", film, "-f", "framemd5", listing}))
        return {};
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << QString::fromLatin1(line);
    return lines;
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
