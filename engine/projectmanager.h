#ifndef PROJECTMANAGER_H
#define PROJECTMANAGER_H

#include "soundmerge.h"
#include "soundplayerthread.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class BaseItem;
class ImageItem;
class ProjectPane;
class QProgressDialog;
class Slide;
class SlidesContainer;
class TextItem;
class TimelineSync;
class VideoItem;

// The project controller: the slide list, the import results, the preview
// clock, the export and the project files.
class ProjectManager : public QObject
{
    Q_OBJECT
public:
    ProjectManager();
    ~ProjectManager() override;

    void initNewProject();
    Slide* addNewSlide();
    Slide* getActiveSlide();
    void deleteSlide();
    void OnUpdateProject();
    void OnFinishExport(QString rawVideo, QString exportPath);
    void OnCloseSCB();

    // What the export's sound merge reads, copied for the worker thread.
    MergeSnapshot mergeSnapshot() const;

    // "Slide n of m" for the slide at this index.
    QString slideInfo(int index) const;

    int previewStartOffset = 0;
    int previewElapsed = 0;
    bool musicRepeat = false;
    int currentSlideDuration = 0;
    int previewSlideIndex = 0;
    ProjectPane* projectPane = nullptr;
    SlidesContainer* slidesContainer = nullptr;
    QList<Slide*> slides;
    QTimer previewTimer;
    QString musicFile;
    QString voiceOverFile;
    QString projectFilePath;
    QString exportOutputPath;
    int musicVolume = 100;
    int voiceOverVolume = 100;
    SoundPlayerThread musicPlayer;
    SoundPlayerThread voiceOverPlayer;
    TimelineSync* timeline = nullptr;
    QProgressDialog* progressDialog = nullptr;

signals:
    void previewProject(BaseItem* item);
    void previewFinished();
    void previewTimeout(int time, int duration);
    void cancelExport();
    void updateStatus(QString text);
    void updateSlideInfo(QString text);
    void resetCanvas();

public slots:
    void OnSlideSelected(int index);
    void OnDeleteSlide(Slide* slide);
    void OnMoveSlideUp(Slide* slide);
    void OnMoveSlideDown(Slide* slide);
    void OnShowTimeline();
    void OnAddText(TextItem* item);
    void OnAddImage(ImageItem* item);
    void OnAddVideo(VideoItem* item);
    void OnAddBackground(QString path);
    void OnRemoveBackground();
    void OnAddDrawHand(QString path);
    void OnAddDragHand(QString path);
    void OnAddMusic(QString file, int volume, bool repeat);
    void OnAddVO(QString file, int volume);

    void OnPreviewProject(bool start);
    void OnPreviewProjectFromItem(BaseItem* item);
    void OnPreviewTimeout();

    void OnExportProject();
    void OnMergeSound(QString rawVideo, QString exportPath, MergeSnapshot snapshot);
    void OnMergeSoundFinished();

    void OnSaveProject();
    void OnSaveAsProject();
    void OnOpenProject();

private:
    void renumberSlides();
    void emitActiveSlideInfo();
    void reselectAllSlides();
    void addToActiveSlide(BaseItem* item);

    // Preview clock.
    void updateAllTimings();
    int slideIndexOfItem(BaseItem* item) const;
    int projectTimeBefore(int slideIndex) const;
    void startPlayback(int slideIndex, int startOffset);
    void startPreviewTimer();
    void startSoundPlayers(int position);
    void stopSoundPlayers();
    void showNextSlide();
    void endPlayback();
};

#endif // PROJECTMANAGER_H
