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
QString MergeTools::ffmpeg(const QStringList& args) { return Utils::executeSyncFFMPEG(args); }
QString MergeTools::sox(const QStringList& args) { return Utils::executeSyncSOX(args); }
bool MergeTools::copy(const QString& from, const QString& to) { return QFile::copy(from, to); }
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
                tracks << ClipTrack{item.audioTrackFile, slideStart + soundStart};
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

QStringList SoundMerge::listM(double musicVolume, const QString& copy, double voiceVolume,
                              const QString& voice, const QString& mixed)
{
    return {"-m", "-v", number(musicVolume), copy, "-v", number(voiceVolume), voice, mixed};
}

QStringList SoundMerge::listS(double videoMs, const QString& mixed)
{
    return {"-f", "lavfi", "-i", "aevalsrc=0", "-t", number(videoMs / 1000.0),
            "-q:a", "9", "-ac", "2", "-acodec", "libmp3lame", mixed};
}

QStringList SoundMerge::listK(const QString& mixed, const QStringList& tracks, const QString& clipMix)
{
    QStringList args{"-m", "-v", "1", mixed};
    for (const QString& track : tracks)
        args << "-v" << "1" << workPath(track);
    args << clipMix;
    return args;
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

bool SoundMerge::cut(const MergeSnapshot& snapshot, const QString& input,
                     const QString& outputPath, bool withSound, MergeTools& tools)
{
    // Cut into a working file first: the output is replaced only by a whole
    // film, a failed merge leaves an older file of that name as it was, and
    // that file never passes for this export's.
    const QString suffix = QFileInfo(outputPath).suffix();
    const QString film = tools.tempFile(suffix.isEmpty() ? QString(".mp4") : "." + suffix);
    tools.ffmpeg(listT(projectLength(snapshot.items), input, film, withSound));
    qDebug() << "Do Merge Sound finished slot manager";
    return tools.hasContent(film) && tools.replace(film, outputPath);
}

bool SoundMerge::merge(const MergeSnapshot& snapshot, const QString& rawVideo,
                       const QString& outputPath, MergeTools& tools)
{
    const bool hasMusic = !snapshot.musicFile.isEmpty();
    const bool hasVoice = !snapshot.voiceOverFile.isEmpty();
    const double videoMs = tools.duration(rawVideo);
    const double musicMs = hasMusic ? tools.duration(workPath(snapshot.musicFile)) : 0;
    QString mixed = tools.tempFile(".mp3");

    // A clip whose track is missing or empty would make sox fail the whole
    // clip mix; leave it out so that the other clips keep their sound.
    QStringList clipTracks;
    for (const ClipTrack& clip : SoundMerge::clipTracks(snapshot.items)) {
        if (clip.track.isEmpty() || !tools.hasContent(workPath(clip.track))) {
            qDebug() << "Clip without sound track left out of the mix:" << clip.track;
            continue;
        }
        const QString delayed = tools.delayTrack(clip.track, clip.delayMs);
        if (!delayed.isEmpty())
            clipTracks << delayed;
    }

    if (!hasMusic && !hasVoice && clipTracks.isEmpty())
        return cut(snapshot, rawVideo, outputPath, false, tools);

    if (hasMusic) {
        const QString musicCopy = tools.tempFile(".mp3");
        const QString music = workPath(snapshot.musicFile);
        if (snapshot.musicRepeat) {
            const int count = repeatCount(videoMs, musicMs);
            if (count > 0)
                tools.sox(listR(music, musicCopy, count));
        }
        // Supplies the plain music when the repeat wrote nothing.
        tools.copy(music, musicCopy);
        if (hasVoice) {
            const QString output = tools.sox(listM(snapshot.musicVolume / 100.0, musicCopy,
                                                   snapshot.voiceOverVolume / 100.0,
                                                   workPath(snapshot.voiceOverFile), mixed));
            if (output.contains("FAIL"))
                mixed = musicCopy;
        } else {
            mixed = musicCopy;
        }
    } else if (hasVoice) {
        tools.copy(workPath(snapshot.voiceOverFile), mixed);
    } else {
        tools.ffmpeg(listS(videoMs, mixed));
    }

    if (!clipTracks.isEmpty()) {
        // Everything in WAV, like the delayed tracks: sox reads an MP3 with
        // its encoder's delay in front, which ffmpeg leaves out, so the music
        // would start late in the mix and on time without clips.
        const QString base = tools.asWav(mixed);
        // WAV out too: an MP3 would put every clip's sound late by that delay.
        const QString clipMix = tools.tempFile(".wav");
        if (!tools.sox(listK(base.isEmpty() ? mixed : base, clipTracks, clipMix)).contains("FAIL"))
            mixed = clipMix;
    }

    // The sound goes in as it is; MP4 holds no plain samples, Matroska does.
    const QString joined = tools.tempFile(mixed.endsWith(".wav") ? ".mkv" : ".mp4");
    tools.ffmpeg(listJ(rawVideo, mixed, joined));
    return cut(snapshot, joined, outputPath, true, tools);
}
