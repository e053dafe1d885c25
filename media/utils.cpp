#include "utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "devicestreambuf.h"
#include "toolprocess.h"

#include <zipios++/zipoutputstream.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Every running copy keeps its working folder in a folder of its own that it
// made itself (mkdtemp): owner only, under a name no one could know
// beforehand, so neither another copy nor another user can reach the open
// project's files, or plant a link at a name. The working folder, every
// folder that takes its place and every folder made beside it live inside
// it: the program never gives up a name in the shared temp folder while it
// runs, for someone else to take. It goes, with everything in it, when the
// program ends.
QTemporaryDir& programFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + "/SCB-XXXXXX");
    return folder;
}

QString makeWorkFolder()
{
    QTemporaryDir& parent = programFolder();
    if (!parent.isValid()) {
        qWarning() << "No working folder could be made in" << QDir::tempPath() << ":"
                   << parent.errorString();
        // A name that the program never makes: one in the shared temp folder
        // could be someone else's.
        return QDir::tempPath() + "/SCB-" + QString::number(QCoreApplication::applicationPid())
               + "/work/";
    }
    const QString folder = parent.path() + "/work";
    if (QDir().mkdir(folder))
        QFile::setPermissions(folder, kOwnerOnly);
    else
        qWarning() << "No working folder could be made in" << parent.path();
    return folder + "/";
}

// The path without its trailing slashes: a link is seen as a link, not as
// the folder it leads to.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

const QString TEMP_WORK_PATH = makeWorkFolder();

namespace {

// The tools sit beside the program: found from the program's own folder, not
// from the current directory, which need not be that folder.
QString appFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString FFMPEG_PATH()
{
    return appFolder() + "/bin/ffmpeg_mac/ffmpeg";
}

// How often a run looks at its flags and its watch while its tool works.
const int kPollMs = 50;

// Set once the program quits: a tool on a pool thread would otherwise keep
// the program waiting for it at its end, for as long as the tool works.
std::atomic_bool programEnding{false};

void endForGood()
{
    programEnding = true;
}

// When the main loop returns, every tool stops and none starts: what is left
// is the application's end, which waits for the pool. Should an event loop
// run again (a program, or a test, that goes on after a quit), tools may run
// again; when the application object goes, for good.
void stopToolsWhenTheProgramQuits()
{
    static std::once_flag connected;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    std::call_once(connected, [application]() {
        QObject::connect(
            application, &QCoreApplication::aboutToQuit, application,
            [application]() {
                Utils::stopAllTools();
                static bool registered = false;
                if (!registered)
                    qAddPostRoutine(endForGood);
                registered = true;
                QTimer::singleShot(0, application, []() { programEnding = false; });
            },
            Qt::DirectConnection);
    });
}

bool mustStop(const Utils::RunLimits& limits)
{
    return programEnding.load() || (limits.cancel && limits.cancel->load())
           || (limits.keepGoing && !limits.keepGoing());
}

// Waits for the tool to end. False when it had to be stopped first: it is
// then killed, and gone when this returns.
bool waitUnlessStopped(QProcess& process, const Utils::RunLimits& limits)
{
    while (!process.waitForFinished(kPollMs)) {
        if (process.state() == QProcess::NotRunning)
            return true;
        if (mustStop(limits)) {
            process.kill();
            process.waitForFinished(-1);
            return false;
        }
    }
    // A watch also sees what the tool left at its end.
    return !limits.keepGoing || limits.keepGoing();
}

// The demuxers of each kind, as ffmpeg names them. None of them reads a
// list of other files: no playlists (hls), no lists of files (concat), no
// numbered picture files (image2), and the MP4 reader leaves the references
// to other files that the format allows unread.
QString formatsOf(Utils::MediaKind kind)
{
    switch (kind) {
    case Utils::MediaKind::Clip:
        return QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
    case Utils::MediaKind::Track:
        return QStringLiteral("mp3");
    case Utils::MediaKind::SoundFile:
        return QStringLiteral("mp3,wav,ogg,flac,aiff,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm");
    case Utils::MediaKind::Made:
        break;
    }
    return QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2,mp3,wav,matroska,webm");
}

// Every kind at once: what an input that names none may be read as.
QString anyKind()
{
    QStringList formats;
    for (Utils::MediaKind kind : {Utils::MediaKind::Clip, Utils::MediaKind::Track,
                                  Utils::MediaKind::SoundFile, Utils::MediaKind::Made}) {
        for (const QString& format : formatsOf(kind).split(','))
            if (!formats.contains(format))
                formats << format;
    }
    return formats.join(',');
}

// ffmpeg reads each input as its options before "-i" say: those that force
// a format ("-f") or limit the formats ("-format_whitelist") are kept; every
// other input is limited to the kinds the program reads.
QStringList withInputKinds(const QStringList& args)
{
    QStringList result;
    int groupStart = 0; // where the options of the next input begin
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == "-i" && i + 1 < args.size()) {
            const QStringList options = args.mid(groupStart, i - groupStart);
            if (!options.contains("-f") && !options.contains("-format_whitelist"))
                result << "-format_whitelist" << anyKind();
            result << args.at(i) << args.at(i + 1);
            groupStart = ++i + 1;
            continue;
        }
        result << args.at(i);
    }
    return result;
}

} // namespace

