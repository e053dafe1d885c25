#include "projectmanager.h"

#include "baseitem.h"
#include "clipextractions.h"
#include "documentmeasure.h"
#include "imageitem.h"
#include "legacyproject.h"
#include "poolprogress.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "prompts.h"
#include "sharedreadings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "soundmerge.h"
#include "textitem.h"
#include "timelinesync.h"
#include "utils.h"
#include "videoitem.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtConcurrent>
#include <QProgressDialog>
#include <QUrl>

ProjectManager::ProjectManager()
{
    connect(&previewTimer, &QTimer::timeout, this, &ProjectManager::OnPreviewTimeout);
}

ProjectManager::~ProjectManager()
{
    // The merge calls back into this object from its pool thread.
    mergeFuture.waitForFinished();
    delete timeline;
}

namespace {
// What the status bar shows for a project that has done nothing yet, as at
// start-up.
const char* const kIdleStatus = "Idle";
} // namespace

QString ProjectManager::slideInfo(int index) const
{
    return "Slide " + QString::number(index + 1) + " of " + QString::number(slides.size());
}

void ProjectManager::initNewProject()
{
    // A merge never runs on a cleared working folder.
    waitForMerge();
    Utils::clearTemp();
    resetProject();
}

void ProjectManager::resetProject()
{
    ProjectSettings::resetCanvasDefaults();
    musicFile.clear();
    voiceOverFile.clear();
    projectFilePath.clear();
    exportOutputPath.clear();
    previewSlideIndex = 0;
    previewStartOffset = 0;
    previewElapsed = 0;
    musicVolume = 100;
    voiceOverVolume = 100;
    if (projectPane)
        projectPane->reset();
    qDeleteAll(slides);
    slides.clear();
    if (slidesContainer)
        slidesContainer->reset();
    // The time of a preview of the project before means nothing now.
    emit updateStatus(kIdleStatus);
    // The loop flag itself stays, unused while there is no music: the next
    // music chosen brings its own.
    emit projectMusicChanged(QString(), 100, false);
    emit projectVoiceOverChanged(QString(), 100);
}

Slide* ProjectManager::addNewSlide()
{
    auto* slide = new Slide(slidesContainer);
    slide->slideIndex = slides.size();
    slide->projectPane = projectPane;
    connect(slide, &Slide::updateStatus, this, &ProjectManager::updateStatus);
    connect(slide, &Slide::slideSelected, this, &ProjectManager::OnSlideSelected);
    connect(slide, &Slide::deleteSlide, this, &ProjectManager::OnDeleteSlide);
    connect(slide, &Slide::moveSlideUp, this, &ProjectManager::OnMoveSlideUp);
    connect(slide, &Slide::moveSlideDown, this, &ProjectManager::OnMoveSlideDown);
    slides.append(slide);
    if (slidesContainer)
        slidesContainer->append(slide);
    slide->setSelected(true);
    if (projectPane)
        projectPane->showSlide(slide);
    emit updateSlideInfo(slideInfo(slides.size() - 1));
    return slide;
}

Slide* ProjectManager::getActiveSlide()
{
    for (Slide* slide : qAsConst(slides)) {
        if (slide->selected)
            return slide;
    }
    return nullptr;
}

void ProjectManager::OnSlideSelected(int index)
{
    for (Slide* slide : qAsConst(slides)) {
        if (slide->slideIndex != index) {
            slide->setSelected(false);
            slide->update();
        }
    }
    emit updateSlideInfo(slideInfo(index));
}

void ProjectManager::renumberSlides()
{
    for (int i = 0; i < slides.size(); ++i) {
        slides[i]->slideIndex = i;
        slides[i]->update();
    }
}

void ProjectManager::emitActiveSlideInfo()
{
    if (Slide* active = getActiveSlide())
        emit updateSlideInfo(slideInfo(active->slideIndex));
}

void ProjectManager::OnMoveSlideUp(Slide* slide)
{
    if (refusedWhileWaiting("Moving a slide"))
        return;
    const int i = slide->slideIndex;
    if (i <= 0 || i >= slides.size())
        return;
    if (slidesContainer)
        slidesContainer->moveSlideUp(slide, slides[i - 1]);
    slides.swapItemsAt(i, i - 1);
    renumberSlides();
    emitActiveSlideInfo();
}

void ProjectManager::OnMoveSlideDown(Slide* slide)
{
    if (refusedWhileWaiting("Moving a slide"))
        return;
    const int i = slide->slideIndex;
    if (i < 0 || i >= slides.size() - 1)
        return;
    if (slidesContainer)
        slidesContainer->moveSlideDown(slide, slides[i + 1]);
    slides.swapItemsAt(i, i + 1);
    renumberSlides();
    emitActiveSlideInfo();
}

void ProjectManager::OnDeleteSlide(Slide* slide)
{
    if (refusedWhileWaiting("Deleting a slide"))
        return;
    slide->setSelected(true);
    deleteSlide();
}

void ProjectManager::deleteSlide()
{
    Slide* active = getActiveSlide();
    if (!active)
        return;
    if (slides.size() == 1) {
        Prompts::information(nullptr, "Cannot delete", "Cannot delete first slide!");
        return;
    }
    const int i = slides.indexOf(active);
    Slide* next = slides[i == 0 ? 1 : i - 1];
    next->setSelected(true);
    if (projectPane)
        projectPane->showSlide(next);
    slides.removeAt(i);
    if (slidesContainer)
        slidesContainer->deleteSlide(active);
    renumberSlides();
    emitActiveSlideInfo();
    active->close();
}

