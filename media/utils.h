#ifndef UTILS_H
#define UTILS_H

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class QTemporaryDir;

// The working folder: every media file of the open project lives here under
// its bare file name. Made by this program when it starts, for its owner only,
// inside a folder of the program's own (owner only, under a name of its own,
// in the temp folder), which is removed with its contents when it ends.
// Ends with a slash.
extern const QString TEMP_WORK_PATH;

// Toolbox for work outside the widget toolkit: the external ffmpeg and sox
// programs, names in the working folder, durations, sound tracks, folder copies.
// Every function is static and may be called from any thread.
//
// A run given a cancel flag stops its tool as soon as another thread sets the
// flag, and does not start one once it is set; a stopped run gives "".
class Utils
{
public:
    Utils();
    ~Utils();

    // How a tool's run ended, and all it wrote on its two channels.
    struct ToolRun
    {
        QString output;
        // It ran to its end on its own and gave the status 0: it was not
        // stopped, killed or crashed, and reported no failure.
        bool succeeded = false;
    };
    // Tools run in a session of their own: signals from the program's
    // terminal never reach them.
    static ToolRun runFFMPEG(const QStringList& args, const std::atomic_bool* cancel = nullptr);
    static ToolRun runSOX(const QStringList& args);
    // The text of a run, whatever its end.
    static QString executeSyncFFMPEG(const QStringList& args,
                                     const std::atomic_bool* cancel = nullptr);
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

    // Read from the report ffmpeg gives on a file when no output is named; a
    // run that ends so always fails, and only the report tells.
    static double getMediaDuration(const QString& path);
    static double parseDuration(const QString& toolOutput);
    static QString getAudioTrackFromVideo(const QString& videoPath,
                                          const std::atomic_bool* cancel = nullptr);
    // For an offset above 0: a new WAV of that much silence followed by the
    // track, the bare name of which comes back ("" when a tool failed or
    // nothing was written). For any other offset the name comes back as it
    // is and nothing runs.
    static QString getAudioTrackFromVideoOffset(const QString& name, double offsetMs);
    // A working-folder track as a new WAV that starts where its sound starts,
    // stereo at 44100 Hz (a mono track on both sides at its own level); ""
    // when the tool failed or wrote nothing.
    static QString getAudioTrackAsWav(const QString& name);

    static void copyFolder(const QString& sourceFolder, const QString& destFolder,
                           const QString& filter);

    // Packs the listed working-folder files, flat under their bare names, into
    // a zip archive at a full path. Names that are not bare file names, or
    // that the working folder lacks, are passed over. An earlier file at that
    // path is replaced only by a complete archive. 0 when the archive was
    // written, -1 when it was not (the earlier file is then untouched). The
    // names the archive holds, each once, go to `archived`.
    static int ArchiveZipios(QList<QString> files, QString archivePath,
                             QStringList* archived = nullptr);
    // The names of the files a zip archive holds, as an unpack would write
    // them; none when it cannot be read as an archive.
    static std::optional<QStringList> archivedFiles(const QString& archivePath);
    // Writes every file entry of a zip archive into a folder (the working
    // folder unless another is named) under the last component of its name;
    // a folder entry, or a name no file can have, is passed over. 0 when every
    // entry unpacked whole, its size and CRC those the archive declares. -1
    // when the archive or an entry could not be read, or an entry is damaged
    // (the files written before it stay, nothing of it); and, before anything
    // is written, when entries share bytes of the file or what they declare
    // adds up to more than unpackAllowance.
    static int UnarchiveZipios(QString archivePath, QString folder = TEMP_WORK_PATH);
    // What an archive may unpack to in a folder: the free space of its disk
    // less room for the program's own working files.
    static qint64 unpackAllowance(const QString& folder);
    // A QTemporaryDir template for a folder of the program's own beside the
    // working folder, inside the same folder of the program's own (so on the
    // same disk), which no name in an archive can reach.
    static QString besideWorkingFolder();

    // Puts a folder of the program's own (made from besideWorkingFolder, on
    // the same disk) in the working folder's place, whole or not at all: the
    // working folder is moved into `aside`, where its files stay until aside
    // goes, and the folder takes its name. False, with the working folder
    // where it was and the folder not taken, when a move fails. The working
    // folder keeps its path and stays its owner's alone.
    static bool replaceWorkingFolder(const QString& folder, QTemporaryDir& aside);
    // Renames a file or folder on its disk. Tests put a renamer of their own
    // in place to see what a refused rename leaves; null gives the real one
    // back.
    using Renamer = bool (*)(const QString& from, const QString& to);
    static void setRenamer(Renamer renamer);
    static bool rename(const QString& from, const QString& to);

    // Is this a bare file name that names something inside the working folder,
    // never a path that leads elsewhere?
    static bool isBareFileName(const QString& name);

    void OnReadyRead();
    void OnProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    static ToolRun runTool(const QString& program, const QStringList& args,
                           const std::atomic_bool* cancel = nullptr);
};

#endif // UTILS_H
