/*
 * Builds the main window. It empties the temp folder, parents the panes to the window, hands the
 * project manager the canvas and the slide column, starts a project with one slide, then wires the
 * panes' signals and adds the shortcuts. resizeEvent places every pane by hand: the toolbar across
 * the top, a fixed slide column on the left, the scroll area with the canvas to its right and a
 * fixed status strip along the bottom. canvasWidgetSize sizes the canvas widget to fill the free
 * space, but never smaller than the canvas plus a 20-pixel margin. Closing the window is left to
 * the project manager, which may refuse it.
 */
#include "scribeo.h"

#include "imageitem.h"
#include "projectsettings.h"
#include "textitem.h"
#include "videoitem.h"
#include "prompts.h"
#include "utils.h"

#include <QCloseEvent>

const QString APPNAME = "Scribeo 3";

namespace {
// Shared by resizeEvent and canvasWidgetSize, so changing one of these moves both the pane layout
// and the canvas sizing.
const int SLIDE_COLUMN_WIDTH = 170;
const int STATUS_BAR_HEIGHT = 30;
}

Scribeo::Scribeo(QWidget* parent)
    : QMainWindow(parent)
{
    // Emptied first, before the project below is set up.
    Utils::clearTemp();
    setWindowIcon(QIcon(":/res/icon.png"));
    setWindowTitle("Scribeo 3.0.1");
    addToolBar(Qt::TopToolBarArea, &toolbar);
    slidesPane.setParent(this);
    scrollArea.setParent(this);
    toolbar.setParent(this);
    statusbar.setParent(this);
    scrollArea.setWidget(&projectPane);
    ProjectSettings::resetCanvasDefaults();
    projectPane.update();
    slidesPane.update();
    // Handed over before initNewProject and addNewSlide below, which build the project on this
    // canvas and column.
    projectManager.projectPane = &projectPane;
    projectManager.slidesContainer = slidesPane.container;
    projectManager.initNewProject();
    projectManager.addNewSlide();
    makeConnections();
    makeShortcuts();
}

Scribeo::~Scribeo()
{
    // The canvas is a member: the scroll area must not delete it as its child.
    scrollArea.takeWidget();
    // Slides are children of the column; let the controller forget them first.
    projectManager.slides.clear();
    removeToolBar(&toolbar);
}

void Scribeo::makeConnections()
{
    ProjectManager* pm = &projectManager;
    ToolbarPane* tb = &toolbar;
    connect(tb, &ToolbarPane::addVideoToProject, pm, &ProjectManager::OnAddVideo);
    connect(tb, &ToolbarPane::addImageToProject, pm, &ProjectManager::OnAddImage);
    connect(tb, &ToolbarPane::addTextToProject, pm, &ProjectManager::OnAddText);
    connect(tb, &ToolbarPane::addBackgroundToSlide, pm, &ProjectManager::OnAddBackground);
    connect(tb, &ToolbarPane::changeDrawHand, pm, &ProjectManager::OnAddDrawHand);
    connect(tb, &ToolbarPane::changeDragHand, pm, &ProjectManager::OnAddDragHand);
    connect(tb, &ToolbarPane::showTimeline, pm, &ProjectManager::OnShowTimeline);
    connect(tb, &ToolbarPane::updateProject, this, &Scribeo::OnUpdateProject);
    // qOverload picks one of the two previewProject signals: the one carrying an item goes to the
    // from-item preview, the one carrying a bool goes to the plain preview.
    connect(tb, qOverload<BaseItem*>(&ToolbarPane::previewProject), pm,
            &ProjectManager::OnPreviewProjectFromItem);
    connect(tb, qOverload<bool>(&ToolbarPane::previewProject), pm, &ProjectManager::OnPreviewProject);
    connect(tb, &ToolbarPane::exportProject, pm, &ProjectManager::OnExportProject);
    // A new slide from the toolbar passes the same waiting check as New Project; when
    // refusedWhileWaiting returns true, the request is dropped.
    connect(tb, &ToolbarPane::addNewSlide, pm, [pm]() {
        if (!ProjectManager::refusedWhileWaiting("A new slide"))
            pm->addNewSlide();
    });
    connect(tb, &ToolbarPane::saveProject, pm, &ProjectManager::OnSaveProject);
    connect(tb, &ToolbarPane::saveasProject, pm, &ProjectManager::OnSaveAsProject);
    connect(tb, &ToolbarPane::openProject, pm, &ProjectManager::OnOpenProject);
    connect(tb, &ToolbarPane::addMusicToProject, pm, &ProjectManager::OnAddMusic);
    connect(tb, &ToolbarPane::addVOToProject, pm, &ProjectManager::OnAddVO);
    connect(tb, &ToolbarPane::startNewProject, this, &Scribeo::startNewProject);
    // From here on, signals run the other way: the manager reports to the toolbar, the status bar
    // and this window, and the canvas reports a finished export and canvas moves back to the
    // manager.
    connect(pm, &ProjectManager::previewProject, tb, &ToolbarPane::OnPreviewProject);
    connect(pm, &ProjectManager::cancelExport, tb, &ToolbarPane::OnCancelExport);
    connect(pm, &ProjectManager::previewFinished, tb, &ToolbarPane::OnPreviewFinished);
    connect(pm, &ProjectManager::previewTimeout, &statusbar, &Statusbar::OnPreviewTimeout);
    connect(pm, &ProjectManager::resetCanvas, this, &Scribeo::adjustCanvasSize);
    connect(pm, &ProjectManager::projectMusicChanged, tb, &ToolbarPane::OnProjectMusicChanged);
    connect(pm, &ProjectManager::projectVoiceOverChanged, tb,
            &ToolbarPane::OnProjectVoiceOverChanged);
    connect(pm, &ProjectManager::updateStatus, &statusbar, &Statusbar::OnUpdateStatusInfo);
    connect(pm, &ProjectManager::updateSlideInfo, &statusbar, &Statusbar::OnUpdateSlideInfo);
    connect(&projectPane, &ProjectPane::finishExport, pm, &ProjectManager::OnFinishExport);
    connect(&projectPane, &ProjectPane::canvasMoved, pm, &ProjectManager::OnCanvasMoved);
}

