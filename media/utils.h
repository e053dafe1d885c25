#ifndef UTILS_H
#define UTILS_H

#include <QProcess>
#include <QString>
#include <QStringList>

// The working folder: every media file of the open project lives here under
// its bare file name. Made by this program when it starts, for its owner only
// and under a name of its own, and removed with its contents when it ends.
// Ends with a slash.
extern const QString TEMP_WORK_PATH;

// Toolbox for work outside the widget toolkit: the external ffmpeg and sox
// programs, names in the working folder, durations, sound tracks, folder copies.
// Every function is static and may be called from any thread.
class Utils
{
public:
    Utils();
    ~Utils();

    static QString executeSyncFFMPEG(const QStringList& args);
    static QString executeSyncSOX(const QStringList& args);
    static int executeASyncFFMPEG(const QStringList& args);

    static QString ffmpegPath();
    static QString soxPath();

    static QString getTempFile(const QString& suffix);
    // A bare name prefix + Unix seconds + suffix that no file in the working
    // folder holds yet; when this second's name is taken, the next free number.
    static QString getSecondsName(const QString& prefix, const QString& suffix);
    static void clearTemp();
    // A link, with or without a trailing slash, goes as a link; what it
    // leads to stays.
    static bool removeDir(const QString& dirName);

    static double getMediaDuration(const QString& path);
    static double parseDuration(const QString& toolOutput);
    static QString getAudioTrackFromVideo(const QString& videoPath);
    static QString getAudioTrackFromVideoOffset(const QString& name, double offsetMs);

    static void copyFolder(const QString& sourceFolder, const QString& destFolder,
                           const QString& filter);

    // Is this a bare file name that names something inside the working folder,
    // never a path that leads elsewhere?
    static bool isBareFileName(const QString& name);

    void OnReadyRead();
    void OnProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    static QString runTool(const QString& program, const QStringList& args);
};

#endif // UTILS_H
