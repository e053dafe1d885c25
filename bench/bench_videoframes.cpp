// Video clips: extracting the frames of a generated clip, and rendering the
// frame due at a time as the canvas does on every painted frame of a clip.
// Prints the median milliseconds per step at two canvas sizes, for PNG and
// JPEG frames, beside the 40 ms that a preview frame may take in all.

#include "projectsettings.h"
#include "utils.h"
#include "videoitem.h"
// Uses QString without including it.
#include "benchtools.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int kRuns = 25;
const double kFrameMs = 40;

bool makeClip(const QString& path, double seconds)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Utils::ffmpegPath(),
            {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
             "-t", QString::number(seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

void measure(const QString& clip, double seconds, QSize canvas, int quality)
{
    ProjectSettings::nCanvasWidth = canvas.width();
    ProjectSettings::nCanvasHeight = canvas.height();
    const QString folder = Utils::getTempFile("");
    QElapsedTimer timer;
    timer.start();
    VideoItem::getVideoFrames(clip, folder, quality);
    const double extractMs = timer.nsecsElapsed() / 1e6;

    VideoItem item;
    item.naturalWidth = item.width = canvas.width();
    item.naturalHeight = item.height = canvas.height();
    item.setVideoFramesPath(folder);
    int frame = 0;
    const double renderMs = BenchTools::medianMs(kRuns, [&item, &frame]() {
        item.updateVideoFrame(40.0 * frame++);
    });
    item.rotation = 15;
    frame = 0;
    const double turnedMs = BenchTools::medianMs(kRuns, [&item, &frame]() {
        item.updateVideoFrame(40.0 * frame++);
    });
    std::printf("%4dx%-4d %s  extract %7.1f ms per clip second  frame %6.2f ms  turned %6.2f ms"
                "  (limit %.0f ms per preview frame)\n",
                canvas.width(), canvas.height(), qPrintable(VideoItem::getImageExtension(quality)),
                extractMs / seconds, renderMs, turnedMs, kFrameMs);
    Utils::removeDir(folder);
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const double seconds = 4;
    const QString clip = dir.filePath("clip.mp4");
    if (!makeClip(clip, seconds)) {
        std::fprintf(stderr, "no clip could be made\n");
        return 1;
    }
    for (const QSize canvas : {QSize(640, 480), QSize(1280, 720)}) {
        for (int quality : {int(VIDEO_QUALITY_NORMAL), int(VIDEO_QUALITY_HIGH)})
            measure(clip, seconds, canvas, quality);
    }
    return 0;
}
