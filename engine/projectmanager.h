#ifndef PROJECTMANAGER_H
#define PROJECTMANAGER_H

#include "soundmerge.h"
#include "soundplayerthread.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QTimer>

#include <optional>

class BaseItem;
class ClipExtractions;
class ImageItem;
struct LegacyCanvas;
class QDomDocument;
class QDomElement;
class QIODevice;
class QXmlStreamWriter;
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
    // Moves every item of every slide, to keep it on its place on the canvas.
    void OnCanvasMoved(QPoint by);
    void OnFinishExport(QString rawVideo, QString exportPath);
    // Offers to save before the window closes; false when the user went back
    // (Cancel) or asked for a save that did not happen, and the window must
    // stay open.
    bool OnCloseSCB();

    // What the export's sound merge reads, copied for the worker thread.
    MergeSnapshot mergeSnapshot() const;

    // Where a music or voice-over track starts when the project plays from
    // projectTime: a looped track at that time modulo its length, one that
    // does not loop and has ended at -1 (it stays silent). A length of 0 or
    // less is one that could not be read.
    static qint64 trackStart(qint64 projectTime, int trackLength, bool loop);

    // "Slide n of m" for the slide at this index.
    QString slideInfo(int index) const;

    // Returns once the last export's merge has ended; one that a cancel left
    // running is waited for behind a window that says so and that cannot be
    // dismissed. Whatever clears the working folder or starts another merge
    // calls this first.
    void waitForMerge();
    // True, and noted in the log, when a wait runs (PoolProgress): a project
    // action that comes then does not start.
    static bool refusedWhileWaiting(const char* action);
    // Project files. A project is empty while no slide holds an item: there
    // is nothing to save, and nothing to offer to save.
    bool isProjectEmpty() const;
    // Writes the settings document; returns the media names the slides use.
    QStringList writeSettingsDocument(QIODevice& device);
    // The archive's files: the settings document first, then the media.
    QStringList archiveList(const QStringList& slideMedia) const;
    // Saves the project as an archive at a full path, asking nothing: the
    // number of media files written (the settings document aside), or -1
    // when the archive was not written (an earlier one stays).
    int saveProjectFile(const QString& file);
    // Replaces the project by the archive's. False when the archive did not
    // unpack whole, its settings document (or legacy settings) could not be
    // read, or its files could not take the working folder's place; the open
    // project then stays exactly as it was.
    bool openProjectFile(const QString& file);
    // Builds a settings document from its text; false, with the reason, when
    // it is no XML or beyond the limits of DocumentMeasure.
    static bool parseSettingsDocument(const QByteArray& xml, QDomDocument& document,
                                      QString* error = nullptr);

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
    // The last export's merge; its result tells whether it wrote the film.
    QFuture<bool> mergeFuture;
    // What kept the last merge from writing the film, when it can say; the
    // merge writes it before it ends, and it is read only once it has.
    QString mergeFailure;

signals:
    void previewProject(BaseItem* item);
    void previewFinished();
    void previewTimeout(int time, int duration);
    void cancelExport();
    void updateStatus(QString text);
    void updateSlideInfo(QString text);
    void resetCanvas();
    // The music (a working-folder name, empty for none), its volume and loop
    // of a project just opened or made new, for the music window to show.
    void projectMusicChanged(QString file, int volume, bool repeat);
    // The same of the voice-over, for the voice-over window.
    void projectVoiceOverChanged(QString file, int volume);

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
    // Runs on a pool thread; true when it wrote the output file.
    virtual bool OnMergeSound(QString rawVideo, QString exportPath, MergeSnapshot snapshot);
    void OnMergeSoundFinished();

    void OnSaveProject();
    void OnSaveAsProject();
    void OnOpenProject();
    void StartOpenProject();

private:
    // A new project's settings, no slides, the canvas reset; the working
    // folder is left as it is.
    void resetProject();
    void renumberSlides();
    void emitActiveSlideInfo();
    void reselectAllSlides();
    void addToActiveSlide(BaseItem* item);

    // Preview clock.
    void updateAllTimings();
    int slideIndexOfItem(BaseItem* item) const;
    qint64 projectTimeBefore(int slideIndex) const;
    void startPlayback(int slideIndex, int startOffset);
    void startPreviewTimer();
    void startSoundPlayers(qint64 position);
    void startTrack(SoundPlayerThread& player, const QString& file, int volume, bool loop,
                    qint64 position);
    qint64 trackPosition(const QString& file, qint64 projectTime, bool loop);
    // The track's length in milliseconds, 0 when it cannot be read.
    int trackLength(const QString& file);
    void stopSoundPlayers();
    void showNextSlide(int time);
    void endPlayback();
    void showSlideForEditing();

    // The canvas corner that the items of the document being read were
    // placed against; none for a document that does not say.
    std::optional<QPoint> documentCanvasOrigin;
    // The slide the clock is playing; null once it has been deleted.
    QPointer<Slide> playingSlide;
    // Track lengths measured so far, by working-folder name.
    struct TrackLength
    {
        QDateTime modified;
        int ms = 0;
    };
    QHash<QString, TrackLength> trackLengths;
    // Project files.
    // False when the user went back (Cancel), or asked for a save and it did
    // not happen: what was about to replace the project does not go on.
    bool offerToSave();
    // As OnSaveProject. True when the project was saved or there was nothing
    // to save; false when a save the user asked for did not happen (no name
    // given, an existing file kept) or failed.
    bool saveProject();
    // Writes the archive and, once it holds the project, takes its name.
    // Says which files the document names were missing and so not saved.
    bool saveProjectTo(const QString& target);
    // Writes the settings document into the working folder; the archive's
    // files, the document first, or none when it could not be written.
    std::optional<QStringList> writeSettingsFile();
    // The archive of the list at a full path: as saveProjectFile; the names
    // of the list it could not hold (missing) go to notWritten.
    static int writeArchive(const QStringList& list, const QString& file,
                            QStringList* notWritten = nullptr);
    // False when the file at target holds some of the missing files and the
    // user would rather keep it than replace it by an archive without them.
    bool mayReplace(const QString& target, const QStringList& missing);
    QString askSaveName(const QString& filter);
    // Converts the legacy settings of the folder into its settings document
    // and builds it; false, once the import's error box has said so, when
    // it cannot be converted or read.
    bool convertV2File(const QString& folder, QDomDocument& document);
    static bool isLegacyProjectName(const QString& file);
    LegacyCanvas legacyCanvas() const;
    // Writes the settings document only when the reader takes it.
    bool writeConvertedSettings(const QString& folder, QDomDocument& document);
    bool reportLegacyImportError();
    void writeCanvasSettings(QXmlStreamWriter& writer) const;
    // Unpacks an archive into a folder and reads its settings document,
    // converting a legacy one first; the open project is not touched.
    bool readProjectArchive(const QString& file, const QString& folder, QDomDocument& document);
    bool readSettingsDocument(const QString& folder, QDomDocument& document);
    void loadSettingsDocument(const QDomDocument& document);
    // Extracts the clips behind a progress window that Cancel ends.
    void extractClips(ClipExtractions& clips);
    void warnOfClipsNotWhole(const ClipExtractions& clips);
    // Returns the sound tracks it left out: named, but not in the project.
    QStringList readCanvasSettings(const QDomElement& settings);
    // Takes out the music and the voice-over when the working folder does
    // not hold them; each one taken out, named ("the music x.mp3").
    QStringList dropMissingTracks();
    void readSlides(const QDomDocument& document);
};

#endif // PROJECTMANAGER_H
