#ifndef VIDEOITEM_H
#define VIDEOITEM_H

#include "baseitem.h"
#include "edgepass.h"
#include "soundplayerthread.h"

#include <QFileInfoList>
#include <QString>

#include <atomic>

// The quality of extracted frames: PNG files, or JPEG files for any other value.
enum VIDEO_QUALITY { VIDEO_QUALITY_HIGH = 0, VIDEO_QUALITY_NORMAL = 1 };

// A video clip on a slide. The clip's copy lives in the working folder; its
// frames are extracted into a folder of their own at the canvas size, 25 per
// second, and its sound into an MP3 track. The item shows the first frame or
// the sketch traced from it, then the frame that belongs to the time played.
class VideoItem : public BaseItem
{
    Q_OBJECT
public:
    // What one extraction leaves in the working folder for a clip.
    struct Media
    {
        QString folder;     // full path of the frame folder
        QString extension;  // of the frame files
        QString firstFrame; // full path of the first frame file
        QString sketch;     // full path of the sketch SVG; "" when none was made
        QString track;      // bare name of the sound track; "" for a clip without sound
    };

    VideoItem();
    ~VideoItem() override;

    void getXML(QXmlStreamWriter& writer) override;
    void fromXML(QDomNode node) override;

    // Writes the clip's frames into a new folder at the canvas size: every
    // frame, or the first maxFrames of them. A cancel flag set meanwhile stops
    // the run.
    static void getVideoFrames(const QString& clipPath, const QString& folder, int quality,
                               int maxFrames = -1, const std::atomic_bool* cancel = nullptr);
    static QString getImageExtension(int quality);
    // How many frames an item whose clip plays this many milliseconds can
    // show: one per 40 ms and the one at its end. A clip whose frames lie far
    // apart in time would otherwise fill the gaps with copies, one per 40 ms.
    static int framesFor(int durationMs);
    // The frame of a clip time: truncated toward zero, so -39 ms is still
    // frame 0; negative for a time before the clip.
    static int frameIndex(double ms);
    // Frames (as many as a clip of durationMs shows), optional sketch of the
    // first frame and sound of a clip. Touches no item and loads pictures only
    // as images: safe on a worker thread with an edge pass of its own. Once a
    // cancel flag is set, nothing more is made and what was is left to the
    // caller.
    static Media extractMedia(const QString& clipPath, int quality, bool sketch, EdgePass& pass,
                              int durationMs, const std::atomic_bool* cancel = nullptr);
    // The sketch SVG of a frame file; "" when the frame cannot be read.
    static QString sketchOfFrame(const QString& framePath, EdgePass& pass);

    // Takes extracted media on the GUI thread: the sketch (strokes and
    // picture) or the first frame as the item's media, the frames and the track.
    void takeMedia(const Media& media, bool sketch);

    void setVideoFramesPath(const QString& folder);
    // The sketch SVG of a frame with this item's working images. The two
    // leading arguments are not used.
    QString CannyThreshold(int, void*, const QString& framePath);
    // Renders the frame due at a clip time into videoFrame; the last frame
    // stays once the clip is over.
    void updateVideoFrame(double ms);
    // The frame a clip that has played shows: the one due at its end, at the
    // item's present size and turn, however the playback began.
    void showFrameAtRest();
    void startSoundPlayback();
    void stopSoundPlayback();

    SoundPlayerThread soundThread;
    QFileInfoList frameFiles;
    QString videofilename;
    QString framesPath;
    QString audioTrackFile;
    int videoduration = 0;
    bool ishighquality = false;
    bool issketchvideo = false;
    bool soundStarted = false;

private:
    void readElement(const QString& name, const QString& value);
    void renderFrame(const QString& framePath);

    // What videoFrame was last rendered from, so that a frame asked for
    // again at the same size and turn is not read and rendered again.
    struct RenderedFrame
    {
        QString path;
        double naturalWidth = 0;
        double naturalHeight = 0;
        int resize = 0;
        int rotation = 0;
        qint64 picture = 0;
        bool operator==(const RenderedFrame& o) const
        {
            return path == o.path && naturalWidth == o.naturalWidth
                   && naturalHeight == o.naturalHeight && resize == o.resize
                   && rotation == o.rotation && picture == o.picture;
        }
    };
    RenderedFrame renderedFrame;

    // The edge pass's working images for CannyThreshold.
    EdgePass edgePass;
};

#endif // VIDEOITEM_H
