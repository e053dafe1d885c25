#include "videoitem.h"

#include "cannyedgesvgwriter.h"
#include "clipextractions.h"
#include "diskallowance.h"
#include "pathitem.h"
#include "projectsettings.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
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

// A flag element as BaseItem::readNumber reads it, with or without its
// warning: non-zero is true, and text that is no int in its range is 0.
bool readFlag(const QString& name, const QString& value, bool warn)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok && number != std::numeric_limits<int>::min())
        return number != 0;
    if (warn)
        qWarning().noquote() << QString("Item element <%1> holds \"%2\", not a number in its "
                                        "range: read as 0")
                                    .arg(name, value.left(40));
    return false;
}

// The frame files in a folder, each with its size, in name order: the order
// in which ffmpeg writes them.
QList<QPair<QString, qint64>> framesWritten(const QString& folder)
{
    QList<QPair<QString, qint64>> files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        files << qMakePair(it.fileName(), it.fileInfo().size());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What ffmpeg has written into a frame folder so far. It writes one file
// after the other, in name order: each file is counted, once, when a later
// one has begun, and the one being written by its size now. The folder is
// listed again only when that costs little beside the time since the last
// listing: a folder of a million frames takes a while to list.
class WrittenFrames
{
public:
    explicit WrittenFrames(const QString& folder)
        : folder(folder)
    {
    }

    qint64 bytes()
    {
        if (listed.isValid() && listed.elapsed() < qMax<qint64>(kMinIntervalMs, 5 * listingMs))
            return counted + pending;
        QElapsedTimer listing;
        listing.start();
        QStringList newer;
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name > lastCounted)
                newer << name;
        }
        std::sort(newer.begin(), newer.end());
        for (int i = 0; i + 1 < newer.size(); ++i)
            counted += QFileInfo(folder + "/" + newer.at(i)).size();
        if (newer.size() > 1)
            lastCounted = newer.at(newer.size() - 2);
        pending = newer.isEmpty() ? 0 : QFileInfo(folder + "/" + newer.last()).size();
        listingMs = listing.elapsed();
        listed.start();
        return counted + pending;
    }

private:
    static constexpr qint64 kMinIntervalMs = 200;
    QString folder;
    QString lastCounted;
    qint64 counted = 0;
    qint64 pending = 0;
    qint64 listingMs = 0;
    QElapsedTimer listed;
};

// Leaves out the last frames of a folder until the rest fits in `room`, and
// the last one in any case when it may have been cut short. What the
// frames left take; `overRoom` tells whether any went for want of room.
qint64 keepWithin(const QString& folder, qint64 room, bool lastMayBeCut, bool& overRoom)
{
    QList<QPair<QString, qint64>> files = framesWritten(folder);
    qint64 total = 0;
    for (const auto& file : qAsConst(files))
        total += file.second;
    overRoom = total > room;
    while (!files.isEmpty() && (total > room || lastMayBeCut)) {
        QFile::remove(folder + "/" + files.last().first);
        total -= files.takeLast().second;
        lastMayBeCut = false;
    }
    return total;
}

