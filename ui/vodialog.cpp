#include "vodialog.h"

#include "prompts.h"
#include "utils.h"

#include <QAudioProbe>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

VODialog::VODialog(QWidget* parent)
    : AudioTrackWindow(parent)
{
    buildWindow();
    connectSignals();
    makeRecorder();
    // A tool window like every other, whether or not an input is found.
    finishWindow();
    findInputs();
}

VODialog::~VODialog()
{
    // The recorder, a child, outlives the buttons, and a recorder that is
    // destroyed while it records still reports its stop.
    disconnect(recorder, nullptr, this, nullptr);
    disconnect(&player, nullptr, this, nullptr);
    delete probe;
}

void VODialog::makeRecorder()
{
    recorder = new QAudioRecorder(this);
    connect(recorder, &QMediaRecorder::stateChanged, this, &VODialog::OnRecorderStateChanged);
    connect(recorder, qOverload<QMediaRecorder::Error>(&QMediaRecorder::error), this,
            &VODialog::OnRecorderError);
    // The length recorded so far, as listening shows the length of the file.
    connect(recorder, &QMediaRecorder::durationChanged, this,
            &VODialog::OnMediaDurationChanged);
    // Full level on Qt's scale of 0 to 1; a recorder starts at silence.
    if (deviceBox.count() > 0)
        recorder->setVolume(1.0);
}

void VODialog::replaceFailedRecorder()
{
    // Called while the failed recorder reports: it goes once it has finished.
    QAudioRecorder* failed = recorder;
    disconnect(failed, nullptr, this, nullptr);
    delete probe;
    failed->stop();
    failed->deleteLater();
    makeRecorder();
}

void VODialog::buildWindow()
{
    buildCommonParts(tr("Record VoiceOver"));
    setUpButton(recordButton, tr("Record"), ":/res/16.ok.png");
    previewBox.setText(tr("Preview Scene"));

    deviceRow.setSpacing(15);
    deviceRow.addWidget(&deviceBox);
    deviceRow.addWidget(&recordButton);
    deviceRow.addWidget(&browseButton);
    deviceRow.addWidget(&playButton);

    formLayout.addRow(tr("Recording Device:"), &deviceRow);
    formLayout.addRow(tr("Track: "), &sourceLabel);
    formLayout.addRow(tr("Track Duration: "), &durationLabel);
    formLayout.addRow(tr("Volume:"), &volumeSlider);
    formLayout.addRow(tr("Options:"), &previewBox);
}

void VODialog::connectSignals()
{
    connect(&recordButton, &QPushButton::pressed, this, &VODialog::OnRecordVO);
    connect(&browseButton, &QPushButton::pressed, this, &VODialog::OnBrowseForVO);
    connect(&playButton, &QPushButton::pressed, this, &VODialog::OnPlayVO);
    connect(&addButton, &QPushButton::pressed, this, &VODialog::OnAddVO);
    connect(&removeButton, &QPushButton::pressed, this, &VODialog::OnRemoveVO);
    connect(&cancelButton, &QPushButton::pressed, this, &VODialog::OnCancel);
    connect(&player, &QMediaPlayer::stateChanged, this, &VODialog::OnPlayerStateChanged);
}

void VODialog::findInputs()
{
    const QStringList inputs = recorder->audioInputs();
    if (inputs.isEmpty()) {
        Prompts::critical(this, tr("No recording device found"),
                          tr("No recording device found on your machine. Please connect one "
                             "and try again."));
        return;
    }
    // At most 200 pixels: at the desktop's font the row of three buttons
    // leaves less than that in a window of this fixed size, and a box held at
    // 200 would lie under the Record button and cut the row's label short.
    deviceBox.setMaximumWidth(200);
    deviceBox.addItems(inputs);
    deviceBox.setCurrentIndex(0);
    qDebug() << "Audio inputs:" << inputs;
    recorder->setVolume(1.0);
}

