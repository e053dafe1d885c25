#ifndef VODIALOG_H
#define VODIALOG_H

#include "audiotrackwindow.h"

#include <QAudioBuffer>
#include <QAudioRecorder>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAudioProbe;

// The "Record VoiceOver" window: the project's voice-over, recorded from an
// audio input (optionally over the running preview) or taken from an MP3
// file, listened to, and converted into the working folder when added.
class VODialog : public AudioTrackWindow
{
    Q_OBJECT
public:
    explicit VODialog(QWidget* parent = nullptr);
    ~VODialog() override;

    // Runs on a pool thread: knows only the two names it is given.
    static void processVO(const QString& sourcePath, const QString& outputName);

    // The platform's name for MP3 among the codecs the recorder offers.
    static QString recordingCodec(const QStringList& supported);
    // Where the next recording goes: a working-folder path that is free, and
    // free with ".wav" appended, where the recording is kept afterwards.
    static QString newRecordingLocation();

    // The project's voice-over (a working-folder name, empty for none) and
    // its volume (0 to 100), as the next Add would hand them on: the source
    // follows the project.
    void showProjectVoiceOver(const QString& file, int volume);

    bool isRecording = false;
    // Owned by the window; a recorder that failed is replaced by a new one,
    // since it would never record again.
    QPointer<QAudioRecorder> recorder;
    QString sourceFile;
    // The name of the source file: a recording or a chosen file.
    QLabel sourceLabel;
    QHBoxLayout deviceRow;
    QComboBox deviceBox;
    QPushButton recordButton;
    QCheckBox previewBox;

signals:
    // An empty file name takes the voice-over out of the project.
    void addVOToProject(QString file, int volume);
    // True when a recording starts with "Preview Scene" ticked, false when it stops.
    void togglePreview(bool start);

protected:
    void closeEvent(QCloseEvent* event) override;

protected slots:
    void OnRecordVO();
    void OnBrowseForVO();
    void OnPlayVO();
    void OnAddVO();
    void OnRemoveVO();
    void OnCancel();
    void OnPlayerStateChanged(QMediaPlayer::State state);
    void OnRecorderStateChanged(QMediaRecorder::State state);
    void OnRecorderError(QMediaRecorder::Error error);
    void calculateLevel(const QAudioBuffer& buffer);
    void OnVOProcessed();

private:
    void buildWindow();
    void connectSignals();
    void setSource(const QString& path);
    bool isProjectVoiceOver(const QString& path) const;
    void makeRecorder();
    void replaceFailedRecorder();
    void findInputs();
    void startRecording();
    void stopRecording();
    void attachProbe();
    void takeRecording();
    bool keepRecording(const QString& written);
    void addPendingRecording();

    QPointer<QAudioProbe> probe;
    // The recorder's output location and where the recording is kept.
    QString recordingPath;
    QString recordingTarget;
    // From the start of a recording until its file has been looked for.
    bool awaitingRecording = false;
    // The recorder has reported that it records, and not yet that it stopped.
    bool recorderRunning = false;
    // Add was pressed during the recording: it goes on once the file is kept.
    bool addAfterRecording = false;
    // This recording started the preview, which an error must stop again.
    bool previewStarted = false;
    // The working-folder name of the voice-over the project had when it was
    // opened; empty for none.
    QString projectVoiceOver;
};

#endif // VODIALOG_H