void ProjectManager::OnShowTimeline()
{
    delete timeline;
    timeline = new TimelineSync();
    connect(timeline, &TimelineSync::previewProject, this, &ProjectManager::previewProject);
    if (projectPane)
        connect(timeline, &TimelineSync::bringToFocus, projectPane, &ProjectPane::bringToFocus);
    timeline->init(getActiveSlide());
    timeline->show();
}

void ProjectManager::OnAddText(TextItem* item)
{
    addToActiveSlide(item);
}

void ProjectManager::OnAddImage(ImageItem* item)
{
    addToActiveSlide(item);
}

void ProjectManager::OnAddVideo(VideoItem* item)
{
    addToActiveSlide(item);
}

void ProjectManager::addToActiveSlide(BaseItem* item)
{
    if (refusedWhileWaiting("Adding an item")) {
        delete item;
        return;
    }
    Slide* active = getActiveSlide();
    if (!active)
        return;
    active->OnAddItem(item);
    // Shown at once, on the canvas and in the slide's thumbnail: the window
    // that made the item closes without the canvas being painted again.
    if (projectPane)
        projectPane->update();
    active->update();
}

void ProjectManager::reselectAllSlides()
{
    // Each slide becomes the canvas slide once, so that its thumbnail is
    // grabbed again from the canvas; the active slide ends as it was.
    Slide* active = getActiveSlide();
    for (Slide* slide : qAsConst(slides)) {
        slide->setSelected(true);
        slide->update();
    }
    if (active)
        active->setSelected(true);
}

void ProjectManager::OnAddBackground(QString path)
{
    if (refusedWhileWaiting("Changing the background"))
        return;
    if (projectPane)
        projectPane->setBackground(path);
    reselectAllSlides();
}

void ProjectManager::OnRemoveBackground()
{
    if (refusedWhileWaiting("Removing the background"))
        return;
    if (projectPane)
        projectPane->setBackground(QString());
}

void ProjectManager::OnAddDrawHand(QString path)
{
    if (refusedWhileWaiting("Changing the hand"))
        return;
    if (projectPane)
        projectPane->setDrawHand(path);
}

void ProjectManager::OnAddDragHand(QString path)
{
    if (refusedWhileWaiting("Changing the hand"))
        return;
    if (projectPane)
        projectPane->setDragHand(path);
}

void ProjectManager::OnAddMusic(QString file, int volume, bool repeat)
{
    if (refusedWhileWaiting("Changing the music"))
        return;
    musicRepeat = repeat;
    musicFile = file;
    musicVolume = volume;
}

void ProjectManager::OnAddVO(QString file, int volume)
{
    if (refusedWhileWaiting("Changing the voice-over"))
        return;
    voiceOverFile = file;
    voiceOverVolume = volume;
}

void ProjectManager::OnUpdateProject()
{
    reselectAllSlides();
}

void ProjectManager::OnCanvasMoved(QPoint by)
{
    for (Slide* slide : qAsConst(slides)) {
        for (BaseItem* item : qAsConst(slide->itemList))
            item->moveBy(by);
    }
}

namespace {
// One frame at 25 frames per second: the play time of one clock tick.
const int kFrameMs = 40;
}

void ProjectManager::OnPreviewProject(bool start)
{
    previewStartOffset = 0;
    previewElapsed = 0;
    if (!start) {
        stopSoundPlayers();
        previewTimer.stop();
        if (projectPane)
            projectPane->stopPreview();
        showSlideForEditing();
        return;
    }
    updateAllTimings();
    if (!slides.isEmpty())
        startPlayback(0, 0);
}

void ProjectManager::OnPreviewProjectFromItem(BaseItem* item)
{
    qDebug() << "Current mode change: " << ProjectSettings::m_currentMode;
    updateAllTimings();
    const int index = slideIndexOfItem(item);
    if (index >= 0)
        startPlayback(index, item->startTime);
}

void ProjectManager::OnPreviewTimeout()
{
    // A slide deleted while it played ends the playback as the last one would.
    const int playing = slides.indexOf(playingSlide.data());
    if (playing < 0) {
        endPlayback();
        return;
    }
    previewSlideIndex = playing;
    previewElapsed += kFrameMs;
    int t = previewElapsed + previewStartOffset;
    // The film's clock is the project's: a slide that ends between two ticks
    // hands the time left over to the next one, so that frame n shows project
    // time n x 40 ms and the film lasts as long as the sound laid under it.
    while (t >= currentSlideDuration) {
        if (previewSlideIndex >= slides.size() - 1) {
            endPlayback();
            return;
        }
        t -= currentSlideDuration;
        showNextSlide(t);
    }
    qDebug() << "timer val " << t;
    if (projectPane)
        projectPane->renderPreview(t);
    emit previewTimeout(t, currentSlideDuration);
}

void ProjectManager::updateAllTimings()
{
    for (Slide* slide : qAsConst(slides))
        slide->updateTimings();
}

int ProjectManager::slideIndexOfItem(BaseItem* item) const
{
    // The timeline lists the items of the slide that was active when it
    // opened; the user may have chosen another slide since.
    for (int i = 0; i < slides.size(); ++i) {
        if (slides[i]->itemList.contains(item))
            return i;
    }
    return -1;
}