QString VODialog::recordingCodec(const QStringList& supported)
{
    const QString mp3("audio/mpeg");
    if (supported.contains(mp3))
        return mp3;
    // GStreamer names MP3 by its full caps, and takes nothing shorter.
    for (const QString& codec : supported) {
        if (codec.startsWith(mp3 + ",") && codec.contains("layer=(int)3"))
            return codec;
    }
    return mp3;
}

QString VODialog::newRecordingLocation()
{
    qint64 second = QDateTime::currentSecsSinceEpoch();
    QString path;
    do {
        path = TEMP_WORK_PATH + "element-" + QString::number(second++) + ".mp3";
    } while (QFileInfo::exists(path) || QFileInfo::exists(path + ".wav"));
    return path;
}

void VODialog::OnRecordVO()
{
    if (isRecording) {
        stopRecording();
        if (previewBox.isChecked())
            emit togglePreview(false);
        return;
    }
    startRecording();
    // A recorder that failed at once has already been put back.
    if (!isRecording)
        return;
    if (previewBox.isChecked()) {
        previewStarted = true;
        emit togglePreview(true);
    }
}

void VODialog::startRecording()
{
    isRecording = true;
    browseButton.setEnabled(false);
    recorder->setAudioInput(deviceBox.currentText());
    qDebug() << "Default audio input:" << recorder->defaultAudioInput();

    QAudioEncoderSettings settings;
    settings.setCodec(recordingCodec(recorder->supportedAudioCodecs()));
    settings.setQuality(QMultimedia::HighQuality);
    recorder->setEncodingSettings(settings, QVideoEncoderSettings(), QString());

    recordingPath = newRecordingLocation();
    recordingTarget = recordingPath + ".wav";
    setSource(recordingTarget);
    recorder->setOutputLocation(QUrl::fromLocalFile(recordingPath));
    attachProbe();
    awaitingRecording = true;
    recorder->record();
}

void VODialog::stopRecording()
{
    isRecording = false;
    previewStarted = false;
    recorder->stop();
    browseButton.setEnabled(true);
    // A recorder that never reported recording will not report its stop
    // either: there is nothing to wait for.
    if (awaitingRecording && !recorderRunning)
        takeRecording();
}

void VODialog::attachProbe()
{
    // One probe at a time: the last recording's would log every buffer twice.
    delete probe;
    probe = new QAudioProbe(this);
    if (probe->setSource(recorder))
        connect(probe, &QAudioProbe::audioBufferProbed, this, &VODialog::calculateLevel);
}

void VODialog::calculateLevel(const QAudioBuffer& buffer)
{
    if (!buffer.isValid())
        return;
    qDebug() << "Recorded frames:" << buffer.frameCount();
}

void VODialog::OnRecorderStateChanged(QMediaRecorder::State state)
{
    if (state == QMediaRecorder::RecordingState) {
        recorderRunning = true;
        recordButton.setText(tr("Stop"));
        playButton.setEnabled(false);
    } else if (state == QMediaRecorder::StoppedState) {
        recorderRunning = false;
        recordButton.setText(tr("Record"));
        playButton.setEnabled(true);
        // The file is complete only now that the recorder reports its stop.
        if (awaitingRecording && !isRecording)
            takeRecording();
    }
}

void VODialog::takeRecording()
{
    awaitingRecording = false;
    // Platforms name the file their own way: it is taken from where the
    // recorder says it wrote it.
    const QUrl actual = recorder->actualLocation();
    const QString written = actual.isLocalFile() ? actual.toLocalFile() : recordingPath;
    if (keepRecording(written)) {
        if (addAfterRecording)
            QTimer::singleShot(0, this, &VODialog::addPendingRecording);
        return;
    }
    addAfterRecording = false;
    if (sourceFile == recordingTarget)
        setSource(QString());
    Prompts::warning(this, windowTitle(),
                     tr("Nothing was recorded: the recording left no sound in %1.").arg(written));
}

bool VODialog::keepRecording(const QString& written)
{
    if (QFileInfo(written).size() <= 0)
        return false;
    if (written == recordingTarget)
        return true;
    return QFile::rename(written, recordingTarget);
}