Utils::Utils() = default;
Utils::~Utils() = default;

QString Utils::ffmpegPath()
{
    return FFMPEG_PATH();
}

QString Utils::soxPath()
{
    return appFolder() + "/bin/sox_mac/sox";
}

QStringList Utils::input(const QString& path, MediaKind kind)
{
    return {"-format_whitelist", formatsOf(kind), "-i", path};
}

bool Utils::isReadableAs(const QString& path, MediaKind kind)
{
    // As ffmpeg opens its input: the format found by probing the content
    // must be one the list allows, or the file is not opened at all.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", formatsOf(kind).toUtf8().constData(), 0);
    AVFormatContext* context = nullptr;
    const int opened =
        avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    avformat_close_input(&context);
    return true;
}

void Utils::stopAllTools()
{
    programEnding = true;
}

Utils::ToolRun Utils::run(Tool tool, const QStringList& givenArgs, const RunLimits& limits)
{
    stopToolsWhenTheProgramQuits();
    ToolRun run;
    if (mustStop(limits)) {
        run.stopped = true;
        return run;
    }
    const QString program = tool == Tool::FFmpeg ? FFMPEG_PATH() : soxPath();
    const QStringList args = tool == Tool::FFmpeg ? withInputKinds(givenArgs) : givenArgs;
    qDebug() << program << args;
    ToolProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        // Otherwise a missing tool only shows as an empty report, far from its cause.
        qWarning() << "Cannot run" << program << ":" << process.errorString();
        return run;
    }
    // Nothing is ever written to a tool; closing its input at once means a tool
    // that asks a question reads end-of-file instead of waiting for ever.
    process.closeWriteChannel();
    if (!waitUnlessStopped(process, limits)) {
        qDebug() << "Stopped" << program;
        run.stopped = true;
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    qDebug() << run.output;
    // A tool killed by a signal may report the status 0.
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (process.exitStatus() != QProcess::NormalExit)
        qDebug() << program << "was ended by a signal";
    else if (process.exitCode() != 0)
        qDebug() << program << "ended with status" << process.exitCode();
    return run;
}

Utils::ToolRun Utils::run(Tool tool, const QStringList& args)
{
    return run(tool, args, RunLimits());
}

Utils::ToolRun Utils::runFFMPEG(const QStringList& args, const std::atomic_bool* cancel)
{
    RunLimits limits;
    limits.cancel = cancel;
    return run(Tool::FFmpeg, args, limits);
}

Utils::ToolRun Utils::runSOX(const QStringList& args, const std::atomic_bool* cancel)
{
    RunLimits limits;
    limits.cancel = cancel;
    return run(Tool::Sox, args, limits);
}