// The first frame is where the item's picture and sketch come from, and it
// stands from the clip's start: a clip whose picture begins late shows its
// first picture until then, as ffmpeg filling the time at a steady rate did.
void startAtTheFirstPlace(const QString& folder, const QString& extension)
{
    const QString first = FrameList::fileName(1, extension);
    const QList<QPair<QString, qint64>> files = framesWritten(folder);
    if (!files.isEmpty() && files.first().first != first)
        QDir(folder).rename(files.first().first, first);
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
        readCommonElement(child.nodeName(), elementText(child));
    }
    const ClipElements clip = readClipElements(node, true);
    videofilename = clip.videofilename;
    videoduration = clip.videoduration;
    issketchvideo = clip.issketchvideo;
    ishighquality = clip.ishighquality;
    // Frames are never archived: every opening extracts them again, at the
    // canvas size of the project being opened. The stored media name is not
    // used; the item gets new media from the clip.
    const int quality = ishighquality ? VIDEO_QUALITY_HIGH : VIDEO_QUALITY_NORMAL;
    const QString path = TEMP_WORK_PATH + videofilename;
    if (!videofilename.isEmpty() && QFileInfo(path).isFile()) {
        // While a project opens, its clips are extracted before its slides
        // are read, once for all the items that show one.
        if (Media* extracted = ClipExtractions::media(videofilename, quality)) {
            takeMedia(*extracted, issketchvideo);
            // Another item may show the clip longer: this one shows the
            // frames of its own time and keeps its last one after it.
            frameFiles = frameFiles.upTo(framesFor(videoduration) - 1);
        } else {
            Media media = extractMedia(path, quality, issketchvideo, edgePass, videoduration);
            takeMedia(media, issketchvideo);
        }
    } else {
        // The tools would find nothing to read: an item without frames or sound.
        qWarning() << "The clip" << videofilename << "is not in the project";
        Media none;
        takeMedia(none, issketchvideo);
    }
    // Against the size of the new media, which the stored size gave way to.
    keepReadResizeInRange();
    update(true);
    // Until the clip plays, its frame is its picture, as at its import: the
    // picture first loaded, at no turn or enlargement, would otherwise stay
    // beside it, and a slide of many clips would hold each twice.
    if (!videoFrame.isNull())
        videoFrame = picture;
}

VideoItem::ClipElements VideoItem::readClipElements(const QDomNode& node, bool warn)
{
    ClipElements clip;
    const QDomNodeList children = node.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode child = children.at(i);
        const QString name = child.nodeName();
        const QString value = elementText(child);
        if (name == "videofilename") {
            // The clip is run through ffmpeg: only a file of the working folder.
            if (value.isEmpty() || Utils::isBareFileName(value)) {
                clip.videofilename = value;
            } else {
                if (warn)
                    qWarning() << "Clip name is not a bare file name, ignored:" << value;
                clip.videofilename.clear();
            }
        } else if (name == "videoduration") {
            bool ok = false;
            const int number = value.toInt(&ok);
            if (ok && number >= 0 && number <= kMaxDuration) {
                clip.videoduration = number;
            } else {
                if (warn)
                    qWarning().noquote() << QString("Item element <videoduration> holds \"%1\", "
                                                    "not a number in its range: read as 0")
                                                .arg(value.left(40));
                clip.videoduration = 0;
            }
        } else if (name == "issketchvideo") {
            clip.issketchvideo = readFlag(name, value, warn);
        } else if (name == "ishighquality") {
            clip.ishighquality = readFlag(name, value, warn);
        }
    }
    return clip;
}

