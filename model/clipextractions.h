#ifndef CLIPEXTRACTIONS_H
#define CLIPEXTRACTIONS_H

#include "videoitem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

class QDomDocument;

// The media of the clips a project names, extracted before its slides are
// read. While one lives (one Open, on the GUI thread), a video item read
// takes its clip's media from it: every clip is extracted once, however
// many items show it, at the longest time any of them shows it and with a
// sketch when any of them is a sketch clip; and all of a project's clips
// share one disk allowance. The extraction runs on a worker thread, so that
// the window keeps answering while it goes on.
class ClipExtractions
{
public:
    ClipExtractions();
    ~ClipExtractions();
    ClipExtractions(const ClipExtractions&) = delete;
    ClipExtractions& operator=(const ClipExtractions&) = delete;

    // Notes the clips that the video items of a document name, each once
    // for each kind of frame (PNG or JPEG) it is asked for. Clips the
    // working folder does not hold are left to the items.
    void collect(const QDomDocument& document);
    bool isEmpty() const { return clips.isEmpty(); }
    int count() const { return clips.size(); }

    // Extracts every clip noted, within one disk allowance measured when it
    // starts. Any thread; once the flag is set, nothing more is made.
    void extract(const std::atomic_bool* cancel = nullptr);

    // The media of a clip noted by the instance that lives now; null when
    // none lives or it did not note that clip.
    static VideoItem::Media* media(const QString& clip, int quality);

    // The clips whose later frames (or sound) the allowance left out, and
    // the time from which each shows its last frame.
    QList<QPair<QString, qint64>> cutClips() const;
    // The clips a cancel kept from being extracted whole.
    QStringList stoppedClips() const;

private:
    struct Clip
    {
        QString name;
        int quality = 0;
        int durationMs = 0;
        bool sketch = false;
        VideoItem::Media media;
    };

    QList<Clip> clips;
    ClipExtractions* outer;
    static ClipExtractions* current;
};

#endif // CLIPEXTRACTIONS_H