QString Utils::getTempFile(const QString& suffix)
{
    const QString folder = QDir::toNativeSeparators(TEMP_WORK_PATH);
    QString path;
    do {
        const qint64 n = QDateTime::currentDateTime().toMSecsSinceEpoch()
                         + QRandomGenerator::global()->bounded(std::numeric_limits<int>::max());
        path = folder + "element-" + QString::number(n) + suffix;
    } while (QFileInfo::exists(path));
    return path;
}

QString Utils::getSecondsName(const QString& prefix, const QString& suffix)
{
    // Two files made within one second must not share a name: the second copy
    // would fail, or a writer would replace another item's media.
    qint64 n = QDateTime::currentSecsSinceEpoch();
    QString name;
    do {
        name = prefix + QString::number(n++) + suffix;
    } while (QFileInfo::exists(TEMP_WORK_PATH + name));
    return name;
}

bool Utils::removeDir(const QString& dirName)
{
    // A link is removed as a link, whatever it leads to.
    const QString path = withoutTrailingSlash(dirName);
    if (QFileInfo(path).isSymLink())
        return QFile::remove(path);
    QDir dir(dirName);
    if (!dir.exists())
        return true;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::Files,
        QDir::DirsFirst);
    for (const QFileInfo& info : entries) {
        // A link is removed as a link: its target, wherever it is, stays.
        const bool removed = (info.isDir() && !info.isSymLink())
                                 ? removeDir(info.absoluteFilePath())
                                 : QFile::remove(info.absoluteFilePath());
        if (!removed)
            return false;
    }
    return dir.rmdir(dir.absolutePath());
}

