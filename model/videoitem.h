#ifndef VIDEOITEM_H
#define VIDEOITEM_H

#include "baseitem.h"
#include "edgepass.h"
#include "framelist.h"
#include "soundplayerthread.h"

#include <QString>

#include <atomic>

class DiskAllowance;

// The quality of extracted frames: PNG files, or JPEG files for any other value.
enum VIDEO_QUALITY { VIDEO_QUALITY_HIGH = 0, VIDEO_QUALITY_NORMAL = 1 };

// A video clip on a slide. The clip's copy lives in the working folder; its
// frames are extracted into a folder of their own at the canvas size, at
// most 25 per second, and its sound into an MP3 track. The item shows the
// first frame or the sketch traced from it, then the frame that belongs to
// the time played.
//
// What a clip gives is bounded by what it holds, not by the time it claims:
// no frame is made where the clip has none, and frames, sketch and sound
// together never take more of the disk than a DiskAllowance leaves.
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
        FrameList frames;   // the frame files, listed once they are written
        // The disk allowance ended the extraction before the clip did: the
        // clip shows its last frame from framesEndMs on, and may have no
        // sound or sketch.
        bool cut = false;
        qint64 framesEndMs = 0;
        // A cancel stopped it: what was made is kept, the rest is missing.
        bool stopped = false;
        // The copies of the first frame and of the sketch that the first
        // item to take the media made: the items of one clip share them.
        QString framePicture;
        QString sketchPicture;
    };

    // How a frame extraction ended.
    enum class FramesEnd { Whole, Cut, Stopped };

    // The elements of an item element that say which clip it shows and how,
    // read as fromXML reads them.
    struct ClipElements
    {
        QString videofilename;
        int videoduration = 0;
        bool issketchvideo = false;
        bool ishighquality = false;
    };
    static ClipElements readClipElements(const QDomNode& node, bool warn);

    VideoItem();
    ~VideoItem() override;

    void getXML(QXmlStreamWriter& writer) override;
    void fromXML(QDomNode node) override;

    // Writes the clip's frames into a new folder at the canvas size: those
    // of its whole length, or of its first maxFrames places (40 ms each).
    // One file for each place where the clip has a picture: "image-" + the
    // place counted from 1, so that file names follow time and a clip whose
    // pictures lie far apart gives few files; the first is always
    // "image-00000001". Within the allowance (given none: one measured
    // now), which it is charged with; past it the later frames are left
    // out. A cancel flag set meanwhile stops the run.
    static FramesEnd getVideoFrames(const QString& clipPath, const QString& folder, int quality,
                                    int maxFrames = -1, const std::atomic_bool* cancel = nullptr,
                                    DiskAllowance* allowance = nullptr);
    static QString getImageExtension(int quality);
    // How many frames an item whose clip plays this many milliseconds can
    // show: one per 40 ms and the one at its end. A clip whose frames lie far
    // apart in time would otherwise fill the gaps with copies, one per 40 ms.
    static int framesFor(int durationMs);
    // The frame of a clip time: truncated toward zero, so -39 ms is still
    // frame 0; negative for a time before the clip.
    static int frameIndex(double ms);
    // Frames and sound (as much as a clip of durationMs shows), optional
    // sketch of the first frame, within the allowance (given none: one
    // measured now). Touches no item and loads pictures only as images: safe
    // on a worker thread with an edge pass of its own. Once a cancel flag is
    // set, nothing more is made and what was is left to the caller.
    static Media extractMedia(const QString& clipPath, int quality, bool sketch, EdgePass& pass,
                              int durationMs, const std::atomic_bool* cancel = nullptr,
                              DiskAllowance* allowance = nullptr);
    // The sketch SVG of a frame file; "" when the frame cannot be read.
    static QString sketchOfFrame(const QString& framePath, EdgePass& pass);

    // Takes extracted media on the GUI thread: the sketch (strokes and
    // picture) or the first frame as the item's media, the frames (as many
    // as the item shows) and the track. The copy the item makes of its
    // picture is noted in the media, for the next item of the clip to share.
    void takeMedia(Media& media, bool sketch);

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
    FrameList frameFiles;
    QString videofilename;
    QString framesPath;
    QString audioTrackFile;
    int videoduration = 0;
    bool ishighquality = false;
    bool issketchvideo = false;
    bool soundStarted = false;

private:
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
