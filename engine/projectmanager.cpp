#include "projectmanager.h"

#include "baseitem.h"
#include "imageitem.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "prompts.h"
#include "slide.h"
#include "slidescontainer.h"
#include "textitem.h"
#include "timelinesync.h"
#include "utils.h"
#include "videoitem.h"

#include <QProgressDialog>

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
    if (Slide* active = getActiveSlide())
        active->OnAddItem(item);
}

void ProjectManager::OnAddImage(ImageItem* item)
{
    if (Slide* active = getActiveSlide())
        active->OnAddItem(item);
}

void ProjectManager::OnAddVideo(VideoItem* item)
{
    if (Slide* active = getActiveSlide())
        active->OnAddItem(item);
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

void ProjectManager::OnPreviewProject(bool) {}

void ProjectManager::OnPreviewProjectFromItem(BaseItem*) {}

void ProjectManager::OnPreviewTimeout() {}

void ProjectManager::OnExportProject()
{
    emit cancelExport();
}

void ProjectManager::OnFinishExport(QString, QString) {}

void ProjectManager::OnMergeSound(QString, QString) {}

void ProjectManager::OnMergeSoundFinished() {}

void ProjectManager::OnSaveProject() {}

void ProjectManager::OnSaveAsProject() {}

void ProjectManager::OnOpenProject() {}

void ProjectManager::OnCloseSCB() {}