void Utils::clearTemp()
{
    // The folder itself stays, with the permissions it was made with; only
    // what it holds goes. It is made again only inside the program's own
    // folder, never anywhere another user could have made it first.
    if (!programFolder().isValid())
        return;
    const QString folder = withoutTrailingSlash(TEMP_WORK_PATH);
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(folder);
    if (!QFileInfo::exists(folder) && QDir().mkdir(folder))
        QFile::setPermissions(folder, kOwnerOnly);
    // A link of someone else's that could not be taken away is never followed.
    const QFileInfo made(folder);
    if (made.isSymLink() || !made.isDir())
        return;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                    | QDir::System | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeDir(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

double Utils::parseDuration(const QString& toolOutput)
{
    const QStringList lines = toolOutput.split("\n");
    for (const QString& line : lines) {
        if (!line.toUpper().trimmed().startsWith("DURATION"))
            continue;
        const int colon = line.indexOf(':');
        const int comma = line.indexOf(',');
        const QString value = line.mid(colon + 1, comma - colon - 1).trimmed();
        const QStringList parts = value.split(":");
        if (parts.size() < 3)
            return 0;
        const double hours = parts[0].toDouble();
        const double minutes = parts[1].toDouble();
        const double seconds = parts[2].toDouble();
        return (hours * 3600 + minutes * 60 + seconds) * 1000;
    }
    return 0;
}

double Utils::getMediaDuration(const QString& path, MediaKind kind)
{
    return parseDuration(runFFMPEG(input(path, kind)).output);
}

QString Utils::getAudioTrackFromVideo(const QString& videoPath, const std::atomic_bool* cancel,
                                      qint64 maxMs, const std::function<bool(qint64)>& fits)
{
    const QString out = getTempFile(".mp3");
    QStringList args = input(videoPath, MediaKind::Clip);
    // Sound past the time the clip plays is never heard.
    if (maxMs >= 0)
        args << "-t" << QString::number(maxMs / 1000.0, 'f', 3);
    args << "-ab" << "160k" << "-ac" << "2" << "-ar" << "44100" << "-vn" << out;
    RunLimits limits;
    limits.cancel = cancel;
    if (fits)
        limits.keepGoing = [&out, &fits]() { return fits(QFileInfo(out).size()); };
    const ToolRun run = Utils::run(Tool::FFmpeg, args, limits);
    if (run.stopped) {
        // A track cut short by the stop is no track.
        QFile::remove(out);
        return QString();
    }
    // A clip without sound makes ffmpeg write nothing at all and fail; one
    // that failed on the way leaves a track that ends early.
    if (!run.succeeded || QFileInfo(out).size() <= 0) {
        qDebug() << "No sound track in" << videoPath;
        QFile::remove(out);
        return QString();
    }
    const QString name = QFileInfo(out).fileName();
    qDebug() << name;
    return name;
}

namespace {

// Sound that sox joins and mixes: plain samples, stereo at 44.1 kHz. An MP3
// starts late by its encoder's delay and padding when sox reads it, and
// again each time one is written, so a track joined or mixed as MP3 no
// longer starts with its picture; ffmpeg decodes an MP3 without them. A
// mono track goes to both sides at its own level, as a player plays it
// (ffmpeg's own upmix would lower it by 3 dB); a stereo one stays as it is.
const QStringList kWavOutput{"-af", "pan=stereo|FL=FL+FC|FR=FR+FC", "-ar", "44100"};

// The bare name of a file that the tools wrote whole; "" (with the file
// gone) when one of them failed or nothing was written.
QString bareNameOfWritten(bool succeeded, const QString& path, const QString& what)
{
    if (!succeeded || QFileInfo(path).size() <= 0) {
        qDebug() << what << "failed";
        QFile::remove(path);
        return QString();
    }
    const QString name = QFileInfo(path).fileName();
    qDebug() << name;
    return name;
}

} // namespace

QString Utils::getAudioTrackFromVideoOffset(const QString& name, double offsetMs)
{
    const QString path = QDir::toNativeSeparators(TEMP_WORK_PATH) + name;
    if (offsetMs <= 0) {
        qDebug() << name;
        return name;
    }
    // One ffmpeg run writes the silence and the track decoded, sox joins them.
    const QString silence = getTempFile(".wav");
    const QString track = getTempFile(".wav");
    const bool decoded =
        runFFMPEG(QStringList{"-f", "lavfi", "-t", QString::number(offsetMs / 1000.0, 'g', 6),
                              "-i", "aevalsrc=0"}
                  + input(path, MediaKind::Track) + QStringList{"-map", "0:a"} + kWavOutput
                  + QStringList{silence, "-map", "1:a"} + kWavOutput + QStringList{track})
            .succeeded;
    const QString joined = getTempFile(".wav");
    // sox takes a file by its name's extension, a playlist's among them:
    // these are the WAV files just written, whatever their names.
    const bool succeeded =
        decoded
        && runSOX(QStringList{"-t", "wav", silence, "-t", "wav", track, joined}).succeeded;
    return bareNameOfWritten(succeeded, joined, "Delaying " + name);
}

QString Utils::getAudioTrackAsWav(const QString& name)
{
    const QString wav = getTempFile(".wav");
    const ToolRun run =
        runFFMPEG(input(QDir::toNativeSeparators(TEMP_WORK_PATH) + name, MediaKind::Track)
                  + kWavOutput + QStringList{"-vn", wav});
    return bareNameOfWritten(run.succeeded, wav, "Decoding " + name);
}

void Utils::copyFolder(const QString& sourceFolder, const QString& destFolder,
                       const QString& filter)
{
    QDir sourceDir(sourceFolder);
    if (!sourceDir.exists())
        return;
    QDir destDir(destFolder);
    if (!destDir.exists())
        destDir.mkpath(destFolder);

    // Links are passed over, so a link back up the tree cannot recurse without end.
    const QStringList folders = sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : folders) {
        const QString srcName = sourceFolder + QDir::separator() + name;
        const QString destName = destFolder + QDir::separator() + name;
        QDir().mkpath(destName);
        qDebug() << srcName << destName;
        copyFolder(srcName, destName, filter);
    }

    QStringList nameFilters;
    if (!filter.isEmpty())
        nameFilters << filter;
    const QStringList files = sourceDir.entryList(nameFilters, QDir::Files | QDir::NoSymLinks);
    for (const QString& name : files) {
        const QString srcName = sourceFolder + QDir::separator() + name;
        const QString destName = destFolder + QDir::separator() + name;
        qDebug() << srcName << destName;
        QFile::copy(srcName, destName);
    }
}

// --- Project zip archive ----------------------------------------------------
//
// Everything here works with full paths: the current directory, which the
// tools and libraries are found from and other threads may rely on, is never
// changed. Archives are written with zipios++ and read with minizip, which
// checks what zipios++ does not: every entry's size and CRC, and where its
// data lies in the file.

namespace {

const qint64 kChunk = 1 << 16;

// Room kept free on the temp folder's disk when an archive unpacks: the
// working files of the open project, and of an export, need it.
const qint64 kUnpackMargin = qint64(100) << 20;

// A 32-bit size field that says the size stands in a 64-bit field.
const quint64 kZip64Marker = 0xffffffffu;

// Copies the listed files into the staging folder, each once. False when a
// file the working folder holds could not be staged.
bool stageFiles(const QList<QString>& files, const QString& staging, QStringList& staged)
{
    for (const QString& name : files) {
        if (staged.contains(name))
            continue;
        if (!Utils::isBareFileName(name)) {
            if (!name.isEmpty())
                qWarning() << "Not a working-folder file name, left out of the archive:" << name;
            continue;
        }
        const QString source = TEMP_WORK_PATH + name;
        if (!QFileInfo(source).isFile()) {
            qDebug() << "Not in the working folder, left out of the archive:" << name;
            continue;
        }
        if (!QFile::copy(source, staging + "/" + name)) {
            std::cerr << "Could not stage " << name.toStdString() << " for the archive" << std::endl;
            return false;
        }
        staged << name;
    }
    return true;
}

bool writeEntry(zipios::ZipOutputStream& zip, const QFileInfo& info)
{
    QFile in(info.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    zip.putNextEntry(info.fileName().toStdString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty())
            return false;
        zip.write(chunk.constData(), chunk.size());
    }
    return in.error() == QFile::NoError && zip.good();
}

// Writes the staging folder as an archive. The archive goes to a new file
// beside the target and takes its name only once it is whole.
bool writeZip(const QString& archivePath, const QString& staging)
{
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly)) {
        std::cerr << "Cannot write the archive " << archivePath.toStdString() << ": "
                  << out.errorString().toStdString() << std::endl;
        return false;
    }
    DeviceStreamBuf buffer(&out);
    try {
        std::ostream stream(&buffer);
        zipios::ZipOutputStream zip(stream);
        const QFileInfoList entries =
            QDir(staging).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : entries) {
            if (!writeEntry(zip, info)) {
                std::cerr << "Cannot write the archive " << archivePath.toStdString() << ": "
                          << info.fileName().toStdString() << " could not be added" << std::endl;
                return false;
            }
        }
        zip.setComment("");
        zip.close();
    } catch (const std::exception& e) {
        std::cerr << "Exception caught in archive :" << std::endl << e.what() << std::endl;
        return false;
    }
    if (buffer.failed() || !out.commit()) {
        std::cerr << "Cannot write the archive " << archivePath.toStdString() << ": "
                  << out.errorString().toStdString() << std::endl;
        return false;
    }
    return true;
}