qint64 ProjectManager::projectTimeBefore(int slideIndex) const
{
    // Each slide lasts up to a day, and a project may hold any number of them.
    qint64 total = 0;
    for (int i = 0; i < slideIndex && i < slides.size(); ++i)
        total += slides[i]->duration;
    return total;
}

void ProjectManager::startPlayback(int slideIndex, int startOffset)
{
    previewStartOffset = startOffset;
    previewElapsed = 0;
    previewSlideIndex = slideIndex;
    Slide* slide = slides[slideIndex];
    playingSlide = slide;
    slide->setSelected(true);
    currentSlideDuration = slide->duration;
    if (projectPane) {
        projectPane->showSlide(slide);
        // The first instant of the playback; in an export, its first frame.
        projectPane->renderPreview(startOffset);
    }
    startPreviewTimer();
    // The music and voice-over run along the whole project, not one slide.
    startSoundPlayers(projectTimeBefore(slideIndex) + startOffset);
}

void ProjectManager::startPreviewTimer()
{
    // A preview keeps pace with the music and voice-over: 40 ms of play time
    // per 40 ms of wall-clock time. An export only counts frames, so it paints
    // the next one as soon as the event loop is free again.
    previewTimer.setTimerType(Qt::PreciseTimer);
    previewTimer.start(ProjectSettings::m_currentMode == MODE_EXPORT ? 0 : kFrameMs);
}

void ProjectManager::startSoundPlayers(qint64 position)
{
    // The voice-over never loops.
    startTrack(musicPlayer, musicFile, musicVolume, musicRepeat, position);
    startTrack(voiceOverPlayer, voiceOverFile, voiceOverVolume, false, position);
}

void ProjectManager::startTrack(SoundPlayerThread& player, const QString& file, int volume,
                                bool loop, qint64 position)
{
    if (file.isEmpty())
        return;
    const qint64 at = trackPosition(file, position, loop);
    if (at < 0) {
        player.stopPlayback();
        return;
    }
    player.loop = loop;
    player.audioFile = file;
    player.volume = volume;
    player.startPosition = at;
    player.start(QThread::InheritPriority);
}

qint64 ProjectManager::trackStart(qint64 projectTime, int trackLength, bool loop)
{
    // A length that could not be read: the track is played from the project
    // time, as the player makes of it.
    if (projectTime <= 0 || trackLength <= 0 || projectTime < trackLength)
        return qMax<qint64>(0, projectTime);
    return loop ? projectTime % trackLength : -1;
}

qint64 ProjectManager::trackPosition(const QString& file, qint64 projectTime, bool loop)
{
    // The start of the project needs no length: a full preview never waits
    // for one.
    if (projectTime <= 0)
        return 0;
    return trackStart(projectTime, trackLength(file), loop);
}

int ProjectManager::trackLength(const QString& file)
{
    // Measured once for each file, as the export's mix measures it; the
    // working folder's names are never given to another file, but a file
    // written again under its name is measured again.
    const QFileInfo info(TEMP_WORK_PATH + file);
    const QDateTime modified = info.lastModified();
    auto known = trackLengths.constFind(file);
    if (known != trackLengths.constEnd() && known->modified == modified)
        return known->ms;
    const int ms =
        info.isFile() ? int(Utils::getMediaDuration(info.filePath(), Utils::MediaKind::Track)) : 0;
    trackLengths.insert(file, {modified, ms});
    return ms;
}

void ProjectManager::stopSoundPlayers()
{
    musicPlayer.stopPlayback();
    voiceOverPlayer.stopPlayback();
}

void ProjectManager::showNextSlide(int time)
{
    // The clips of the slide left behind are over: their sound is stopped
    // there, so that the next playback starts it again.
    if (projectPane)
        projectPane->stopClipSound();
    previewStartOffset = 0;
    previewElapsed = time;
    ++previewSlideIndex;
    Slide* next = slides[previewSlideIndex];
    playingSlide = next;
    currentSlideDuration = next->duration;
    qDebug() << "Slide changed: " << previewSlideIndex << currentSlideDuration;
    next->selected = true;
    next->update();
    OnSlideSelected(previewSlideIndex);
    if (projectPane)
        projectPane->showSlide(next);
}

void ProjectManager::endPlayback()
{
    qDebug() << "Current mode change:" << ProjectSettings::m_currentMode;
    stopSoundPlayers();
    previewTimer.stop();
    // In an export this closes the film and runs the whole merge.
    if (projectPane)
        projectPane->stopPreview();
    ProjectSettings::m_currentMode = MODE_EDIT;
    showSlideForEditing();
    emit previewFinished();
}

void ProjectManager::showSlideForEditing()
{
    // However a playback ends, the canvas shows the active slide at once:
    // what was painted last is a frame of the animation, and nothing else
    // need come along to paint over it.
    if (!projectPane)
        return;
    Slide* active = getActiveSlide();
    if (active && projectPane->currentSlide != active)
        projectPane->showSlide(active);
    else
        projectPane->repaint();
}

