#include "videoitem.h"

#include "cannyedgesvgwriter.h"
#include "pathitem.h"
#include "projectsettings.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// A clip longer than a day is no clip this editor made; slide durations add
// clip durations up, so a larger number could overflow them.
constexpr int kMaxDuration = 24 * 60 * 60 * 1000;

const char* const kFirstFrame = "/image-00000001";

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

VideoItem::VideoItem()
{
    itemType = ITEM_VIDEO;
}

VideoItem::~VideoItem()
{
    // The player would otherwise play on into a destroyed owner.
    stopSoundPlayback();
    soundThread.wait();
}

void VideoItem::getXML(QXmlStreamWriter& writer)
{
    writer.writeStartElement("item");
    writer.writeAttribute("type", QString::number(ITEM_VIDEO));
    BaseItem::getXML(writer);
    writer.writeTextElement("videofilename", videofilename);
    writer.writeTextElement("videoduration", QString::number(videoduration));
    writer.writeTextElement("issketchvideo", flag(issketchvideo));
    writer.writeTextElement("ishighquality", flag(ishighquality));
    writer.writeEndElement();
}

void VideoItem::fromXML(QDomNode node)
{
    const QDomNodeList children = node.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode child = children.at(i);
        const QString name = child.nodeName();
        const QString value = elementText(child);
        if (!readCommonElement(name, value))
            readElement(name, value);
    }
    // Frames are never archived: every opening extracts them again, at the
    // canvas size of the project being opened. The stored media name is not
    // used; the item gets new media from the clip.
    const int quality = ishighquality ? VIDEO_QUALITY_HIGH : VIDEO_QUALITY_NORMAL;
    const QString clip = TEMP_WORK_PATH + videofilename;
    if (!videofilename.isEmpty() && QFileInfo(clip).isFile()) {
        takeMedia(extractMedia(clip, quality, issketchvideo, edgePass, videoduration),
                  issketchvideo);
    } else {
        // The tools would find nothing to read: an item without frames or sound.
        qWarning() << "The clip" << videofilename << "is not in the project";
        takeMedia(Media(), issketchvideo);
    }
    // Against the size of the new media, which the stored size gave way to.
    keepReadResizeInRange();
    update(true);
}

void VideoItem::readElement(const QString& name, const QString& value)
{
    if (name == "videofilename") {
        // The clip is run through ffmpeg: only a file of the working folder.
        if (value.isEmpty() || Utils::isBareFileName(value)) {
            videofilename = value;
        } else {
            qWarning() << "Clip name is not a bare file name, ignored:" << value;
            videofilename.clear();
        }
    } else if (name == "videoduration") {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (ok && number >= 0 && number <= kMaxDuration) {
            videoduration = number;
        } else {
            qWarning().noquote() << QString("Item element <videoduration> holds \"%1\", not a "
                                            "number in its range: read as 0")
                                        .arg(value.left(40));
            videoduration = 0;
        }
    } else if (name == "issketchvideo") {
        issketchvideo = readNumber(name, value) != 0;
    } else if (name == "ishighquality") {
        ishighquality = readNumber(name, value) != 0;
    }
}