// The archive as minizip reads it. Through stdio, minizip makes a system
// call or two for every few bytes, as it seeks before each field it reads;
// here it reads from a block of the file kept in memory, and a seek costs
// nothing.
class ArchiveFile
{
public:
    explicit ArchiveFile(const QString& path)
        : file(path)
    {
        opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        size = opened ? file.size() : 0;
    }

    bool isOpen() const { return opened; }

    zlib_filefunc64_def functions()
    {
        zlib_filefunc64_def f;
        f.zopen64_file = [](voidpf, const void* self, int) -> voidpf {
            return const_cast<void*>(self);
        };
        f.zread_file = [](voidpf, voidpf self, void* buffer, uLong count) -> uLong {
            return static_cast<ArchiveFile*>(self)->read(static_cast<char*>(buffer), count);
        };
        f.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
        f.ztell64_file = [](voidpf, voidpf self) -> ZPOS64_T {
            return ZPOS64_T(static_cast<ArchiveFile*>(self)->position);
        };
        f.zseek64_file = [](voidpf, voidpf self, ZPOS64_T offset, int origin) -> long {
            return static_cast<ArchiveFile*>(self)->seek(offset, origin);
        };
        f.zclose_file = [](voidpf, voidpf) -> int { return 0; };
        f.zerror_file = [](voidpf, voidpf self) -> int {
            return static_cast<ArchiveFile*>(self)->failed ? 1 : 0;
        };
        f.opaque = nullptr;
        return f;
    }

private:
    static constexpr qint64 kBlock = 1 << 16;

