#ifndef UTILS_H
#define UTILS_H

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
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
// Every ffmpeg and sox run goes through one runner (run): tools start in a
// session of their own and never outlive the program; a run is judged by the
// tool's exit status; a run stops its tool as soon as its cancel flag is set
// or its watch says so, and once the program quits every tool is stopped and
// none starts. A stopped run gives no output.
class Utils
{
public:
    Utils();
    ~Utils();

    // What a tool may read a file as. A file of the project is read only as
    // the kind of media the program expects of it, never as a list, a script
    // or a playlist: read so, a file of a few lines has the tool read other
    // files in its place, anywhere on the user's disk.
    enum class MediaKind {
        Clip,      // a video clip: MP4
        Track,     // music, a voice-over, a clip's sound track: MP3
        SoundFile, // a sound file the user chooses or records, to be made a track
        Made,      // what the program made itself: films and sound
    };
    // The ffmpeg arguments that read a file as that kind and nothing else.
    static QStringList input(const QString& path, MediaKind kind);
    // Would ffmpeg read the file as that kind? Asked of the libraries the
    // tool is built on, without running it: for the players, which must not
    // play what the tools refuse.
    static bool isReadableAs(const QString& path, MediaKind kind);

    enum class Tool { FFmpeg, Sox };
    // How a tool's run ended, and all it wrote on its two channels.
    struct ToolRun
    {
        QString output;
        // It ran to its end on its own and gave the status 0: it was not
        // stopped, killed or crashed, and reported no failure.
        bool succeeded = false;
        // Its caller, or the program's end, stopped it or kept it from
        // starting.
        bool stopped = false;
    };
    struct RunLimits
    {
        // Set by another thread: the tool is stopped.
        const std::atomic_bool* cancel = nullptr;
        // Asked now and then while the tool works: false stops it.
        std::function<bool()> keepGoing;
    };
    // The one way the program runs a tool. An ffmpeg input whose format the
    // arguments do not force, nor limit to a kind (input), is read as any of
    // the kinds above and nothing else.
    static ToolRun run(Tool tool, const QStringList& args, const RunLimits& limits);
    static ToolRun run(Tool tool, const QStringList& args);
    static ToolRun runFFMPEG(const QStringList& args, const std::atomic_bool* cancel = nullptr);
    static ToolRun runSOX(const QStringList& args, const std::atomic_bool* cancel = nullptr);
    // The program is ending: every tool running is stopped, and none starts
    // until an event loop runs again. Called when the main loop returns.
    static void stopAllTools();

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
    // run that ends so always fails, and only the report tells. 0 for a file
    // that is not of the kind.
    static double getMediaDuration(const QString& path, MediaKind kind = MediaKind::Made);
    static double parseDuration(const QString& toolOutput);
    // The sound of a clip as a new MP3 in the working folder, at most
    // maxMs of it (all of it for a negative maxMs): its bare name, "" for a
    // clip without sound, one that could not be read, or a run that was
    // stopped (its watch, given one, is asked as it writes).
    static QString getAudioTrackFromVideo(const QString& videoPath,
                                          const std::atomic_bool* cancel = nullptr,
                                          qint64 maxMs = -1,
                                          const std::function<bool(qint64 written)>& fits = {});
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

};

#endif // UTILS_H