void VODialog::OnRecorderError(QMediaRecorder::Error error)
{
    qWarning() << "Recorder error" << error << recorder->errorString();
    // One failure is often reported several times; the first one puts the
    // window back.
    if (!isRecording && !awaitingRecording)
        return;
    const QString reason = recorder->errorString();
    isRecording = false;
    awaitingRecording = false;
    addAfterRecording = false;
    recorderRunning = false;
    replaceFailedRecorder();
    // The old recorder's stop will not be heard.
    recordButton.setText(tr("Record"));
    playButton.setEnabled(true);
    browseButton.setEnabled(true);
    if (sourceFile == recordingTarget)
        setSource(QString());
    if (previewStarted) {
        previewStarted = false;
        emit togglePreview(false);
    }
    Prompts::warning(this, windowTitle(),
                     tr("The recording failed: %1").arg(reason));
}

void VODialog::setSource(const QString& path)
{
    sourceFile = path;
    // The window shows the file that Add takes, the one a warning names.
    sourceLabel.setText(QFileInfo(path).fileName());
    sourceLabel.setToolTip(path);
}

void VODialog::showProjectVoiceOver(const QString& file, int volume)
{
    volumeSlider.setValue(qRound(volume / 10.0));
    projectVoiceOver = file;
    setSource(file.isEmpty() ? QString() : TEMP_WORK_PATH + file);
}

bool VODialog::isProjectVoiceOver(const QString& path) const
{
    return !projectVoiceOver.isEmpty() && path == TEMP_WORK_PATH + projectVoiceOver;
}

void VODialog::OnPlayVO()
{
    toggleListening(sourceFile, isProjectVoiceOver(sourceFile) ? Utils::MediaKind::Track
                                                               : Utils::MediaKind::SoundFile);
}

void VODialog::OnPlayerStateChanged(QMediaPlayer::State state)
{
    showPlayerState(state);
    if (state == QMediaPlayer::PlayingState)
        recordButton.setEnabled(false);
    else if (state == QMediaPlayer::StoppedState)
        recordButton.setEnabled(true);
}

void VODialog::OnBrowseForVO()
{
    const QString path = chooseTrack();
    // A cancelled choice keeps the recording or file chosen before.
    if (!path.isEmpty())
        setSource(path);
}

void VODialog::OnAddVO()
{
    if (isRecording || awaitingRecording) {
        // What is added is the whole recording: the recorder stops first, and
        // the conversion starts once it has written its file.
        addAfterRecording = true;
        if (isRecording)
            OnRecordVO();
        return;
    }
    // Without a source there is nothing to add; taking the voice-over away is
    // Remove's job, never an accident of Add.
    if (sourceFile.isEmpty())
        return;
    // The project's own voice-over is in the working folder already: only
    // its volume changes, and the project keeps its file.
    if (isProjectVoiceOver(sourceFile)) {
        stopListening();
        emit addVOToProject(projectVoiceOver, volume());
        close();
        return;
    }
    convert(sourceFile, tr("Processing VO"), [this]() { OnVOProcessed(); });
}

void VODialog::addPendingRecording()
{
    if (!addAfterRecording)
        return;
    addAfterRecording = false;
    OnAddVO();
}

void VODialog::processVO(const QString& sourcePath, const QString& outputName)
{
    convertTrack(sourcePath, outputName);
}

void VODialog::OnVOProcessed()
{
    if (!conversionWritten(sourceFile, tr("The voice-over could not be converted from %1.")))
        return;
    emit addVOToProject(outputName, volume());
    close();
}

void VODialog::OnRemoveVO()
{
    confirmRemoval(tr("Confirmation"), tr("Are you sure you want to remove voiceover?"), [this]() {
        setSource(QString());
        emit addVOToProject(QString(), 0);
    });
}

void VODialog::OnCancel()
{
    close();
}

void VODialog::closeEvent(QCloseEvent* event)
{
    if (isPlaying)
        OnPlayVO();
    if (isRecording)
        OnRecordVO();
    // Closing is not adding.
    addAfterRecording = false;
    event->accept();
}
