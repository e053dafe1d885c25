#ifndef TOOLBARPANE_H
#define TOOLBARPANE_H

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBar>

class BackgroundsLibrary;
class BaseItem;
class HandsLibrary;
class ImageItem;
class MusicLibrary;
class ImageLibrary;
class ProjectSettings;
class QToolButton;
class TextDialog;
class TextItem;
class VideoDialog;
class VideoItem;
class VODialog;

// The command bar: turns button presses into commands, opens the tool windows
// and relays their results, and keeps the idle / preview / recording state.
class ToolbarPane : public QToolBar
{
    Q_OBJECT
public:
    explicit ToolbarPane(QWidget* parent = nullptr);
    ~ToolbarPane() override;

    QString statusFormat;
    bool isPreviewing = false;
    QLabel statusLabel;
    // Made on the first press of "Settings" and shown again on every later
    // one; a top-level window that the bar refers to but does not own.
    QPointer<ProjectSettings> settingsDialog;
    // Made on the first press of "Music" and kept, like the settings window.
    QPointer<MusicLibrary> musicLibrary;
    // Made on the first press of "Voice Over" and kept.
    QPointer<VODialog> voDialog;
    // A new one on every press of "Text"; the previous one is deleted then.
    QPointer<TextDialog> textDialog;
    // A new one on every press of "Video"; the previous one is deleted then.
    QPointer<VideoDialog> videoDialog;
    // The image and hand libraries are made once and keep their folder and
    // page; the background library is made anew on every press.
    QPointer<ImageLibrary> imageLibrary;
    QPointer<BackgroundsLibrary> backgroundsLibrary;
    QPointer<HandsLibrary> handsLibrary;

    QToolButton* newButton = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* saveButton = nullptr;
    QToolButton* saveAsButton = nullptr;
    QToolButton* newSlideButton = nullptr;
    QToolButton* imageButton = nullptr;
    QToolButton* textButton = nullptr;
    QToolButton* videoButton = nullptr;
    QToolButton* musicButton = nullptr;
    QToolButton* voiceButton = nullptr;
    QToolButton* backgroundsButton = nullptr;
    QToolButton* handsButton = nullptr;
    QToolButton* timelineButton = nullptr;
    QToolButton* previewButton = nullptr;
    QToolButton* exportButton = nullptr;
    QToolButton* extrasButton = nullptr;
    QToolButton* settingsButton = nullptr;
    QToolButton* helpButton = nullptr;

signals:
    void startNewProject();
    void openProject();
    void saveProject();
    void saveasProject();
    void addNewSlide();
    void showTimeline();
    void exportProject();
    void previewProject(bool start);
    void previewProject(BaseItem* item);
    void addImageToProject(ImageItem* item);
    void addTextToProject(TextItem* item);
    void addVideoToProject(VideoItem* item);
    void addBackgroundToSlide(QString path);
    void changeDrawHand(QString path);
    void changeDragHand(QString path);
    void addMusicToProject(QString file, int volume, bool repeat);
    void addVOToProject(QString file, int volume);
    void updateProject();

public slots:
    void onPreviewPressed();
    // The controller's word that a preview or an export has ended: the bar
    // goes idle whatever it was doing, and a bar already idle stays idle.
    void OnPreviewFinished();
    void OnPreviewProject(BaseItem* item);
    void OnCancelExport();
    void changePreviewState(bool previewing);
    // The music window, now or once it is made, shows this music (a
    // working-folder name, empty for none), volume and loop.
    void OnProjectMusicChanged(const QString& file, int volume, bool repeat);
    // The voice-over window, now or once it is made, shows this voice-over
    // and volume.
    void OnProjectVoiceOverChanged(const QString& file, int volume);

protected slots:
    void onNewPressed();
    void onOpenPressed();
    void onSavePressed();
    void onSaveAsPressed();
    void onNewSlidePressed();
    void onImagePressed();
    void onTextPressed();
    void onVideoPressed();
    void onMusicPressed();
    void onVoicePressed();
    void onBackgroundsPressed();
    void onHandsPressed();
    void onTimelinePressed();
    void onExportPressed();
    void onExtrasPressed();
    void onSettingsPressed();
    void onHelpPressed();

private:
    QToolButton* addButton(const QString& caption, const QString& icon,
                           void (ToolbarPane::*slot)());
    void setBusyLook(bool busy, const QString& colour, const QString& word);
    void showPreviewing();
    void showIdle();
    void updateButtonState();

    QList<QToolButton*> buttons;
    QString projectMusicFile;
    int projectMusicVolume = 100;
    bool projectMusicRepeat = false;
    QString projectVoiceOverFile;
    int projectVoiceOverVolume = 100;
};

#endif // TOOLBARPANE_H
