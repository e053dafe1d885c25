#include "projectmanager.h"

#include "baseitem.h"
#include "imageitem.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "prompts.h"
#include "slide.h"
#include "slidescontainer.h"
#include "soundmerge.h"
#include "textitem.h"
#include "timelinesync.h"
#include "utils.h"
#include "videoitem.h"

#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent>
#include <QUrl>

ProjectManager::ProjectManager()
{
    connect(&previewTimer, &QTimer::timeout, this, &ProjectManager::OnPreviewTimeout);
}

ProjectManager::~ProjectManager()
{
    delete timeline;
}

QString ProjectManager::slideInfo(int index) const
{
    return "Slide " + QString::number(index + 1) + " of " + QString::number(slides.size());
}

void ProjectManager::initNewProject()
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
    Utils::clearTemp();
    if (projectPane)
        projectPane->reset();
    qDeleteAll(slides);
    slides.clear();
    if (slidesContainer)
        slidesContainer->reset();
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
    if (projectPane)
        projectPane->setBackground(path);
    reselectAllSlides();
}

void ProjectManager::OnRemoveBackground()
{
    if (projectPane)
        projectPane->setBackground(QString());
}

void ProjectManager::OnAddDrawHand(QString path)
{
    if (projectPane)
        projectPane->setDrawHand(path);
}

void ProjectManager::OnAddDragHand(QString path)
{
    if (projectPane)
        projectPane->setDragHand(path);
}

void ProjectManager::OnAddMusic(QString file, int volume, bool repeat)
{
    musicRepeat = repeat;
    musicFile = file;
    musicVolume = volume;
}

void ProjectManager::OnAddVO(QString file, int volume)
{
    voiceOverFile = file;
    voiceOverVolume = volume;
}

void ProjectManager::OnUpdateProject()
{
    reselectAllSlides();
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
        if (projectPane) {
            projectPane->stopPreview();
            projectPane->update();
        }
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
    previewElapsed += kFrameMs;
    int t = previewElapsed + previewStartOffset;
    if (t >= currentSlideDuration) {
        if (previewSlideIndex < slides.size() - 1) {
            showNextSlide();
            t = 0;
        } else if (previewSlideIndex == slides.size() - 1) {
            endPlayback();
            return;
        }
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

int ProjectManager::projectTimeBefore(int slideIndex) const
{
    int total = 0;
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

void ProjectManager::startSoundPlayers(int position)
{
    if (!musicFile.isEmpty()) {
        musicPlayer.loop = musicRepeat;
        musicPlayer.audioFile = musicFile;
        musicPlayer.volume = musicVolume;
        musicPlayer.startPosition = position;
        musicPlayer.start(QThread::InheritPriority);
    }
    if (!voiceOverFile.isEmpty()) {
        voiceOverPlayer.audioFile = voiceOverFile;
        voiceOverPlayer.volume = voiceOverVolume;
        voiceOverPlayer.startPosition = position;
        voiceOverPlayer.start(QThread::InheritPriority);
    }
}

void ProjectManager::stopSoundPlayers()
{
    musicPlayer.stopPlayback();
    voiceOverPlayer.stopPlayback();
}

void ProjectManager::showNextSlide()
{
    previewStartOffset = 0;
    previewElapsed = 0;
    ++previewSlideIndex;
    Slide* next = slides[previewSlideIndex];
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
    emit previewFinished();
}

void ProjectManager::OnExportProject()
{
    ProjectSettings::m_currentMode = MODE_EXPORT;
    if (projectPane && projectPane->initExport(projectFilePath))
        OnPreviewProject(true);
    else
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

    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, progressDialog, &QProgressDialog::reset);
    connect(&watcher, &QFutureWatcher<void>::finished, this, &ProjectManager::OnMergeSoundFinished);
    connect(progressDialog, &QProgressDialog::canceled, &watcher, &QFutureWatcher<void>::cancel);
    connect(&watcher, &QFutureWatcher<void>::progressRangeChanged, progressDialog,
            &QProgressDialog::setRange);
    connect(&watcher, &QFutureWatcher<void>::progressValueChanged, progressDialog,
            &QProgressDialog::setValue);
    watcher.setFuture(QtConcurrent::run([this, rawVideo, exportPath, snapshot]() {
        OnMergeSound(rawVideo, exportPath, snapshot);
    }));
    progressDialog->exec();
    // After a cancel the merge runs on and writes its file, but nothing may
    // answer for it any more: the watcher still reports a cancelled future.
    watcher.disconnect();
}

void ProjectManager::OnMergeSound(QString rawVideo, QString exportPath, MergeSnapshot snapshot)
{
    MergeTools tools;
    SoundMerge::merge(snapshot, rawVideo, exportPath, tools);
}

void ProjectManager::OnMergeSoundFinished()
{
    // Judged by what was written: ffmpeg's own verdict is not read.
    if (QFileInfo(exportOutputPath).size() > 0) {
        if (Prompts::question(projectPane, "File generated",
                              "File has been generated. Do you want to open it?",
                              QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            Prompts::openUrl(QUrl::fromLocalFile(exportOutputPath));
    } else {
        Prompts::warning(projectPane, "Export failed",
                         "The video could not be written to " + exportOutputPath + ".");
    }
    if (progressDialog) {
        // Still inside its exec(): it goes once that has returned.
        progressDialog->deleteLater();
        progressDialog = nullptr;
    }
}

void ProjectManager::OnSaveProject() {}

void ProjectManager::OnSaveAsProject() {}

void ProjectManager::OnOpenProject() {}

void ProjectManager::OnCloseSCB() {}
