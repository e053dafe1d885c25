#include "utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include "devicestreambuf.h"

#include <zipios++/zipfile.h>
#include <zipios++/zipinputstream.h>
#include <zipios++/zipoutputstream.h>

#include <iostream>
#include <limits>
#include <ostream>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Every running copy works in a folder of its own that it made itself: owner
// only, under a name no one could know beforehand, so neither another copy
// nor another user can reach the open project's files, or plant a link at
// the name. It goes, with everything in it, when the program ends.
QString makeWorkFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + "/SCB-XXXXXX");
    if (folder.isValid())
        return folder.path() + "/";
    qWarning() << "No working folder could be made in" << QDir::tempPath() << ":"
               << folder.errorString();
    // Never an existing folder of someone else's: a name of this process that
    // clearTemp tries to make again.
    return QDir::tempPath() + "/SCB-" + QString::number(QCoreApplication::applicationPid()) + "/";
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

QProcess* m_ffmpegProcess = nullptr;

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

// How often a run that can be cancelled looks at its flag while its tool works.
const int kCancelPollMs = 50;

bool isCancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

// Waits for the tool to end. False when the flag was set first: the tool is
// then killed, and gone when this returns.
bool waitUnlessCancelled(QProcess& process, const std::atomic_bool* cancel)
{
    if (!cancel) {
        process.waitForFinished(-1);
        return true;
    }
    while (!process.waitForFinished(kCancelPollMs)) {
        if (process.state() == QProcess::NotRunning)
            return true;
        if (cancel->load()) {
            process.kill();
            process.waitForFinished(-1);
            return false;
        }
    }
    return true;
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

QString Utils::runTool(const QString& program, const QStringList& args,
                       const std::atomic_bool* cancel)
{
    if (isCancelled(cancel))
        return QString();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        // Otherwise a missing tool only shows as an empty report, far from its cause.
        qWarning() << "Cannot run" << program << ":" << process.errorString();
        return QString();
    }
    // Nothing is ever written to a tool; closing its input at once means a tool
    // that asks a question reads end-of-file instead of waiting for ever.
    process.closeWriteChannel();
    if (!waitUnlessCancelled(process, cancel)) {
        qDebug() << "Stopped" << program;
        return QString();
    }
    const QString output = QString::fromUtf8(process.readAll());
    qDebug() << output;
    return output;
}

QString Utils::executeSyncFFMPEG(const QStringList& args, const std::atomic_bool* cancel)
{
    qDebug() << args;
    return runTool(FFMPEG_PATH(), args, cancel);
}

QString Utils::executeSyncSOX(const QStringList& args)
{
    return runTool(soxPath(), args);
}

int Utils::executeASyncFFMPEG(const QStringList& args)
{
    // Nothing collects this process; the next start replaces the pointer and
    // the finished process frees itself.
    m_ffmpegProcess = new QProcess();
    m_ffmpegProcess->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_ffmpegProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                     m_ffmpegProcess, &QObject::deleteLater);
    QObject::connect(m_ffmpegProcess, &QProcess::errorOccurred, m_ffmpegProcess,
                     [process = m_ffmpegProcess](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         qWarning() << "Cannot run" << process->program() << ":"
                                    << process->errorString();
                         process->deleteLater();
                     });
    m_ffmpegProcess->start(FFMPEG_PATH(), args);
    m_ffmpegProcess->closeWriteChannel();
    return 0;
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
    // what it holds goes.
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

double Utils::getMediaDuration(const QString& path)
{
    return parseDuration(executeSyncFFMPEG(QStringList() << "-i" << path));
}

