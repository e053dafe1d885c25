#ifndef SOUNDMERGE_H
#define SOUNDMERGE_H

#include "baseitem.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class Slide;

// What the export's sound merge reads, copied on the GUI thread so that the
// worker never touches the controller, its slides or its items.
struct MergeSnapshot
{
    struct Item
    {
        ITEM_TYPE kind = ITEM_IMAGE;
        int timebefore = 0;
        int drawingtime = 0;
        int fadingtime = 0;
        int timeafter = 0;
        int videoduration = 0;
        bool issketchvideo = false;
        QString audioTrackFile;
        // The slide it plays on, counted from 0: each slide is held at its
        // longest on its own.
        int slide = 0;
    };

    QString musicFile;
    QString voiceOverFile;
    bool musicRepeat = false;
    int musicVolume = 100;
    int voiceOverVolume = 100;
    QList<Item> items; // every item of every slide, in play order

    static QList<Item> itemsOf(const QList<Slide*>& slides);
};
Q_DECLARE_METATYPE(MergeSnapshot)

// The tools the merge uses; the real ones run ffmpeg and sox, tests answer
// in their place and record what was asked.
class MergeTools
{
public:
    virtual ~MergeTools() = default;
    virtual double duration(const QString& path);
    virtual QString tempFile(const QString& suffix);
    // A working-folder track as WAV with that much silence in front: its bare
    // name, or "" when a tool failed or nothing was written.
    virtual QString delayTrack(const QString& name, double offsetMs);
    // A working file decoded to WAV: its full path, or "" when a tool failed
    // or nothing was written.
    virtual QString asWav(const QString& path);
    // True when the tool ran to its end and gave the status 0.
    virtual bool ffmpeg(const QStringList& args);
    virtual bool sox(const QStringList& args);
    // A file that exists and holds something.
    virtual bool hasContent(const QString& path);
    // Puts the file in place of the target, which it replaces.
    virtual bool replace(const QString& from, const QString& to);
};

// Builds the film's sound from music, voice-over and clip tracks, joins it to
// the recorded picture and cuts the result to the project's length.
class SoundMerge
{
public:
    struct ClipTrack
    {
        QString track;
        qint64 delayMs;
        int slide; // counted from 0
    };

    // One input of the mix: a WAV file and the volume it plays at, 1 for
    // full level.
    struct MixInput
    {
        QString path;
        double volume;
    };

    // The sum of the slides' lengths, each held as the slide holds it.
    static qint64 projectLength(const QList<MergeSnapshot::Item>& items);
    static QList<ClipTrack> clipTracks(const QList<MergeSnapshot::Item>& items);
    // Times sox plays the music to cover the video; 0 when it must not repeat.
    static int repeatCount(double videoMs, double musicMs);
    static QString number(double value);

    static QStringList listR(const QString& music, const QString& copy, int count);
    // Every input at its volume into one file; more than one are mixed.
    static QStringList listMix(const QList<MixInput>& inputs, const QString& mixed);
    static QStringList listJ(const QString& raw, const QString& mixed, const QString& joined);
    // With padSound, the film's sound is padded with silence to the cut.
    static QStringList listT(qint64 projectMs, const QString& input, const QString& output,
                             bool padSound);

    // True when it wrote the output file. The output is replaced only when
    // every tool ran to its end with the status 0 and the film is as long as
    // the cut; otherwise it stays as it was, and failure (when given) says
    // what failed, "" when nothing more than that the film was not written
    // can be said.
    static bool merge(const MergeSnapshot& snapshot, const QString& rawVideo,
                      const QString& outputPath, MergeTools& tools, QString* failure = nullptr);

    static QString workPath(const QString& bareName);

private:
    static bool mergeInto(const MergeSnapshot& snapshot, const QString& rawVideo,
                          const QString& outputPath, MergeTools& tools, QString& failure);
    // The inputs of the mix, each track brought to one format; false, with
    // the failure, when a track could not be.
    static bool mixInputs(const MergeSnapshot& snapshot, double videoMs, MergeTools& tools,
                          QList<MixInput>& inputs, QString& failure);
    static bool cut(const MergeSnapshot& snapshot, const QString& input,
                    const QString& outputPath, bool withSound, MergeTools& tools,
                    QString& failure);
};

#endif // SOUNDMERGE_H