QString VideoItem::getImageExtension(int quality)
{
    return quality == VIDEO_QUALITY_HIGH ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

void VideoItem::getVideoFrames(const QString& clipPath, const QString& folder, int quality,
                               int maxFrames, const std::atomic_bool* cancel)
{
    const QString ext = getImageExtension(quality);
    QDir().mkdir(folder);
    const QString size =
        QString("scale=%1:%2").arg(ProjectSettings::nCanvasWidth).arg(ProjectSettings::nCanvasHeight);
    QStringList args = Utils::input(clipPath, Utils::MediaKind::Clip);
    args << "-vf" << size << "-r" << "25";
    if (maxFrames >= 0)
        args << "-vframes" << QString::number(maxFrames);
    // "%8d" numbers the frames with eight digits and leading zeros, so that
    // name order is frame order.
    args << "-f" << "image2" << QDir(folder).absolutePath() + "/image-%8d" + ext;
    Utils::runFFMPEG(args, cancel);
}

int VideoItem::framesFor(int durationMs)
{
    const qint64 frames = qint64(qMax(durationMs, 0)) * 25 / 1000 + 1;
    return int(qMin(frames, qint64(std::numeric_limits<int>::max())));
}

int VideoItem::frameIndex(double ms)
{
    const double frames = ms / 1000.0 * 25.0;
    if (!(frames > -1.0))
        return -1;
    return int(qMin(frames, double(std::numeric_limits<int>::max())));
}

QString VideoItem::sketchOfFrame(const QString& framePath, EdgePass& pass)
{
    const QImage edges = pass.run(framePath);
    return edges.isNull() ? QString() : CannyEdgeSVGWriter::writeSketch(framePath, edges);
}

VideoItem::Media VideoItem::extractMedia(const QString& clipPath, int quality, bool sketch,
                                         EdgePass& pass, int durationMs,
                                         const std::atomic_bool* cancel)
{
    Media media;
    media.folder = Utils::getTempFile("");
    media.extension = getImageExtension(quality);
    getVideoFrames(clipPath, media.folder, quality, framesFor(durationMs), cancel);
    media.firstFrame = media.folder + kFirstFrame + media.extension;
    if (cancel && cancel->load())
        return media;
    if (sketch)
        media.sketch = sketchOfFrame(media.firstFrame, pass);
    media.track = Utils::getAudioTrackFromVideo(clipPath, cancel);
    return media;
}

void VideoItem::takeMedia(const Media& media, bool sketch)
{
    const QString source = sketch ? media.sketch : media.firstFrame;
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        // Nothing to show before the frames play: no media name at all, so
        // that the item never takes up a file that is not its own.
        qWarning() << "No first picture for the clip" << videofilename;
        svgpath.clear();
        picture = QPixmap();
        videoFrame = QPixmap();
        paths.clear();
        width = height = 0;
        naturalWidth = naturalHeight = 0;
    } else if (sketch) {
        loadImage(source);
    } else {
        loadVideoFrame(source, media.extension);
    }
    setVideoFramesPath(media.folder);
    audioTrackFile = media.track;
}

void VideoItem::setVideoFramesPath(const QString& folder)
{
    framesPath = folder;
    // An empty name would list the current folder.
    frameFiles = folder.isEmpty() ? QFileInfoList()
                                  : QDir(folder).entryInfoList(QDir::Files, QDir::Name);
}

QString VideoItem::CannyThreshold(int, void*, const QString& framePath)
{
    return sketchOfFrame(framePath, edgePass);
}

void VideoItem::updateVideoFrame(double ms)
{
    const int index = frameIndex(ms);
    if (index < 0 || frameFiles.isEmpty())
        return;
    qDebug() << "Video element frame-" << index << " size : " << frameFiles.size();
    // Past the end the clip's last frame stays on the canvas.
    renderFrame(frameFiles.at(qMin(index, frameFiles.size() - 1)).absoluteFilePath());
}

void VideoItem::showFrameAtRest()
{
    updateVideoFrame(videoduration);
}

void VideoItem::renderFrame(const QString& framePath)
{
    RenderedFrame wanted{framePath, naturalWidth, naturalHeight, resize + resizeDelta,
                         rotation + rotationDelta, videoFrame.cacheKey()};
    if (!videoFrame.isNull() && wanted == renderedFrame)
        return;
    // A frame is rendered exactly as the item's own media is, at the item's
    // size, scale and rotation: it stands in for the media for one render.
    const QString media = svgpath;
    const QPixmap still = picture;
    svgpath = QDir(TEMP_WORK_PATH).relativeFilePath(framePath);
    updateImage();
    videoFrame = picture;
    svgpath = media;
    picture = still;
    wanted.picture = videoFrame.cacheKey();
    renderedFrame = wanted;
}

void VideoItem::startSoundPlayback()
{
    if (audioTrackFile.isEmpty())
        return;
    soundThread.audioFile = audioTrackFile;
    soundThread.start(QThread::InheritPriority);
    soundStarted = true;
}

void VideoItem::stopSoundPlayback()
{
    soundStarted = false;
    soundThread.stopPlayback();
}