    uLong read(char* buffer, uLong count)
    {
        uLong done = 0;
        while (done < count) {
            // Blocks start at multiples of their size: the backward search
            // for the end of the central directory stays in one.
            const qint64 start = position & ~(kBlock - 1);
            if (start != blockStart && !load(start))
                break;
            const qint64 offset = position - blockStart;
            if (offset >= block.size())
                break; // the end of the file
            const qint64 n = qMin<qint64>(block.size() - offset, qint64(count - done));
            std::memcpy(buffer + done, block.constData() + offset, size_t(n));
            done += uLong(n);
            position += n;
        }
        return done;
    }

    bool load(qint64 start)
    {
        blockStart = -1;
        if (!file.seek(start)) {
            failed = true;
            return false;
        }
        block = file.read(kBlock);
        blockStart = start;
        return true;
    }

    long seek(ZPOS64_T offset, int origin)
    {
        // A step back comes as a negative number in an unsigned one. As with
        // stdio, a place past the end may be sought; nothing is read there.
        const qint64 step = qint64(offset);
        const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? position
                            : origin == ZLIB_FILEFUNC_SEEK_END ? size
                                                               : 0;
        if (step > std::numeric_limits<qint64>::max() - base || base + step < 0)
            return -1;
        position = base + step;
        return 0;
    }

    QFile file;
    bool opened = false;
    bool failed = false;
    qint64 size = 0;
    qint64 position = 0;
    QByteArray block;
    qint64 blockStart = -1;
};

struct UnzipCloser
{
    void operator()(void* zip) const { unzClose(zip); }
};
using Unzip = std::unique_ptr<void, UnzipCloser>;

// An entry as the archive's central directory declares it, and where its
// data lies in the file.
struct ArchiveEntry
{
    QString name; // the last component of its path
    bool isFile = false; // lands in the folder; else passed over
    unz64_file_pos position{};
    quint64 dataOffset = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
};

void reportUnarchiveFailure(const QString& archivePath, const std::string& reason)
{
    std::cerr << "Exception caught in unarchive :" << std::endl
              << archivePath.toStdString() << ": " << reason << std::endl;
}

// Reads the current entry's declarations and its local header. False when
// they disagree, or the entry cannot be read at all.
bool readEntry(unzFile zip, ArchiveEntry& entry, std::string& reason)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        reason = "an entry of the central directory cannot be read";
        return false;
    }
    QByteArray rawName(int(info.size_filename), '\0');
    unzGetCurrentFileInfo64(zip, &info, rawName.data(), uLong(rawName.size()), nullptr, 0,
                            nullptr, 0);
    // The name at its declared length: a NUL inside it would otherwise end
    // it early, and "settings.xml", NUL, ".png" would unpack as the document.
    const QString path = QString::fromUtf8(rawName.constData(), rawName.size());
    entry.name = path.section('/', -1);
    entry.isFile = !path.endsWith('/') && !rawName.contains('\0')
                   && Utils::isBareFileName(entry.name);
    // Sizes past 4 GiB stand in 64-bit fields that this library does not
    // read on a 64-bit system: it would take their marker for the size.
    // Archives of the program never hold them.
    if (info.compressed_size == kZip64Marker || info.uncompressed_size == kZip64Marker) {
        reason = "the entry " + path.toStdString() + " declares 64-bit sizes, which are not read";
        return false;
    }
    entry.compressedSize = info.compressed_size;
    entry.size = info.uncompressed_size;
    unzGetFilePos64(zip, &entry.position);
    // Opened raw only to find its data: the local header must agree with
    // the central directory, and the method must be one that can be read.
    int method = 0;
    if (unzOpenCurrentFile2(zip, &method, nullptr, 1) != UNZ_OK) {
        reason = "the entry " + path.toStdString() + " cannot be read";
        return false;
    }
    entry.dataOffset = unzGetCurrentFileZStreamPos64(zip);
    unzCloseCurrentFile(zip);
    // The library hands over the entries of methods it cannot decompress
    // (bzip2 among them) as they are stored, with no CRC checked. The
    // program writes stored and deflated entries only.
    if (method != 0 && method != Z_DEFLATED) {
        reason = "the entry " + path.toStdString() + " is compressed by method "
                 + std::to_string(method) + ", which the program never writes";
        return false;
    }
    if (method == 0 && entry.compressedSize != entry.size) {
        reason = "the stored entry " + path.toStdString() + " holds another size than it declares";
        return false;
    }
    return true;
}