QString Utils::getAudioTrackFromVideo(const QString& videoPath, const std::atomic_bool* cancel)
{
    const QString out = getTempFile(".mp3");
    executeSyncFFMPEG(QStringList() << "-i" << videoPath << "-ab" << "160k" << "-ac" << "2"
                                    << "-ar" << "44100" << "-vn" << out,
                      cancel);
    if (isCancelled(cancel)) {
        // A track cut short by the stop is no track.
        QFile::remove(out);
        return QString();
    }
    // A clip without sound makes ffmpeg write nothing at all.
    if (QFileInfo(out).size() <= 0) {
        qDebug() << "No sound track in" << videoPath;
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
// longer starts with its picture; ffmpeg decodes an MP3 without them.
const QStringList kWavOutput{"-ac", "2", "-ar", "44100"};

QString bareNameOfWritten(const QString& path, const QString& what)
{
    if (QFileInfo(path).size() <= 0) {
        qDebug() << what << "wrote nothing";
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
    executeSyncFFMPEG(QStringList{"-f", "lavfi", "-t", QString::number(offsetMs / 1000.0, 'g', 6),
                                  "-i", "aevalsrc=0", "-i", path, "-map", "0:a"}
                      + kWavOutput + QStringList{silence, "-map", "1:a"} + kWavOutput
                      + QStringList{track});
    const QString joined = getTempFile(".wav");
    executeSyncSOX(QStringList() << silence << track << joined);
    return bareNameOfWritten(joined, "Delaying " + name);
}

QString Utils::getAudioTrackAsWav(const QString& name)
{
    const QString wav = getTempFile(".wav");
    executeSyncFFMPEG(QStringList{"-i", QDir::toNativeSeparators(TEMP_WORK_PATH) + name}
                      + kWavOutput + QStringList{"-vn", wav});
    return bareNameOfWritten(wav, "Decoding " + name);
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
// changed.

namespace {

const qint64 kChunk = 1 << 16;

// Empties the staging folder, then copies the listed files into it, each once.
// False when a file the working folder holds could not be staged.
bool stageFiles(const QList<QString>& files)
{
    const QString staging = Utils::stagingFolder();
    QDir().mkpath(staging);
    const QFileInfoList old = QDir(staging).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : old)
        QFile::remove(info.absoluteFilePath());

    QStringList staged;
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
bool writeZip(const QString& archivePath)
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
            QDir(Utils::stagingFolder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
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

// Writes one entry into the working folder. False when it could not be read
// or written; a folder or a name that would leave the folder is passed over.
bool extractEntry(const std::string& archive, const zipios::ConstEntryPointer& entry)
{
    const QString name = QString::fromStdString(entry->getName()).section('/', -1);
    const auto* header = dynamic_cast<const zipios::ZipCDirEntry*>(entry.get());
    if (entry->isDirectory() || !Utils::isBareFileName(name) || !header) {
        std::cerr << "error: found an entry but could not read it with getInputStream()"
                  << std::endl;
        return true;
    }
    // Reading by name gives another entry's data in this zipios; the local
    // header's offset finds the right one.
    zipios::ZipInputStream in(archive, header->getLocalHeaderOffset());
    QFile out(TEMP_WORK_PATH + name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::cerr << "Cannot write " << name.toStdString() << ": "
                  << out.errorString().toStdString() << std::endl;
        return false;
    }
    QByteArray chunk(kChunk, Qt::Uninitialized);
    while (in) {
        in.read(chunk.data(), chunk.size());
        if (in.gcount() > 0 && out.write(chunk.constData(), in.gcount()) != in.gcount())
            return false;
    }
    return !in.bad();
}

} // namespace

QString Utils::stagingFolder()
{
    return TEMP_WORK_PATH + "Workspace";
}

int Utils::ArchiveZipios(QList<QString> files, QString archivePath)
{
    if (!stageFiles(files) || !writeZip(archivePath))
        return -1;
    return 0;
}

int Utils::UnarchiveZipios(QString archivePath)
{
    const std::string archive = QFile::encodeName(archivePath).toStdString();
    bool complete = true;
    try {
        zipios::ZipFile zip(archive);
        if (!zip.isValid()) {
            std::cerr << "Exception caught in unarchive :" << std::endl
                      << "not a zip archive: " << archivePath.toStdString() << std::endl;
            return -1;
        }
        const zipios::ConstEntries entries = zip.entries();
        for (const zipios::ConstEntryPointer entry : entries)
            complete = extractEntry(archive, entry) && complete;
    } catch (const std::exception& e) {
        std::cerr << "Exception caught in unarchive :" << std::endl << e.what() << std::endl;
        return -1;
    }
    return complete ? 0 : -1;
}

bool Utils::isBareFileName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0));
}

void Utils::OnReadyRead() {}

void Utils::OnProcessFinished(int, QProcess::ExitStatus) {}