void ProjectManager::OnExportProject()
{
    if (refusedWhileWaiting("Export")) {
        emit cancelExport();
        return;
    }
    // Two merges never write one file.
    waitForMerge();
    updateAllTimings();
    // The film is cut to whole seconds, and ffmpeg takes a cut of 0 for no
    // cut at all: the film would run as long as its music.
    if (projectTimeBefore(slides.size()) < 1000) {
        Prompts::warning(projectPane, "Export Project",
                         "The project is shorter than one second: there is nothing to export.");
        emit cancelExport();
        return;
    }
    ProjectSettings::m_currentMode = MODE_EXPORT;
    if (projectPane && projectPane->initExport(projectFilePath)) {
        OnPreviewProject(true);
        return;
    }
    // The canvas may have been painted for the export while the file
    // question was open.
    ProjectSettings::m_currentMode = MODE_EDIT;
    showSlideForEditing();
    emit cancelExport();
}

MergeSnapshot ProjectManager::mergeSnapshot() const
{
    MergeSnapshot snapshot;
    snapshot.musicFile = musicFile;
    snapshot.voiceOverFile = voiceOverFile;
    snapshot.musicRepeat = musicRepeat;
    snapshot.musicVolume = musicVolume;
    snapshot.voiceOverVolume = voiceOverVolume;
    snapshot.items = MergeSnapshot::itemsOf(slides);
    return snapshot;
}

void ProjectManager::OnFinishExport(QString rawVideo, QString exportPath)
{
    if (!progressDialog)
        progressDialog = new QProgressDialog();
    progressDialog->setWindowTitle("Exporting...");
    progressDialog->setLabelText("Preparing Video");
    const MergeSnapshot snapshot = mergeSnapshot();
    exportOutputPath = exportPath;
    mergeFailure.clear();

    mergeFuture = QtConcurrent::run([this, rawVideo, exportPath, snapshot]() {
        return OnMergeSound(rawVideo, exportPath, snapshot);
    });
    PoolProgress::wait(progressDialog, mergeFuture, this, [this]() { OnMergeSoundFinished(); });
}

bool ProjectManager::OnMergeSound(QString rawVideo, QString exportPath, MergeSnapshot snapshot)
{
    MergeTools tools;
    return SoundMerge::merge(snapshot, rawVideo, exportPath, tools, &mergeFailure);
}

void ProjectManager::waitForMerge()
{
    PoolProgress::waitToEnd(QFuture<void>(mergeFuture), "Exporting...",
                            "Finishing the last export");
}

bool ProjectManager::refusedWhileWaiting(const char* action)
{
    if (!PoolProgress::isWaiting())
        return false;
    qWarning() << action << "does not start while the program waits for work to end";
    return true;
}

