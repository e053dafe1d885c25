// Encodes whiteboard-like frames with QVideoEncoder and with the ffmpeg
// program (fed raw BGRA on its standard input, same codec settings) and prints
// the frame rate of each. Prints figures only; never fails.

#include "qvideoencoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int frameTotal = 250;
const unsigned fps = 25;

// A canvas that keeps what earlier frames drew and adds a little more ink
// each frame, the way an export frame grows while a stroke is being drawn.
class WhiteboardCanvas
{
public:
    WhiteboardCanvas(int width, int height)
        : image(width, height, QImage::Format_RGB32), random(7)
    {
        image.fill(Qt::white);
        pen = QPen(QColor(30, 30, 40), qMax(2, width / 320), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        startStroke();
    }

    const QImage &nextFrame()
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        for (int segment = 0; segment < 4; ++segment) {
            if (++stepsInStroke > 60)
                startStroke();
            const QPointF next = position + QPointF((random.bounded(2.0) - 0.4) * step,
                                                    (random.bounded(2.0) - 1.0) * step);
            const QPointF bounded(qBound(0.0, next.x(), double(image.width() - 1)),
                                  qBound(0.0, next.y(), double(image.height() - 1)));
            painter.drawLine(position, bounded);
            position = bounded;
        }
        return image;
    }

private:
    void startStroke()
    {
        stepsInStroke = 0;
        step = image.width() / 120.0;
        position = QPointF(random.bounded(image.width() / 2), random.bounded(image.height()));
    }

    QImage image;
    QRandomGenerator random;
    QPen pen;
    QPointF position;
    double step = 1;
    int stepsInStroke = 0;
};

double drawOnlySeconds(int width, int height)
{
    WhiteboardCanvas canvas(width, height);
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < frameTotal; ++k)
        canvas.nextFrame();
    return timer.nsecsElapsed() / 1e9;
}

double encoderSeconds(int width, int height, const QString &file)
{
    WhiteboardCanvas canvas(width, height);
    QVideoEncoder encoder;
    QElapsedTimer timer;
    timer.start();
    if (!encoder.createFile(file, unsigned(width), unsigned(height), 0, 1, fps))
        return -1;
    for (int k = 0; k < frameTotal; ++k) {
        if (encoder.encodeImage(canvas.nextFrame()) < 0)
            return -1;
    }
    if (!encoder.close())
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

double ffmpegSeconds(int width, int height, const QString &file)
{
    WhiteboardCanvas canvas(width, height);
    const QStringList arguments = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "bgra",
        "-video_size", QString("%1x%2").arg(width).arg(height),
        "-framerate", QString::number(fps), "-i", "pipe:0",
        "-an", "-c:v", "libx264", "-profile:v", "high", "-level", "4",
        "-g", "1", "-qmin", "1", "-qmax", "21", "-global_quality", "1",
        "-threads", "10", "-pix_fmt", "yuv420p", "-sws_flags", "bicubic",
        file};

    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForStarted(-1))
        return -1;
    for (int k = 0; k < frameTotal; ++k) {
        const QImage &frame = canvas.nextFrame();
        ffmpeg.write(reinterpret_cast<const char *>(frame.constBits()), frame.sizeInBytes());
        // Keep at most a few frames in the pipe, as a real producer would.
        while (ffmpeg.bytesToWrite() > 2 * frame.sizeInBytes())
            ffmpeg.waitForBytesWritten(-1);
    }
    ffmpeg.closeWriteChannel();
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // One "Frame#" line per frame would bury the figures.
    qInstallMessageHandler(dropDebugLines);

    QTemporaryDir dir;
    const QSize sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
    // The machine may be busy with other work: the runs alternate and the
    // best of each is kept.
    const int rounds = 3;

    std::printf("%d frames, libx264 high@4, GOP 1, qp 1..21, 10 threads, %u fps, best of %d runs\n",
                frameTotal, fps, rounds);
    std::printf("%-10s %12s %14s %14s %8s %22s\n", "size", "drawing fps", "QVideoEncoder",
                "ffmpeg", "ratio", "file bytes (ours/ffmpeg)");
    for (const QSize &size : sizes) {
        const int w = size.width();
        const int h = size.height();
        const QString ourFile = dir.filePath(QString("ours-%1.mp4").arg(w));
        const QString ffmpegFile = dir.filePath(QString("ffmpeg-%1.mp4").arg(w));
        double draw = 1e9, ours = 1e9, theirs = 1e9;
        for (int round = 0; round < rounds; ++round) {
            draw = qMin(draw, drawOnlySeconds(w, h));
            ours = qMin(ours, encoderSeconds(w, h, ourFile));
            theirs = qMin(theirs, ffmpegSeconds(w, h, ffmpegFile));
        }
        const QString label = QString("%1x%2").arg(w).arg(h);
        if (ours <= 0 || theirs <= 0) {
            std::printf("%-10s encoding failed (encoder %.2f s, ffmpeg %.2f s)\n",
                        qPrintable(label), ours, theirs);
            continue;
        }
        // Both runs include the same drawing, so the ratio compares whole runs.
        std::printf("%-10s %12.0f %10.1f fps %10.1f fps %8.2f %11lld/%lld\n", qPrintable(label),
                    frameTotal / draw, frameTotal / ours, frameTotal / theirs, theirs / ours,
                    QFileInfo(ourFile).size(), QFileInfo(ffmpegFile).size());
    }
    std::printf("ratio = QVideoEncoder fps / ffmpeg fps (above 1: QVideoEncoder is faster)\n");
    return 0;
}