QString VideoItem::getImageExtension(int quality)
{
    return quality == VIDEO_QUALITY_HIGH ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

VideoItem::FramesEnd VideoItem::getVideoFrames(const QString& clipPath, const QString& folder,
                                               int quality, int maxFrames,
                                               const std::atomic_bool* cancel,
                                               DiskAllowance* allowance)
{
    const QString ext = getImageExtension(quality);
    QDir().mkdir(folder);
    const QString size =
        QString("scale=%1:%2").arg(ProjectSettings::nCanvasWidth).arg(ProjectSettings::nCanvasHeight);
    // At most one frame every 40 ms, and only where the clip has a picture:
    // ffmpeg at a steady rate would fill a gap of hours with a copy every
    // 40 ms, millions of files. Each file is named by its place in time,
    // counted from 1 ("%8d", eight digits with leading zeros, so that name
    // order is time order).
    QStringList args = Utils::input(clipPath, Utils::MediaKind::Clip);
    args << "-vf" << size << "-r" << "25" << "-fps_mode" << "vfr" << "-frame_pts" << "1"
         << "-output_ts_offset" << "0.04";
    if (maxFrames >= 0)
        args << "-t" << QString::number(maxFrames * 0.04, 'f', 2);
    args << "-f" << "image2" << QDir(folder).absolutePath() + "/image-%8d" + ext;

    DiskAllowance measured;
    DiskAllowance& room = allowance ? *allowance : measured;
    const qint64 spare = room.remaining();
    WrittenFrames written(folder);
    bool overAllowance = false;
    Utils::RunLimits limits;
    limits.cancel = cancel;
    limits.keepGoing = [&]() {
        overAllowance = !room.fits(written.bytes());
        return !overAllowance;
    };
    const Utils::ToolRun run = Utils::run(Utils::Tool::FFmpeg, args, limits);
    // A tool stopped on its way may have left its last file half written.
    bool overRoom = false;
    room.charge(keepWithin(folder, spare, run.stopped, overRoom));
    startAtTheFirstPlace(folder, ext);
    if (overAllowance || overRoom) {
        qWarning() << "The frames of" << clipPath << "would take more than the" << spare
                   << "bytes the disk can spare: the later ones are left out";
        return FramesEnd::Cut;
    }
    return run.stopped ? FramesEnd::Stopped : FramesEnd::Whole;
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
                                         const std::atomic_bool* cancel, DiskAllowance* allowance)
{
    DiskAllowance measured;
    DiskAllowance& room = allowance ? *allowance : measured;
    Media media;
    media.folder = Utils::getTempFile("");
    media.extension = getImageExtension(quality);
    const FramesEnd end =
        getVideoFrames(clipPath, media.folder, quality, framesFor(durationMs), cancel, &room);
    media.firstFrame = media.folder + kFirstFrame + media.extension;
    media.frames = FrameList::read(media.folder);
    media.cut = end == FramesEnd::Cut;
    media.stopped = end == FramesEnd::Stopped;
    if (media.cut && !media.frames.isEmpty())
        media.framesEndMs = qint64(media.frames.number(media.frames.size() - 1)) * 40;
    if (media.stopped)
        return media;
    if (sketch) {
        media.sketch = sketchOfFrame(media.firstFrame, pass);
        const qint64 bytes = media.sketch.isEmpty() ? 0 : QFileInfo(media.sketch).size();
        if (room.fits(bytes)) {
            room.charge(bytes);
        } else {
            QFile::remove(media.sketch);
            media.sketch.clear();
            media.cut = true;
        }
    }
    bool overAllowance = false;
    media.track = Utils::getAudioTrackFromVideo(clipPath, cancel, durationMs,
                                                [&room, &overAllowance](qint64 bytes) {
                                                    overAllowance = !room.fits(bytes);
                                                    return !overAllowance;
                                                });
    if (overAllowance) {
        qWarning() << "The sound of" << clipPath << "would take more than the disk can spare";
        media.cut = true;
    } else if (cancel && cancel->load()) {
        media.stopped = true;
    }
    if (!media.track.isEmpty())
        room.charge(QFileInfo(TEMP_WORK_PATH + media.track).size());
    return media;
}

void VideoItem::takeMedia(Media& media, bool sketch)
{
    const QString source = sketch ? media.sketch : media.firstFrame;
    QString& shared = sketch ? media.sketchPicture : media.framePicture;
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
    } else if (!shared.isEmpty() && QFileInfo(TEMP_WORK_PATH + shared).isFile()) {
        takeSharedMedia(shared, sketch);
    } else {
        if (sketch)
            loadImage(source);
        else
            loadVideoFrame(source, media.extension);
        shared = svgpath;
    }
    // Listed once for all the items of a clip, when it was extracted.
    if (!media.frames.isEmpty() && media.frames.path() == QDir(media.folder).absolutePath()) {
        framesPath = media.folder;
        frameFiles = media.frames;
    } else {
        setVideoFramesPath(media.folder);
    }
    audioTrackFile = media.track;
}

void VideoItem::setVideoFramesPath(const QString& folder)
{
    framesPath = folder;
    frameFiles = FrameList::read(folder);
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
    // A frame stands until the next one starts; past the end the clip's
    // last frame stays on the canvas.
    renderFrame(frameFiles.at(frameFiles.entryAt(index)).absoluteFilePath());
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