void ProjectManager::OnMergeSoundFinished()
{
    // Only a film that this merge wrote counts: ffmpeg's own verdict is not
    // read, and an older file of the same name may still be in place.
    const bool written =
        mergeFuture.isFinished() && mergeFuture.resultCount() > 0 && mergeFuture.result();
    if (written) {
        if (Prompts::question(projectPane, "File generated",
                              "File has been generated. Do you want to open it?",
                              QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            Prompts::openUrl(QUrl::fromLocalFile(exportOutputPath), projectPane);
    } else {
        const QString reason = mergeFailure.isEmpty() ? QString() : "\n" + mergeFailure;
        Prompts::warning(projectPane, "Export failed",
                         "The video could not be written to " + exportOutputPath + "." + reason);
    }
    if (progressDialog) {
        // Whoever showed it may still hold it: it goes from the event loop.
        progressDialog->deleteLater();
        progressDialog = nullptr;
    }
}

// --- Project files ----------------------------------------------------------

namespace {

const char* const kSettingsName = "settings.xml";
const char* const kLegacySettingsName = "setting.ini";

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Hands are pictures compiled into the program; a project names one by its
// resource path and may name nothing else.
bool isHandResource(const QString& path)
{
    return path.startsWith(":/res/hands/") && QFile::exists(path);
}

// "x,y" within the range of item coordinates; none for anything else, and
// the items are then taken as they stand.
std::optional<QPoint> readCanvasOrigin(const QString& value)
{
    const int kMaxCoordinate = BaseItem::kMaxCoordinate;
    const QStringList parts = value.split(',');
    bool okX = false;
    bool okY = false;
    const int x = parts.size() == 2 ? parts[0].trimmed().toInt(&okX) : 0;
    const int y = parts.size() == 2 ? parts[1].trimmed().toInt(&okY) : 0;
    if (!okX || !okY || qAbs(x) > kMaxCoordinate || qAbs(y) > kMaxCoordinate) {
        qWarning() << "Canvas origin is not a place on the canvas widget, ignored:" << value;
        return std::nullopt;
    }
    return QPoint(x, y);
}

// The move of an item from the document's canvas corner to this window's,
// held where a project file can place the item: one that the whole move
// would take further goes as far as it can, so that Save writes a place
// that Open reads again.
QPoint heldMove(const BaseItem& item, QPoint by)
{
    const auto held = [](int move, int a, int b) {
        const int reach = BaseItem::kMaxCoordinate;
        return qBound(-reach - qMin(a, b), move, reach - qMax(a, b));
    };
    return QPoint(held(by.x(), item.x, item.itempos.x()), held(by.y(), item.y, item.itempos.y()));
}

// "1" or "true" in any letters; anything else is false.
bool readFlag(const QString& name, const QString& value)
{
    const QString flag = value.trimmed().toLower();
    if (flag != "1" && flag != "true" && flag != "0" && flag != "false" && !flag.isEmpty())
        qWarning() << name << "is neither 0, 1, true nor false, read as false:" << value;
    return flag == "1" || flag == "true";
}

// A volume from 0 to 100; a number outside is brought to the nearer end, and
// anything else reads as 100.
int readVolume(const QString& name, const QString& value)
{
    bool ok = false;
    const int volume = value.trimmed().toInt(&ok);
    if (!ok) {
        qWarning() << name << "is not a number, read as 100:" << value;
        return 100;
    }
    if (volume < 0 || volume > 100)
        qWarning() << name << "is outside 0 to 100:" << volume;
    return qBound(0, volume, 100);
}

// A media name from a project file, or "" when it would lead out of the
// working folder.
QString bareNameOrEmpty(const QString& name)
{
    if (name.isEmpty() || Utils::isBareFileName(name))
        return name;
    qWarning() << "Media name is not a bare file name, ignored:" << name;
    return QString();
}

// The names of the list, each once, that are not among those present.
QStringList lacking(const QStringList& names, const QStringList& present)
{
    QStringList lacked;
    for (const QString& name : names) {
        if (!present.contains(name) && !lacked.contains(name))
            lacked << name;
    }
    return lacked;
}

// The names of the list that are files in the working folder.
QStringList workingFiles(const QStringList& names)
{
    QStringList files;
    for (const QString& name : names) {
        if (Utils::isBareFileName(name) && QFileInfo(TEMP_WORK_PATH + name).isFile())
            files << name;
    }
    return files;
}

} // namespace

bool ProjectManager::isProjectEmpty() const
{
    for (const Slide* slide : slides) {
        if (!slide->itemList.isEmpty())
            return false;
    }
    return true;
}

void ProjectManager::writeCanvasSettings(QXmlStreamWriter& writer) const
{
    writer.writeStartElement("canvassettings");
    writer.writeTextElement("backgroundimage", projectPane ? projectPane->backgroundFile : QString());
    writer.writeTextElement("music", musicFile);
    writer.writeTextElement("voiceover", voiceOverFile);
    writer.writeTextElement("drawhand", projectPane ? projectPane->drawHand : QString());
    writer.writeTextElement("draghand", projectPane ? projectPane->dragHand : QString());
    writer.writeTextElement("canvaswidth", QString::number(ProjectSettings::nCanvasWidth));
    writer.writeTextElement("canvasheight", QString::number(ProjectSettings::nCanvasHeight));
    writer.writeTextElement("backgroundcolor", ProjectSettings::bgColor);
    // The items' coordinates are the canvas widget's: with this corner, a
    // window of another size opens them on the same place on the canvas.
    const QPoint origin = projectPane ? projectPane->canvasRect().topLeft() : QPoint();
    writer.writeTextElement("canvasorigin", QString("%1,%2").arg(origin.x()).arg(origin.y()));
    writer.writeTextElement("musicrepeat", musicRepeat ? "1" : "0");
    writer.writeTextElement("musicvolume", QString::number(musicVolume));
    writer.writeTextElement("voiceovervolume", QString::number(voiceOverVolume));
    writer.writeEndElement();
}

QStringList ProjectManager::writeSettingsDocument(QIODevice& device)
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartElement("root");
    writer.writeTextElement("version", "3.0.0");
    writeCanvasSettings(writer);
    QStringList media;
    for (Slide* slide : qAsConst(slides))
        media << slide->getXML(writer);
    writer.writeEndElement();
    return media;
}

QStringList ProjectManager::archiveList(const QStringList& slideMedia) const
{
    QStringList list{kSettingsName};
    const QString background = projectPane ? projectPane->backgroundFile : QString();
    for (const QString& name : {background, musicFile, voiceOverFile}) {
        if (!name.isEmpty())
            list << name;
    }
    return list + slideMedia;
}

std::optional<QStringList> ProjectManager::writeSettingsFile()
{
    QFile settings(TEMP_WORK_PATH + kSettingsName);
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot write the settings document:" << settings.errorString();
        return std::nullopt;
    }
    const QStringList media = writeSettingsDocument(settings);
    settings.close();
    if (settings.error() != QFile::NoError) {
        qWarning() << "Cannot write the settings document:" << settings.errorString();
        return std::nullopt;
    }
    return archiveList(media);
}

int ProjectManager::writeArchive(const QStringList& list, const QString& file,
                                 QStringList* notWritten)
{
    QStringList archived;
    if (Utils::ArchiveZipios(list, file, &archived) != 0)
        return -1;
    if (notWritten)
        *notWritten = lacking(list, archived);
    return archived.size() - archived.count(kSettingsName);
}

int ProjectManager::saveProjectFile(const QString& file)
{
    const std::optional<QStringList> list = writeSettingsFile();
    return list ? writeArchive(*list, file) : -1;
}

