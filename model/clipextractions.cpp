/*
 * Finds the video clips a project's items name and extracts each one's media once, then lets item
 * reading find that media. Each instance pushes itself onto a chain through outer on construction
 * and pops itself on destruction, so instances must end in the reverse order they began; the
 * static media lookup only ever sees the innermost one. Call collect first, then extract, then
 * read the items; cutClips and stoppedClips report afterwards.
 */
#include "clipextractions.h"

#include "diskallowance.h"
#include "edgepass.h"
#include "utils.h"

#include <QDomDocument>
#include <QFileInfo>

ClipExtractions* ClipExtractions::current = nullptr;

ClipExtractions::ClipExtractions()
    : outer(current)
{
    current = this;
}

ClipExtractions::~ClipExtractions()
{
    current = outer;
}

void ClipExtractions::collect(const QDomDocument& document)
{
    // Every video item element, wherever it stands: the slide reader reads
    // no more than these.
    const QDomNodeList items = document.elementsByTagName("item");
    for (int i = 0; i < items.count(); ++i) {
        const QDomElement item = items.at(i).toElement();
        // The type attribute is read as a number; an element without it reads as 0, a text item,
        // and is skipped.
        if (item.attribute("type").toInt() != ITEM_VIDEO)
            continue;
        const VideoItem::ClipElements asked = VideoItem::readClipElements(item, false);
        if (asked.videofilename.isEmpty() || !QFileInfo(TEMP_WORK_PATH + asked.videofilename).isFile())
            continue;
        const int quality = asked.ishighquality ? VIDEO_QUALITY_HIGH : VIDEO_QUALITY_NORMAL;
        auto clip = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) {
            return c.name == asked.videofilename && c.quality == quality;
        });
        // Clips are keyed by name and quality together, so one file asked for both as PNG and as
        // JPEG frames is extracted twice.
        if (clip == clips.end()) {
            clips << Clip{asked.videofilename, quality, 0, false, VideoItem::Media()};
            clip = clips.end() - 1;
        }
        // The longest time any item shows wins: items showing 4000 ms and 9000 ms of one clip
        // extract 9000 ms.
        clip->durationMs = qMax(clip->durationMs, asked.videoduration);
        clip->sketch = clip->sketch || asked.issketchvideo;
    }
}

void ClipExtractions::extract(const std::atomic_bool* cancel)
{
    DiskAllowance allowance;
    EdgePass pass;
    for (Clip& clip : clips) {
        // After the flag is set, every remaining clip is only marked stopped; the clip under way
        // sees the flag through extractMedia.
        if (cancel && cancel->load()) {
            clip.media.stopped = true;
            continue;
        }
        clip.media = VideoItem::extractMedia(TEMP_WORK_PATH + clip.name, clip.quality, clip.sketch,
                                             pass, clip.durationMs, cancel, &allowance);
    }
}

VideoItem::Media* ClipExtractions::media(const QString& clip, int quality)
{
    if (!current)
        return nullptr;
    for (Clip& noted : current->clips) {
        if (noted.name == clip && noted.quality == quality)
            return &noted.media;
    }
    return nullptr;
}

QList<QPair<QString, qint64>> ClipExtractions::cutClips() const
{
    QList<QPair<QString, qint64>> cut;
    for (const Clip& clip : clips) {
        if (clip.media.cut)
            cut << qMakePair(clip.name, clip.media.framesEndMs);
    }
    return cut;
}

QStringList ClipExtractions::stoppedClips() const
{
    QStringList stopped;
    for (const Clip& clip : clips) {
        // A name noted at both qualities is listed once.
        if (clip.media.stopped && !stopped.contains(clip.name))
            stopped << clip.name;
    }
    return stopped;
}
