#include "soundmerge.h"

#include "slide.h"
#include "utils.h"
#include "videoitem.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

QList<MergeSnapshot::Item> MergeSnapshot::itemsOf(const QList<Slide*>& slides)
{
    QList<Item> items;
    for (int index = 0; index < slides.size(); ++index) {
        for (const BaseItem* source : slides.at(index)->itemList) {
            Item item;
            item.slide = index;
            item.kind = source->itemType;
            item.timebefore = source->timebefore;
            item.drawingtime = source->drawingtime;
            item.fadingtime = source->fadingtime;
            item.timeafter = source->timeafter;
            if (source->itemType == ITEM_VIDEO) {
                auto* clip = static_cast<const VideoItem*>(source);
                item.videoduration = clip->videoduration;
                item.issketchvideo = clip->issketchvideo;
                item.audioTrackFile = clip->audioTrackFile;
            }
            items << item;
        }
    }
    return items;
}

double MergeTools::duration(const QString& path) { return Utils::getMediaDuration(path); }
QString MergeTools::tempFile(const QString& suffix) { return Utils::getTempFile(suffix); }
QString MergeTools::delayTrack(const QString& name, double offsetMs)
{
    // Even a track that starts at once is mixed as WAV: as an MP3 it would
    // start late by the encoder's delay.
    return offsetMs > 0 ? Utils::getAudioTrackFromVideoOffset(name, offsetMs)
                        : Utils::getAudioTrackAsWav(name);
}
QString MergeTools::asWav(const QString& path)
{
    const QString name = Utils::getAudioTrackAsWav(QFileInfo(path).fileName());
    return name.isEmpty() ? QString() : SoundMerge::workPath(name);
}
bool MergeTools::ffmpeg(const QStringList& args) { return Utils::runFFMPEG(args).succeeded; }
bool MergeTools::sox(const QStringList& args) { return Utils::runSOX(args).succeeded; }
bool MergeTools::hasContent(const QString& path) { return QFileInfo(path).size() > 0; }
bool MergeTools::replace(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    // Copies when the two lie on different file systems.
    return QFile::rename(from, to);
}

QString SoundMerge::workPath(const QString& bareName)
{
    return TEMP_WORK_PATH + "/" + bareName;
}

namespace {

qint64 itemLength(const MergeSnapshot::Item& item)
{
    qint64 length = qint64(item.timebefore) + item.drawingtime + item.fadingtime + item.timeafter;
    return item.kind == ITEM_VIDEO ? length + item.videoduration : length;
}

} // namespace

// In 64 bits, slide by slide: every slide may last a day.
qint64 SoundMerge::projectLength(const QList<MergeSnapshot::Item>& items)
{
    qint64 total = 0;
    qint64 slide = 0;
    for (int i = 0; i < items.size(); ++i) {
        slide += itemLength(items.at(i));
        if (i + 1 == items.size() || items.at(i + 1).slide != items.at(i).slide) {
            total += Slide::heldDuration(slide);
            slide = 0;
        }
    }
    return total;
}

QList<SoundMerge::ClipTrack> SoundMerge::clipTracks(const QList<MergeSnapshot::Item>& items)
{
    QList<ClipTrack> tracks;
    qint64 slideStart = 0;
    qint64 inSlide = 0;
    for (int i = 0; i < items.size(); ++i) {
        const MergeSnapshot::Item& item = items.at(i);
        if (i > 0 && item.slide != items.at(i - 1).slide) {
            slideStart += Slide::heldDuration(inSlide);
            inSlide = 0;
        }
        if (item.kind == ITEM_VIDEO) {
            // The canvas starts a clip's sound after its time before, drawing
            // and fading, sketch clip or not: the track waits as long. A slide
            // held at its longest ends before some clips start.
            const qint64 soundStart =
                inSlide + item.timebefore + item.drawingtime + item.fadingtime;
            if (soundStart < Slide::kMaxDuration)
                tracks << ClipTrack{item.audioTrackFile, slideStart + soundStart, item.slide};
        }
        inSlide += itemLength(item);
    }
    return tracks;
}

int SoundMerge::repeatCount(double videoMs, double musicMs)
{
    // A music length that could not be read gives no repeat run at all.
    if (musicMs <= 0)
        return 0;
    const int n = int(videoMs / musicMs);
    const int rest = int(videoMs - n * musicMs);
    return rest > 0 ? n + 1 : n;
}

QString SoundMerge::number(double value)
{
    return QString::number(value, 'g', 6);
}

QStringList SoundMerge::listR(const QString& music, const QString& copy, int count)
{
    return {music, copy, "repeat", QString::number(count)};
}

QStringList SoundMerge::listMix(const QList<MixInput>& inputs, const QString& mixed)
{
    // sox mixes two inputs or more; one alone only takes its volume. Without
    // dither, which is random: one project makes one film, to the sample.
    QStringList args{"-D"};
    if (inputs.size() > 1)
        args << "-m";
    for (const MixInput& input : inputs)
        args << "-v" << number(input.volume) << input.path;
    return args << mixed;
}

QStringList SoundMerge::listJ(const QString& raw, const QString& mixed, const QString& joined)
{
    return {"-y", "-i", raw, "-i", mixed, "-c", "copy", "-map", "0:0", "-map", "1:0", joined};
}

