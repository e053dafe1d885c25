#ifndef TEST_PULSE_H
#define TEST_PULSE_H

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

// The PulseAudio server that scripts/run-tests.sh starts with a null sink:
// what plays on it, and what one playback stream really sends to it.
namespace TestPulse {

inline bool serverRunning()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/pulse/native");
}

inline QString pactl(const QStringList& args)
{
    QProcess p;
    p.start("pactl", args);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The playback streams the server carries right now, one line each.
inline QStringList sinkInputs()
{
    return pactl({"list", "short", "sink-inputs"}).split('\n', Qt::SkipEmptyParts);
}

// The index of a playback stream that this test process is playing on right
// now (present and not corked); -1 when none. Other test binaries play on the
// same server at the same time.
inline int playingStreamOfThisProcess()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QStringList blocks = pactl({"list", "sink-inputs"}).split("Sink Input #");
    for (const QString& block : blocks) {
        if (block.contains("application.process.id = \"" + pid + "\"")
            && block.contains("Corked: no"))
            return block.section('\n', 0, 0).trimmed().toInt();
    }
    return -1;
}

// Records one playback stream as the server receives it (after the stream's
// own volume) and tells the loudest sample heard so far, 0 to 1.
class StreamRecorder
{
public:
    explicit StreamRecorder(int sinkInput)
    {
        process.start("parec", {"--monitor-stream=" + QString::number(sinkInput),
                                "--format=s16le", "--rate=44100", "--channels=2",
                                "--latency-msec=50"});
        process.closeWriteChannel();
    }
    ~StreamRecorder()
    {
        process.kill();
        process.waitForFinished(10000);
    }

    double peak()
    {
        pending += process.readAllStandardOutput();
        const int samples = pending.size() / 2;
        const auto* data = reinterpret_cast<const qint16*>(pending.constData());
        for (int i = 0; i < samples; ++i)
            loudest = std::max(loudest, std::abs(int(data[i])));
        pending.remove(0, samples * 2);
        return loudest / 32768.0;
    }

private:
    QProcess process;
    QByteArray pending;
    int loudest = 0;
};

} // namespace TestPulse

#endif // TEST_PULSE_H
