/*
 * Builds the command bar and turns each button press into a signal or a tool window, relaying what
 * the windows send back. The state that matters is the isPreviewing flag, kept in step with
 * ProjectSettings::m_currentMode, the Preview button's icon and caption, and the status label.
 * showPreviewing and showIdle change all of these together, and updateButtonState then enables or
 * disables the buttons. Tool windows are held through QPointer, so a deleted window reads as null.
 * Most are made on the first press and kept, while the text, video and background windows are made
 * anew on every press.
 */
#include "toolbarpane.h"

#include "backgroundslibrary.h"
#include "handslibrary.h"
#include "imageitem.h"
#include "imagelibrary.h"
#include "musiclibrary.h"
#include "projectsettings.h"
#include "textdialog.h"
#include "textitem.h"
#include "videodialog.h"
#include "vodialog.h"
#include "webpages.h"

#include <QToolButton>

ToolbarPane::ToolbarPane(QWidget* parent)
    : QToolBar(parent)
    , statusFormat(tr("<font color='%1'>%2</font>"))
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Weight 75 is bold on Qt 5's weight scale, so the status word stands out beside the button
    // captions.
    QFont font("Tahoma", 15, 75, false);
    statusLabel.setFont(font);

    // The order of these calls is the order on the bar, with separators between groups; the
    // preview and extras pointers are the ones updateButtonState checks by identity.
    newButton = addButton("New Project", ":/res/32.new.png", &ToolbarPane::onNewPressed);
    openButton = addButton("Open Project", ":/res/32.open.png", &ToolbarPane::onOpenPressed);
    saveButton = addButton("Save Project", ":/res/32.save.png", &ToolbarPane::onSavePressed);
    saveAsButton = addButton("Save As...", ":/res/32.saveas.png", &ToolbarPane::onSaveAsPressed);
    addSeparator();
    newSlideButton = addButton("New Slide", ":/res/32.new.slide.png", &ToolbarPane::onNewSlidePressed);
    imageButton = addButton("Image", ":/res/32.picture.png", &ToolbarPane::onImagePressed);
    textButton = addButton("Text", ":/res/32.text.png", &ToolbarPane::onTextPressed);
    videoButton = addButton("Video", ":/res/32.video.png", &ToolbarPane::onVideoPressed);
    addSeparator();
    musicButton = addButton("Music", ":/res/32.audio.png", &ToolbarPane::onMusicPressed);
    voiceButton = addButton("Voice Over", ":/res/32.record.png", &ToolbarPane::onVoicePressed);
    backgroundsButton = addButton("Backgrounds", ":/res/32.background.png", &ToolbarPane::onBackgroundsPressed);
    handsButton = addButton("Hands", ":/res/32.hands.png", &ToolbarPane::onHandsPressed);
    addSeparator();
    timelineButton = addButton("Timeline", ":/res/32.items.png", &ToolbarPane::onTimelinePressed);
    previewButton = addButton("Preview", ":/res/32.play.png", &ToolbarPane::onPreviewPressed);
    exportButton = addButton("Export", ":/res/32.publish.png", &ToolbarPane::onExportPressed);
    extrasButton = addButton("Extras", ":/res/32.extras.png", &ToolbarPane::onExtrasPressed);
    addSeparator();
    settingsButton = addButton("Settings", ":/res/32.properties.png", &ToolbarPane::onSettingsPressed);
    helpButton = addButton("Help", ":/res/32.help.png", &ToolbarPane::onHelpPressed);
    addSeparator();
    addWidget(&statusLabel);
    setAutoFillBackground(true);
}

ToolbarPane::~ToolbarPane()
{
    // The label is a member; take it out of the bar before the bar deletes its children.
    statusLabel.setParent(nullptr);
}