bool ProjectManager::mayReplace(const QString& target, const QStringList& missing)
{
    if (missing.isEmpty() || !QFileInfo::exists(target))
        return true;
    // A file that cannot be read as an archive may still hold them.
    const std::optional<QStringList> held = Utils::archivedFiles(target);
    QStringList lost;
    for (const QString& name : missing) {
        if (!held || held->contains(name))
            lost << name;
    }
    if (lost.isEmpty())
        return true;
    return Prompts::question(projectPane, "Save Project",
                             "These files of the project are missing from its working folder: "
                                 + lost.join(", ") + ". " + target
                                 + " holds them, and saved now it would lose them."
                                   " Save without them?",
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QString ProjectManager::askSaveName(const QString& filter)
{
    const QString name = Prompts::getSaveFileName(projectPane, tr("Save Project"),
                                                  documentsFolder() + "/NameYourVideo.scb3", filter);
    return Prompts::completeSaveName(projectPane, tr("Save Project"), name, ".scb3");
}

void ProjectManager::OnSaveProject()
{
    if (refusedWhileWaiting("Save"))
        return;
    saveProject();
}

bool ProjectManager::saveProject()
{
    if (isProjectEmpty())
        return true;
    const QString target =
        projectFilePath.isEmpty() ? askSaveName(tr("scb3(*.scb3)")) : projectFilePath;
    // No name, or a file the user chose to keep: nothing was saved.
    if (target.isEmpty())
        return false;
    return saveProjectTo(target);
}

bool ProjectManager::saveProjectTo(const QString& target)
{
    const std::optional<QStringList> list = writeSettingsFile();
    // Kept, as it is, when the user would rather not lose what it holds.
    if (list && !mayReplace(target, lacking(*list, workingFiles(*list))))
        return false;
    QStringList notWritten;
    const int elements = list ? writeArchive(*list, target, &notWritten) : -1;
    if (elements < 0) {
        Prompts::warning(projectPane, "Save failed",
                         "The project could not be saved to " + target
                             + ". A file that was there before is unchanged.");
        return false;
    }
    // Only a file that holds the project becomes its name: a later Save must
    // not go back to a place that refused it.
    projectFilePath = target;
    const QString saved = "File saved with " + QString::number(elements) + " elements.";
    if (notWritten.isEmpty())
        Prompts::information(projectPane, "File Saved", saved);
    else
        Prompts::warning(projectPane, "File Saved",
                         saved + " These files of the project are missing from its working"
                                 " folder and are not in it: "
                             + notWritten.join(", ") + ".");
    return true;
}

void ProjectManager::OnSaveAsProject()
{
    if (refusedWhileWaiting("Save As"))
        return;
    const QString answer = askSaveName(tr("scb3 files (*.scb3)"));
    if (answer.isEmpty())
        return;
    // Nothing to write yet; the name is where the first Save will go.
    if (isProjectEmpty()) {
        projectFilePath = answer;
        return;
    }
    saveProjectTo(answer);
}

bool ProjectManager::offerToSave()
{
    if (slides.isEmpty() || isProjectEmpty())
        return true;
    // Cancel is the box's escape button: Escape, and closing the box, go back
    // to the project instead of throwing it away as No does.
    switch (Prompts::question(projectPane, "Save Project?", "Do you want to save the current project?",
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return saveProject();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void ProjectManager::OnOpenProject()
{
    if (refusedWhileWaiting("Open"))
        return;
    // Opening empties the working folder that a running merge still reads.
    waitForMerge();
    // The user went back, or asked for the project to be kept and that did
    // not happen: it stays, and nothing is opened.
    if (!offerToSave())
        return;
    const QString file = Prompts::getOpenFileName(projectPane, tr("Load Project"), documentsFolder(),
                                                  tr("scbl files (*.scbl *.scb3)"));
    if (file.trimmed().isEmpty()) {
        emit resetCanvas();
        return;
    }
    if (!openProjectFile(file) && !isLegacyProjectName(file))
        Prompts::warning(projectPane, "Open failed",
                         "The project " + file + " could not be opened.");
}

void ProjectManager::StartOpenProject() {}

bool ProjectManager::isLegacyProjectName(const QString& file)
{
    return file.endsWith(".scbl", Qt::CaseInsensitive);
}

LegacyCanvas ProjectManager::legacyCanvas() const
{
    // Converted while the open project still stands, for the new project
    // that replaces it: a new project's background, hands and colour.
    LegacyCanvas canvas;
    canvas.backgroundColor = ProjectSettings::defaultBgColor();
    if (projectPane) {
        canvas.drawHand = ProjectPane::defaultDrawHand();
        canvas.dragHand = ProjectPane::defaultDragHand();
        canvas.widget = projectPane->size();
    }
    return canvas;
}

bool ProjectManager::writeConvertedSettings(const QString& folder, QDomDocument& document)
{
    QFile ini(folder + kLegacySettingsName);
    if (!ini.open(QIODevice::ReadOnly)) {
        qWarning() << "The legacy project holds no" << kLegacySettingsName;
        return false;
    }
    if (ini.size() > DocumentMeasure::kMaxDocumentBytes) {
        qWarning() << "The legacy settings are larger than any project's:" << ini.size() << "bytes";
        return false;
    }
    // Converted in memory and measured as any settings document is, before
    // anything is written: a file of a few kilobytes, packed, may hold
    // millions of lines.
    QString failure;
    const QByteArray xml = LegacyProject::convert(ini.readAll(), legacyCanvas(),
                                                  DocumentMeasure::kMaxDocumentBytes, &failure);
    if (xml.isEmpty()) {
        qWarning().noquote() << failure;
        return false;
    }
    if (!parseSettingsDocument(xml, document, &failure)) {
        qWarning() << "The converted legacy settings cannot be read:" << failure;
        return false;
    }
    QFile settings(folder + kSettingsName);
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot write the settings document:" << settings.errorString();
        return false;
    }
    settings.write(xml);
    settings.close();
    return settings.error() == QFile::NoError;
}

bool ProjectManager::reportLegacyImportError()
{
    Prompts::critical(projectPane, "Error in importing v2 file",
                      "There was an error in importing the older version file to this version. "
                      "Please contact support for more assistance.");
    return false;
}

bool ProjectManager::convertV2File(const QString& folder, QDomDocument& document)
{
    try {
        if (writeConvertedSettings(folder, document))
            return true;
    } catch (const std::exception& e) {
        qCritical() << "Legacy project conversion failed:" << e.what();
    } catch (...) {
        qCritical() << "Legacy project conversion failed";
    }
    return reportLegacyImportError();
}

bool ProjectManager::openProjectFile(const QString& file)
{
    // Unpacked and read in a folder of its own: the open project stays as it
    // is until the chosen one has opened.
    QTemporaryDir unpacked(Utils::besideWorkingFolder());
    if (!unpacked.isValid())
        qWarning() << "No folder to unpack the project in:" << unpacked.errorString();
    QDomDocument document;
    if (!readProjectArchive(file, unpacked.isValid() ? unpacked.path() + "/" : QString(), document)) {
        // The project on screen is the one that was open, and it is not playing.
        emit updateStatus(kIdleStatus);
        return false;
    }
    // The unpacked folder becomes the working folder whole, or the open
    // fails and the open project stays. The open project's files are kept
    // aside until the new one has loaded; a merge that still reads them is
    // waited for first.
    waitForMerge();
    QTemporaryDir aside(Utils::besideWorkingFolder());
    if (!Utils::replaceWorkingFolder(unpacked.path(), aside)) {
        emit updateStatus(kIdleStatus);
        return isLegacyProjectName(file) ? reportLegacyImportError() : false;
    }
    resetProject();
    loadSettingsDocument(document);
    // A converted legacy project has no file yet: the next Save asks for a
    // ".scb3" name instead of writing over the legacy archive.
    if (!isLegacyProjectName(file))
        projectFilePath = file;
    return true;
}

bool ProjectManager::readProjectArchive(const QString& file, const QString& folder,
                                        QDomDocument& document)
{
    const bool unpacked = !folder.isEmpty() && Utils::UnarchiveZipios(file, folder) == 0;
    if (!isLegacyProjectName(file))
        return unpacked && readSettingsDocument(folder, document);
    // Every failure of a legacy open is reported by the import's own box.
    if (!unpacked)
        return reportLegacyImportError();
    return convertV2File(folder, document);
}

bool ProjectManager::parseSettingsDocument(const QByteArray& xml, QDomDocument& document,
                                           QString* error)
{
    // The text is measured first, read as the builder reads it, so that the
    // tree built stays within the node limit; its slides and items are then
    // counted on the tree, as the slide reader reads them.
    QString failure = DocumentMeasure::check(xml);
    if (failure.isEmpty()) {
        QXmlStreamReader reader(xml);
        reader.setNamespaceProcessing(false);
        if (!document.setContent(&reader, false, error))
            return false;
        failure = DocumentMeasure::checkSlides(document);
    }
    if (failure.isEmpty())
        return true;
    document.clear();
    if (error)
        *error = failure;
    return false;
}

bool ProjectManager::readSettingsDocument(const QString& folder, QDomDocument& document)
{
    QFile file(folder + kSettingsName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "No settings document in the project";
        return false;
    }
    if (file.size() > DocumentMeasure::kMaxDocumentBytes) {
        qWarning() << "The settings document is larger than any project's:" << file.size()
                   << "bytes";
        return false;
    }
    QString error;
    if (!parseSettingsDocument(file.readAll(), document, &error)) {
        qWarning() << "The settings document cannot be read:" << error;
        return false;
    }
    return true;
}

void ProjectManager::loadSettingsDocument(const QDomDocument& document)
{
    const QStringList missing =
        readCanvasSettings(document.elementsByTagName("canvassettings").at(0).toElement());
    // The canvas takes its size before the slides are drawn into their thumbnails.
    emit resetCanvas();
    // The clips' frames are made at the canvas size, before the items that
    // show them are read.
    ClipExtractions clips;
    clips.collect(document);
    extractClips(clips);
    readSlides(document);
    if (projectPane)
        projectPane->repaint();
    emit updateStatus("Project loading complete");
    emit resetCanvas();
    if (!missing.isEmpty())
        Prompts::warning(projectPane, "Open Project",
                         "The project file does not hold " + missing.join(" and ")
                             + ". The project opens without "
                             + (missing.size() > 1 ? "them." : "it."));
    warnOfClipsNotWhole(clips);
}

void ProjectManager::extractClips(ClipExtractions& clips)
{
    if (clips.isEmpty())
        return;
    // On the pool: a clip may take minutes, and the window must answer
    // meanwhile. No project action starts inside the wait.
    QProgressDialog dialog;
    dialog.setWindowTitle("Open Project");
    dialog.setLabelText(clips.count() == 1 ? QString("Preparing the video clip")
                                           : QString("Preparing %1 video clips").arg(clips.count()));
    dialog.setRange(0, 0);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    const QFuture<void> work =
        QtConcurrent::run([&clips, cancel]() { clips.extract(cancel.get()); });
    if (!PoolProgress::wait(&dialog, work, this, []() {})) {
        // Cancel, or the program quitting: the clip under way stops at once
        // and the rest are not begun; the items take what was made.
        *cancel = true;
        QFuture<void>(work).waitForFinished();
    }
}

void ProjectManager::warnOfClipsNotWhole(const ClipExtractions& clips)
{
    QStringList lines;
    for (const auto& cut : clips.cutClips()) {
        lines << QString("The video clip %1 would take more room on the disk than can be spared: "
                         "it shows its frames up to %2 s, then its last one.")
                     .arg(cut.first)
                     .arg(cut.second / 1000.0, 0, 'f', 1);
    }
    const QStringList stopped = clips.stoppedClips();
    if (!stopped.isEmpty())
        lines << QString("The frames of %1 were not all prepared: the project shows what was. "
                         "Opening it again prepares them anew.")
                     .arg(stopped.join(", "));
    if (!lines.isEmpty())
        Prompts::warning(projectPane, "Open Project", lines.join("\n"));
}

QStringList ProjectManager::dropMissingTracks()
{
    // Kept, a track that is not there would pass for the project's in the
    // music and voice-over windows, and make every export fail.
    QStringList missing;
    auto drop = [&missing](QString& file, const QString& what) {
        if (file.isEmpty() || QFileInfo(TEMP_WORK_PATH + file).size() > 0)
            return;
        qWarning() << "The project names" << what << file << "but does not hold it";
        missing << what + " " + file;
        file.clear();
    };
    drop(musicFile, "the music");
    drop(voiceOverFile, "the voice-over");
    return missing;
}

QStringList ProjectManager::readCanvasSettings(const QDomElement& settings)
{
    // Called on a project just made new: the canvas holds the default hands.
    const QString defaultDrawHand = projectPane ? projectPane->drawHand : QString();
    const QString defaultDragHand = projectPane ? projectPane->dragHand : QString();
    documentCanvasOrigin.reset();
    // A document that does not say plays its music once, at full volume.
    musicRepeat = false;
    musicVolume = 100;
    voiceOverVolume = 100;
    for (QDomElement e = settings.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.tagName();
        const QString value = e.firstChild().nodeValue();
        if (name == "backgroundimage") {
            if (projectPane)
                projectPane->setBackgroundImage(bareNameOrEmpty(value));
        } else if (name == "music") {
            musicFile = bareNameOrEmpty(value);
        } else if (name == "voiceover") {
            voiceOverFile = bareNameOrEmpty(value);
        } else if (name == "drawhand") {
            if (projectPane)
                projectPane->setDrawHand(isHandResource(value) ? value : defaultDrawHand);
        } else if (name == "draghand") {
            if (projectPane)
                projectPane->setDragHand(isHandResource(value) ? value : defaultDragHand);
        } else if (name == "canvaswidth") {
            ProjectSettings::nCanvasWidth = value.toInt();
        } else if (name == "canvasheight") {
            ProjectSettings::nCanvasHeight = value.toInt();
        } else if (name == "backgroundcolor") {
            ProjectSettings::bgColor = value;
        } else if (name == "canvasorigin") {
            documentCanvasOrigin = readCanvasOrigin(value);
        } else if (name == "musicrepeat") {
            musicRepeat = readFlag(name, value);
        } else if (name == "musicvolume") {
            musicVolume = readVolume(name, value);
        } else if (name == "voiceovervolume") {
            voiceOverVolume = readVolume(name, value);
        }
    }
    const QStringList missing = dropMissingTracks();
    emit projectMusicChanged(musicFile, musicVolume, musicRepeat);
    emit projectVoiceOverChanged(voiceOverFile, voiceOverVolume);
    // Only the sizes the settings window offers: a zero or tiny canvas would
    // break painting and the thumbnails.
    const QSize size(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight);
    if (ProjectSettings::canvasSizeEntry(size) < 0) {
        qWarning() << "Canvas size" << size << "is not offered; 640x480 is used";
        ProjectSettings::nCanvasWidth = 640;
        ProjectSettings::nCanvasHeight = 480;
    }
    return missing;
}

void ProjectManager::readSlides(const QDomDocument& document)
{
    // Items already here keep their place; the document's are moved from its
    // canvas corner to this window's.
    if (projectPane)
        projectPane->followCanvas();
    const QPoint by = projectPane && documentCanvasOrigin
                          ? projectPane->itemOrigin() - *documentCanvasOrigin
                          : QPoint();
    // Items that name the same file share one reading of it.
    const SharedReadings sharing;
    const QDomNodeList elements = DocumentMeasure::slideElements(document);
    for (int i = 0; i < elements.count(); ++i) {
        Slide* slide = addNewSlide();
        slide->fromXML(Slide::itemsOf(elements.at(i)));
        for (BaseItem* item : qAsConst(slide->itemList)) {
            const QPoint move = heldMove(*item, by);
            if (move != by)
                qWarning() << "Item" << item->itemindex << "of slide" << i + 1
                           << "would be placed beyond" << BaseItem::kMaxCoordinate
                           << "pixels from the canvas widget's corner: moved by" << move
                           << "instead of" << by;
            item->moveBy(move);
        }
        if (projectPane)
            projectPane->updateSlidePixmap();
        // Its thumbnail is taken: it shows when the column is next painted.
        // Painted at once, each new slide laid out the whole column again
        // and took the thumbnail a second time.
        slide->update();
    }
    if (slides.isEmpty())
        addNewSlide();
}

bool ProjectManager::OnCloseSCB()
{
    // The window stays: the wait's caller goes on with the project.
    if (refusedWhileWaiting("Closing the window"))
        return false;
    return offerToSave();
}