void Scribeo::makeShortcuts()
{
    // The project commands belong to edit mode; during a preview or an export
    // a shortcut must not swap the project from under the clock.
    auto inEditMode = [](auto action) {
        return [action]() {
            if (ProjectSettings::m_currentMode == MODE_EDIT)
                action();
        };
    };
    openShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(openShortcut, &QShortcut::activated, this,
            inEditMode([this]() { projectManager.OnOpenProject(); }));
    newShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(newShortcut, &QShortcut::activated, this, inEditMode([this]() { startNewProject(); }));
    saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(saveShortcut, &QShortcut::activated, this,
            inEditMode([this]() { projectManager.OnSaveProject(); }));
    // Application-wide, so they also fire while another of the program's windows has focus; the
    // edit-mode check above still applies.
    for (QShortcut* shortcut : {openShortcut, newShortcut, saveShortcut})
        shortcut->setContext(Qt::ApplicationShortcut);
}

QSize Scribeo::canvasWidgetSize(int windowWidth, int windowHeight, int toolbarHeight,
                                int canvasWidth, int canvasHeight)
{
    // Example: a 1200x800 window, a 50-pixel toolbar and a 1280x720 canvas give w = 1030, which is
    // below 1280, so w becomes 1300; h = 800 - 50 - 30 = 720, which is not below 720, so h stays
    // 720.
    int w = windowWidth - SLIDE_COLUMN_WIDTH;
    if (w < canvasWidth)
        w = canvasWidth + 20;
    int h = windowHeight - toolbarHeight - STATUS_BAR_HEIGHT;
    if (h < canvasHeight)
        h = canvasHeight + 20;
    return QSize(w, h);
}

void Scribeo::adjustCanvasSize()
{
    const QSize size = canvasWidgetSize(width(), height(), toolbar.height(),
                                        ProjectSettings::nCanvasWidth,
                                        ProjectSettings::nCanvasHeight);
    // The widget sits at the scroll area's origin; when it is larger than the visible area, the
    // scroll area scrolls over it.
    projectPane.setGeometry(0, 0, size.width(), size.height());
    // A new canvas size moves the canvas rectangle also when the widget keeps
    // its size.
    projectPane.followCanvas();
}

void Scribeo::OnUpdateProject()
{
    adjustCanvasSize();
    projectManager.OnUpdateProject();
}

void Scribeo::startNewProject()
{
    // Checked before the question, so no confirmation is asked while the manager is waiting; any
    // answer but Yes leaves the project untouched.
    if (ProjectManager::refusedWhileWaiting("New Project"))
        return;
    if (Prompts::question(this, "Confirmation",
                          "Are you sure you want to start new project? Unsaved changes will be lost.")
        != QMessageBox::Yes)
        return;
    projectManager.initNewProject();
    projectManager.addNewSlide();
    // The canvas size is read again after the reset, since the new project may have set a
    // different one.
    adjustCanvasSize();
}

void Scribeo::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const int ww = width();
    const int wh = height();
    const int th = toolbar.height();
    // The slide column and scroll area share the height left between the toolbar and the status
    // strip, e.g. 800 - 50 - 30 = 720.
    toolbar.setGeometry(0, 0, ww, th);
    slidesPane.setGeometry(0, th, SLIDE_COLUMN_WIDTH, wh - th - STATUS_BAR_HEIGHT);
    scrollArea.setGeometry(SLIDE_COLUMN_WIDTH, th, ww - SLIDE_COLUMN_WIDTH,
                           wh - th - STATUS_BAR_HEIGHT);
    // Every resize recomputes the canvas widget, so it follows the new free space.
    adjustCanvasSize();
    statusbar.setGeometry(0, wh - STATUS_BAR_HEIGHT, ww, STATUS_BAR_HEIGHT);
}

void Scribeo::closeEvent(QCloseEvent* event)
{
    // Going back from the offer to save, or a save the user asked for that
    // did not happen, keeps the window, and the project with it.
    if (projectManager.OnCloseSCB())
        event->accept();
    else
        event->ignore();
}