bool listEntries(unzFile zip, QList<ArchiveEntry>& entries, std::string& reason)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        reason = "the central directory cannot be read";
        return false;
    }
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if ((i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK) {
            reason = "the central directory ends before its last entry";
            return false;
        }
        ArchiveEntry entry;
        if (!readEntry(zip, entry, reason))
            return false;
        entries << entry;
    }
    return true;
}

// Entries whose data share bytes of the file unpack the same bytes many
// times over: a small archive would fill the disk. Data past the end of the
// file is damage.
bool entriesFitTheFile(QList<ArchiveEntry> entries, quint64 fileSize, std::string& reason)
{
    std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.dataOffset < b.dataOffset;
    });
    quint64 end = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.compressedSize > fileSize || entry.dataOffset > fileSize - entry.compressedSize) {
            reason = "an entry's data reaches past the end of the file";
            return false;
        }
        if (entry.compressedSize == 0)
            continue;
        if (entry.dataOffset < end) {
            reason = "entries overlap in the file";
            return false;
        }
        end = entry.dataOffset + entry.compressedSize;
    }
    return true;
}

// What the files would take, each entry counted, those of a repeated name too.
quint64 declaredSize(const QList<ArchiveEntry>& entries)
{
    const quint64 most = std::numeric_limits<quint64>::max();
    quint64 total = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.isFile)
            total = entry.size > most - total ? most : total + entry.size;
    }
    return total;
}

// Writes one entry into the folder, whole and checked. False, with nothing
// of it left, when it does not unpack to its declared size and CRC.
bool extractEntry(unzFile zip, const ArchiveEntry& entry, const QString& folder, std::string& reason)
{
    unz64_file_pos position = entry.position;
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        reason = "the entry " + entry.name.toStdString() + " cannot be read";
        return false;
    }
    QFile out(folder + entry.name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        unzCloseCurrentFile(zip);
        reason = "cannot write " + entry.name.toStdString() + ": " + out.errorString().toStdString();
        return false;
    }
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    quint64 written = 0;
    bool wrote = true;
    int read = 0;
    while (wrote && (read = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()))) > 0) {
        wrote = out.write(chunk.constData(), read) == read;
        written += quint64(read);
    }
    // The library checks the CRC only of an entry read to its declared end.
    const bool checked = unzCloseCurrentFile(zip) == UNZ_OK;
    out.close();
    if (wrote && read == 0 && written == entry.size && checked && out.error() == QFile::NoError)
        return true;
    out.remove();
    reason = wrote ? "the entry " + entry.name.toStdString() + " is damaged"
                   : "cannot write " + entry.name.toStdString();
    return false;
}

// Null for QDir's own.
Utils::Renamer renamer = nullptr;

} // namespace

void Utils::setRenamer(Renamer replacement)
{
    renamer = replacement;
}

bool Utils::rename(const QString& from, const QString& to)
{
    if (renamer)
        return renamer(from, to);
    return QDir().rename(from, to);
}

