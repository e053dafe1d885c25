// Exports a standard project (two slides, six SVG items of a few hundred
// strokes each, looped music) at three canvas sizes and prints, for each, the
// export's wall time against the film's length, and the frame rate of the
// recording beside the encoder's own frame rate on the same frames: every
// tenth frame of the recorded film is decoded afterwards, and the encoder
// alone is fed each of them ten times over, as many frames as the film has.
// (Keeping copies while recording would be measured with the recording.)
// Usage: bench_export [runs [folder]]: with a folder, the raw films are
// copied there (raw-WxH.mp4) for comparing frame by frame; the copy counts
// in the export's time. Prints figures only; never fails.

#include "imageitem.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "prompts.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "slidescontainer.h"
#include "utils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>

#include <cstdio>

namespace {

// Answers the export's questions: the output file, and No to opening it.
class BenchPrompts : public Prompts::Responder
{
public:
    QString output;
    QMessageBox::StandardButton message(QMessageBox::Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        return QMessageBox::No;
    }
    QString fileName(Prompts::FileKind, const QString&, const QString&, const QString&) override
    {
        return output;
    }
    QColor color(const QColor&) override { return QColor(); }
    bool openUrl(const QUrl&) override { return true; }
};

// A doodle of a few hundred short strokes: spirals and zigzags.
QString writeSvg(const QString& path, int seed)
{
    QString d;
    const double cx = 150, cy = 150;
    d += QString("M%1 %2 ").arg(cx).arg(cy);
    for (int i = 1; i < 300; ++i) {
        const double a = i * 0.21 + seed;
        const double r = i * 0.45;
        d += QString("L%1 %2 ").arg(cx + r * qCos(a), 0, 'f', 1).arg(cy + r * qSin(a), 0, 'f', 1);
    }
    for (int i = 0; i < 60; ++i)
        d += QString("M%1 %2 l6 -8 l6 8 ").arg(20 + (i % 20) * 13).arg(270 + (i / 20) * 10);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\">"
                    "<path d=\"%1\" stroke=\"black\" stroke-width=\"2\" fill=\"none\"/>"
                    "<circle cx=\"150\" cy=\"150\" r=\"40\" fill=\"#f9a825\" opacity=\"0.5\"/></svg>")
                .arg(d)
                .toUtf8());
    return path;
}

bool makeTone(const QString& path)
{
    QProcess p;
    p.start(Utils::ffmpegPath(), {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=3", "-ac", "2", "-ab", "128000",
                                  "-ar", "44100", path});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

const int kSampleEvery = 10;

// Every tenth frame of a film, as the ffmpeg program decodes it.
QList<QImage> decodedSamples(const QString& film, QSize size)
{
    QProcess p;
    p.start(Utils::ffmpegPath(),
            {"-v", "error", "-i", film, "-vf", QString("select=not(mod(n\\,%1))").arg(kSampleEvery),
             "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "bgra", "pipe:1"});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray bytes = p.readAllStandardOutput();
    const int frameBytes = size.width() * size.height() * 4;
    QList<QImage> samples;
    for (int offset = 0; offset + frameBytes <= bytes.size(); offset += frameBytes)
        samples << QImage(reinterpret_cast<const uchar*>(bytes.constData()) + offset,
                          size.width(), size.height(), QImage::Format_RGB32)
                       .copy();
    return samples;
}

struct Figures
{
    double filmSeconds = 0;
    double exportSeconds = 0;
    double recordSeconds = 0;
    int frames = 0;
    double encodeOnlyFps = 0;
};

double encodeOnlyFps(const QList<QImage>& samples, int frames, const QString& path)
{
    if (samples.isEmpty() || frames <= 0)
        return 0;
    QVideoEncoder encoder;
    encoder.createFile(path, samples.first().width(), samples.first().height(), 0, 1, 25);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        encoder.encodeImage(samples.at(qMin(i / kSampleEvery, samples.size() - 1)));
    encoder.close();
    return frames / (timer.nsecsElapsed() / 1e9);
}

Figures exportAt(int width, int height, const QTemporaryDir& dir, const QString& keepIn)
{
    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;
    pm.projectPane = &pane;
    pm.slidesContainer = &container;
    pm.initNewProject();
    ProjectSettings::nCanvasWidth = width;
    ProjectSettings::nCanvasHeight = height;
    pane.resize(width + 20, height + 20);
    pane.show();
    QApplication::processEvents();

    for (int s = 0; s < 2; ++s) {
        Slide* slide = pm.addNewSlide();
        for (int i = 0; i < 3; ++i) {
            auto* item = new ImageItem();
            item->loadImage(writeSvg(dir.filePath(QString("doodle%1%2.svg").arg(s).arg(i)), s * 3 + i));
            slide->OnAddItem(item);
            item->x += (i - 1) * width / 4;
            item->itempos.rx() += (i - 1) * width / 4;
            item->drawingmode = i == 2 ? STYLE_DRAG_BY_HAND : STYLE_DRAW_BY_HAND;
        }
    }
    makeTone(TEMP_WORK_PATH + "music.mp3");
    pm.OnAddMusic("music.mp3", 100, true);

    BenchPrompts prompts;
    prompts.output = dir.filePath(QString("film-%1x%2.mp4").arg(width).arg(height));
    Prompts::setResponder(&prompts);

    Figures f;
    QElapsedTimer timer;
    timer.start();
    QString rawFilm;
    QObject::connect(&pane, &ProjectPane::finishExport, &pm, [&](QString raw, QString) {
        f.recordSeconds = timer.nsecsElapsed() / 1e9;
        rawFilm = raw;
        if (!keepIn.isEmpty())
            QFile::copy(raw, QString("%1/raw-%2x%3.mp4").arg(keepIn).arg(width).arg(height));
    });
    QObject::connect(&pane, &ProjectPane::finishExport, &pm, &ProjectManager::OnFinishExport);
    bool done = false;
    QObject::connect(&pm, &ProjectManager::previewFinished, &pm, [&done]() { done = true; });
    pm.OnExportProject();
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.exportSeconds = timer.nsecsElapsed() / 1e9;
    Prompts::setResponder(nullptr);

    f.filmSeconds = Utils::getMediaDuration(prompts.output) / 1000.0;
    f.frames = qRound(Utils::getMediaDuration(rawFilm) / 40.0);
    f.encodeOnlyFps = encodeOnlyFps(decodedSamples(rawFilm, QSize(width, height)), f.frames,
                                    dir.filePath("encode-only.mp4"));
    ProjectSettings::resetCanvasDefaults();
    return f;
}

void printRow(QSize size, const QTemporaryDir& dir, const QString& keepIn)
{
    Utils::clearTemp();
    const Figures f = exportAt(size.width(), size.height(), dir, keepIn);
    const double recordFps = f.frames / f.recordSeconds;
    std::printf("%4dx%-5d %9.2f %10.2f %12.2f %13.1f %15.1f %7.0f%%\n", size.width(),
                size.height(), f.filmSeconds, f.exportSeconds, f.filmSeconds / f.exportSeconds,
                recordFps, f.encodeOnlyFps, 100.0 * recordFps / f.encodeOnlyFps);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 1;
    const QString keepIn = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    std::printf("%-10s %9s %10s %12s %13s %15s %8s\n", "canvas", "film s", "export s",
                "x real time", "record fps", "encode-only fps", "ratio");
    for (int run = 0; run < runs; ++run)
        for (const QSize size : {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)})
            printRow(size, dir, keepIn);
    return 0;
}