QToolButton* ToolbarPane::addButton(const QString& caption, const QString& icon,
                                    void (ToolbarPane::*slot)())
{
    // Parented to the bar, which deletes it; the buttons list is only used to enable and disable
    // the buttons together.
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setMinimumSize(60, 60);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(button, &QToolButton::clicked, this, slot);
    addWidget(button);
    buttons.append(button);
    return button;
}

void ToolbarPane::updateButtonState()
{
    // Only our own buttons: the bar's overflow arrow must stay usable, or
    // "Stop" could not be reached on a narrow window.
    for (QToolButton* button : qAsConst(buttons)) {
        // Preview stays enabled because it becomes Stop during a preview or export, and Extras
        // only opens a web page.
        if (button != previewButton && button != extrasButton)
            button->setEnabled(!isPreviewing);
    }
}

void ToolbarPane::setBusyLook(bool busy, const QString& colour, const QString& word)
{
    // For example, showPreviewing gives the stop icon, the caption "Stop" and the label text
    // "<font color='green'>Preview</font>", while showIdle gives an empty coloured span.
    previewButton->setIcon(QIcon(busy ? ":/res/32.stop.png" : ":/res/32.play.png"));
    previewButton->setText(busy ? "Stop" : "Preview");
    statusLabel.setText(statusFormat.arg(colour, word));
    // repaint rather than update, so the label is drawn at once, before any long work that follows
    // holds up the event loop.
    statusLabel.repaint();
    updateButtonState();
}

void ToolbarPane::showPreviewing()
{
    isPreviewing = true;
    ProjectSettings::m_currentMode = MODE_PREVIEW;
    setBusyLook(true, "green", "Preview");
}

void ToolbarPane::showIdle()
{
    isPreviewing = false;
    ProjectSettings::m_currentMode = MODE_EDIT;
    setBusyLook(false, "black", "");
}

// The flag, mode and look change before the signal goes out, so anything reacting to it already
// sees the new ProjectSettings::m_currentMode.
void ToolbarPane::changePreviewState(bool previewing)
{
    if (previewing)
        showPreviewing();
    else
        showIdle();
    emit previewProject(previewing);
}

void ToolbarPane::onPreviewPressed()
{
    // Toggles: when idle a press starts the preview; when previewing or exporting, the button
    // reads Stop and a press emits previewProject(false).
    changePreviewState(!isPreviewing);
}

void ToolbarPane::OnPreviewFinished()
{
    if (isPreviewing)
        changePreviewState(false);
    else
        showIdle(); // the controller was told to stop when the bar went idle
}

void ToolbarPane::OnPreviewProject(BaseItem* item)
{
    // Previews from one item: only the item overload of previewProject is emitted, not the bool
    // one.
    showPreviewing();
    emit previewProject(item);
}

void ToolbarPane::OnCancelExport()
{
    showIdle();
}

void ToolbarPane::onExportPressed()
{
    // The mode is the controller's to set when the export really starts.
    isPreviewing = true;
    // isPreviewing is true during an export too, so the buttons stay disabled and the Preview
    // button acts as Stop until OnPreviewFinished or OnCancelExport.
    setBusyLook(true, "red", "Recording");
    emit exportProject();
}

void ToolbarPane::onNewPressed() { emit startNewProject(); }
void ToolbarPane::onOpenPressed() { emit openProject(); }
void ToolbarPane::onSavePressed() { emit saveProject(); }
void ToolbarPane::onSaveAsPressed() { emit saveasProject(); }
void ToolbarPane::onNewSlidePressed() { emit addNewSlide(); }
void ToolbarPane::onTimelinePressed() { emit showTimeline(); }

void ToolbarPane::onImagePressed()
{
    // Made once; if the window has been deleted the QPointer is null and a new one is made and
    // refreshed here.
    if (!imageLibrary) {
        imageLibrary = new ImageLibrary();
        connect(imageLibrary, &ImageLibrary::addImageToProject, this,
                &ToolbarPane::addImageToProject);
        imageLibrary->refresh();
    }
    imageLibrary->show();
}