bool Utils::replaceWorkingFolder(const QString& folder, QTemporaryDir& aside)
{
    const QString working = withoutTrailingSlash(TEMP_WORK_PATH);
    const QString previous = aside.path() + "/previous";
    if (!aside.isValid() || !rename(working, previous)) {
        qWarning() << "The working folder could not be set aside";
        return false;
    }
    if (rename(folder, working)) {
        QFile::setPermissions(working, kOwnerOnly);
        return true;
    }
    qWarning() << "The files of the project opened could not take the working folder's place";
    if (!rename(previous, working)) {
        // Whatever happens to the project, its files are never removed: not
        // with aside, nor with the program's folder that holds it.
        aside.setAutoRemove(false);
        programFolder().setAutoRemove(false);
        qCritical() << "The working folder could not be put back; its files are in" << previous;
    }
    return false;
}

QString Utils::besideWorkingFolder()
{
    return withoutTrailingSlash(TEMP_WORK_PATH) + "-XXXXXX";
}

qint64 Utils::unpackAllowance(const QString& folder)
{
    const QStorageInfo disk(folder);
    if (!disk.isValid())
        return 0;
    return qMax<qint64>(0, disk.bytesAvailable() - kUnpackMargin);
}

int Utils::ArchiveZipios(QList<QString> files, QString archivePath, QStringList* archived)
{
    // Staged in a folder of its own beside the working folder, where no file
    // of the project, whatever its name, can stand in the way.
    QTemporaryDir staging(besideWorkingFolder());
    if (!staging.isValid()) {
        std::cerr << "Cannot stage the archive " << archivePath.toStdString() << ": "
                  << staging.errorString().toStdString() << std::endl;
        return -1;
    }
    QStringList staged;
    if (!stageFiles(files, staging.path(), staged) || !writeZip(archivePath, staging.path()))
        return -1;
    if (archived)
        *archived = staged;
    return 0;
}

std::optional<QStringList> Utils::archivedFiles(const QString& archivePath)
{
    ArchiveFile file(archivePath);
    zlib_filefunc64_def functions = file.functions();
    const Unzip zip(file.isOpen() ? unzOpen2_64(&file, &functions) : nullptr);
    std::string reason;
    QList<ArchiveEntry> entries;
    if (!zip || !listEntries(zip.get(), entries, reason))
        return std::nullopt;
    QStringList names;
    for (const ArchiveEntry& entry : qAsConst(entries)) {
        if (entry.isFile)
            names << entry.name;
    }
    return names;
}

int Utils::UnarchiveZipios(QString archivePath, QString folder)
{
    if (!folder.endsWith('/'))
        folder += '/';
    ArchiveFile file(archivePath);
    zlib_filefunc64_def functions = file.functions();
    const Unzip zip(file.isOpen() ? unzOpen2_64(&file, &functions) : nullptr);
    if (!zip) {
        reportUnarchiveFailure(archivePath, "not a zip archive");
        return -1;
    }
    std::string reason;
    QList<ArchiveEntry> entries;
    if (!listEntries(zip.get(), entries, reason)
        || !entriesFitTheFile(entries, quint64(QFileInfo(archivePath).size()), reason)) {
        reportUnarchiveFailure(archivePath, reason);
        return -1;
    }
    const qint64 allowance = unpackAllowance(folder);
    if (declaredSize(entries) > quint64(allowance)) {
        reportUnarchiveFailure(archivePath, "its files would take more than the "
                                                + std::to_string(allowance)
                                                + " bytes that the disk can spare");
        return -1;
    }
    for (const ArchiveEntry& entry : qAsConst(entries)) {
        if (!entry.isFile) {
            std::cerr << "error: found an entry but could not read it with getInputStream()"
                      << std::endl;
            continue;
        }
        if (!extractEntry(zip.get(), entry, folder, reason)) {
            reportUnarchiveFailure(archivePath, reason);
            return -1;
        }
    }
    return 0;
}

bool Utils::isBareFileName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0));
}

void Utils::OnReadyRead() {}

void Utils::OnProcessFinished(int, QProcess::ExitStatus) {}