QStringList SoundMerge::listT(qint64 projectMs, const QString& input, const QString& output,
                              bool padSound)
{
    const QString seconds = QString::number(projectMs / 1000);
    QStringList args{"-y", "-ss", "0", "-t", seconds, "-i", input};
    // Players stop, or drift when cutting, at a sound track that ends before
    // the picture: the sound goes on in silence to the end of the cut.
    if (padSound)
        args << "-af" << "apad=whole_dur=" + seconds;
    return args + QStringList{"-strict", "experimental", output};
}

namespace {

// The film's frame: a film shorter than its cut by more than this was cut
// short.
const double kFrameMs = 40;

// A working-folder track decoded to WAV; "", with the failure, when it
// could not be.
QString decoded(MergeTools& tools, const QString& name, const QString& what, QString& failure)
{
    const QString wav = tools.asWav(SoundMerge::workPath(name));
    if (wav.isEmpty())
        failure = QString("The %1 %2 could not be read.").arg(what, name);
    return wav;
}

} // namespace

bool SoundMerge::cut(const MergeSnapshot& snapshot, const QString& input,
                     const QString& outputPath, bool withSound, MergeTools& tools,
                     QString& failure)
{
    // Cut into a working file first: the output is replaced only by a whole
    // film, a failed merge leaves an older file of that name as it was, and
    // that file never passes for this export's.
    const QString suffix = QFileInfo(outputPath).suffix();
    const QString film = tools.tempFile(suffix.isEmpty() ? QString(".mp4") : "." + suffix);
    const qint64 projectMs = projectLength(snapshot.items);
    const bool cutWhole = tools.ffmpeg(listT(projectMs, input, film, withSound))
                          && tools.hasContent(film)
                          && tools.duration(film) >= projectMs / 1000 * 1000 - kFrameMs;
    qDebug() << "Do Merge Sound finished slot manager";
    if (!cutWhole) {
        failure = "The film could not be cut to the project's length.";
        return false;
    }
    return tools.replace(film, outputPath);
}

bool SoundMerge::mixInputs(const MergeSnapshot& snapshot, double videoMs, MergeTools& tools,
                           QList<MixInput>& inputs, QString& failure)
{
    // Every track decoded by ffmpeg into one format, stereo WAV at 44.1 kHz:
    // sox mixes only tracks of one sample rate, and reads an MP3 with its
    // encoder's delay in front, which ffmpeg leaves out.
    if (!snapshot.musicFile.isEmpty()) {
        QString music = decoded(tools, snapshot.musicFile, "music", failure);
        if (music.isEmpty())
            return false;
        const int count = snapshot.musicRepeat ? repeatCount(videoMs, tools.duration(music)) : 0;
        if (count > 0) {
            const QString looped = tools.tempFile(".wav");
            if (!tools.sox(listR(music, looped, count))) {
                failure = QString("The music %1 could not be repeated.").arg(snapshot.musicFile);
                return false;
            }
            music = looped;
        }
        inputs << MixInput{music, snapshot.musicVolume / 100.0};
    }
    if (!snapshot.voiceOverFile.isEmpty()) {
        const QString voice = decoded(tools, snapshot.voiceOverFile, "voice-over", failure);
        if (voice.isEmpty())
            return false;
        inputs << MixInput{voice, snapshot.voiceOverVolume / 100.0};
    }
    for (const ClipTrack& clip : clipTracks(snapshot.items)) {
        // A clip without sound has no track to mix.
        if (clip.track.isEmpty() || !tools.hasContent(workPath(clip.track))) {
            qDebug() << "Clip without sound track left out of the mix:" << clip.track;
            continue;
        }
        const QString delayed = tools.delayTrack(clip.track, clip.delayMs);
        if (delayed.isEmpty()) {
            failure = QString("The sound of the video clip on slide %1 (%2) could not be read.")
                          .arg(clip.slide + 1)
                          .arg(clip.track);
            return false;
        }
        inputs << MixInput{workPath(delayed), 1};
    }
    return true;
}

bool SoundMerge::mergeInto(const MergeSnapshot& snapshot, const QString& rawVideo,
                           const QString& outputPath, MergeTools& tools, QString& failure)
{
    QList<MixInput> inputs;
    if (!mixInputs(snapshot, tools.duration(rawVideo), tools, inputs, failure))
        return false;
    if (inputs.isEmpty())
        return cut(snapshot, rawVideo, outputPath, false, tools, failure);
    // Each track at its volume, alone or with others, as the preview plays it.
    const QString mixed = tools.tempFile(".wav");
    if (!tools.sox(listMix(inputs, mixed))) {
        failure = "The sound tracks could not be mixed.";
        return false;
    }
    // The sound goes in as it is; MP4 holds no plain samples, Matroska does.
    const QString joined = tools.tempFile(".mkv");
    if (!tools.ffmpeg(listJ(rawVideo, mixed, joined))) {
        failure = "The sound could not be joined to the picture.";
        return false;
    }
    return cut(snapshot, joined, outputPath, true, tools, failure);
}

bool SoundMerge::merge(const MergeSnapshot& snapshot, const QString& rawVideo,
                       const QString& outputPath, MergeTools& tools, QString* failure)
{
    QString problem;
    const bool written = mergeInto(snapshot, rawVideo, outputPath, tools, problem);
    if (!written)
        qWarning() << "The film was not written:" << problem;
    if (failure)
        *failure = problem;
    return written;
}