void ToolbarPane::onBackgroundsPressed()
{
    // Deleting a null QPointer does nothing; the library is rebuilt and refreshed on every press.
    delete backgroundsLibrary;
    backgroundsLibrary = new BackgroundsLibrary();
    connect(backgroundsLibrary, &BackgroundsLibrary::addBackgroundToSlide, this,
            &ToolbarPane::addBackgroundToSlide);
    backgroundsLibrary->refresh();
    backgroundsLibrary->show();
}

void ToolbarPane::onHandsPressed()
{
    if (!handsLibrary) {
        handsLibrary = new HandsLibrary();
        connect(handsLibrary, &HandsLibrary::changeDrawHand, this, &ToolbarPane::changeDrawHand);
        connect(handsLibrary, &HandsLibrary::changeDragHand, this, &ToolbarPane::changeDragHand);
        handsLibrary->refresh();
    }
    handsLibrary->show();
}

void ToolbarPane::onMusicPressed()
{
    if (!musicLibrary) {
        musicLibrary = new MusicLibrary();
        connect(musicLibrary, &MusicLibrary::addMusicToProject, this,
                &ToolbarPane::addMusicToProject);
        musicLibrary->refresh();
        // Only at creation; later changes reach an existing window through OnProjectMusicChanged.
        musicLibrary->showProjectMusic(projectMusicFile, projectMusicVolume, projectMusicRepeat);
    }
    musicLibrary->show();
}

void ToolbarPane::OnProjectMusicChanged(const QString& file, int volume, bool repeat)
{
    // Kept so that a music window made later starts with the project's current music.
    projectMusicFile = file;
    projectMusicVolume = volume;
    projectMusicRepeat = repeat;
    if (musicLibrary)
        musicLibrary->showProjectMusic(file, volume, repeat);
}

void ToolbarPane::OnProjectVoiceOverChanged(const QString& file, int volume)
{
    // Kept for a voice-over window made later, as with the music.
    projectVoiceOverFile = file;
    projectVoiceOverVolume = volume;
    if (voDialog)
        voDialog->showProjectVoiceOver(file, volume);
}

void ToolbarPane::onVoicePressed()
{
    if (!voDialog) {
        voDialog = new VODialog();
        connect(voDialog, &VODialog::addVOToProject, this, &ToolbarPane::addVOToProject);
        // "Preview Scene": a recording starts and stops the preview as the
        // Preview button would.
        connect(voDialog, &VODialog::togglePreview, this, &ToolbarPane::changePreviewState);
        voDialog->showProjectVoiceOver(projectVoiceOverFile, projectVoiceOverVolume);
    }
    voDialog->show();
}

void ToolbarPane::onExtrasPressed()
{
    openWebPage(EXTRAS_PAGE(), this);
}

void ToolbarPane::onHelpPressed()
{
    openWebPage(SUPPORT(), this);
}

void ToolbarPane::onSettingsPressed()
{
    if (!settingsDialog) {
        settingsDialog = new ProjectSettings();
        connect(settingsDialog, &ProjectSettings::updateProject, this, &ToolbarPane::updateProject);
    }
    settingsDialog->show();
}

void ToolbarPane::onTextPressed()
{
    // Any earlier text window is deleted along with its connection, so only the newest one can add
    // a text.
    delete textDialog;
    textDialog = new TextDialog();
    connect(textDialog, &TextDialog::addTextToProject, this, &ToolbarPane::addTextToProject);
    textDialog->show();
}

void ToolbarPane::onVideoPressed()
{
    // The same as for text: the earlier video window goes, and the new one starts with its own
    // VideoItem.
    delete videoDialog;
    videoDialog = new VideoDialog();
    connect(videoDialog, &VideoDialog::addVideoToProject, this, &ToolbarPane::addVideoToProject);
    videoDialog->show();
}
