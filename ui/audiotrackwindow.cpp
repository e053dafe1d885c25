#include "audiotrackwindow.h"

#include "poolprogress.h"
#include "prompts.h"
#include "utils.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QSize kWindowSize(600, 200);
const QSize kButtonIconSize(16, 16);
} // namespace

AudioTrackWindow::AudioTrackWindow(QWidget* parent)
    : QWidget(parent)
{
    connect(&player, &QMediaPlayer::durationChanged, this,
            &AudioTrackWindow::OnMediaDurationChanged);
}

AudioTrackWindow::~AudioTrackWindow()
{
    // The buttons are destroyed before the player: a last report from the
    // player must not reach them.
    disconnect(&player, nullptr, this, nullptr);
}

void AudioTrackWindow::setUpButton(QPushButton& button, const QString& text, const QString& icon)
{
    button.setText(text);
    button.setIcon(QIcon(icon));
    button.setIconSize(kButtonIconSize);
}

void AudioTrackWindow::buildCommonParts(const QString& title)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(title);

    volumeSlider.setOrientation(Qt::Horizontal);
    volumeSlider.setRange(0, 10);
    volumeSlider.setTickInterval(1);
    volumeSlider.setTickPosition(QSlider::TicksBothSides);
    volumeSlider.setValue(10);
    volumeSlider.setMinimumWidth(300);

    setUpButton(playButton, tr("Play"), ":/res/16.play.png");
    setUpButton(addButton, tr("Add"), ":/res/16.ok.png");
    setUpButton(browseButton, tr("Browse..."), ":/res/16.open.png");
    setUpButton(removeButton, tr("Remove"), ":/res/16.remove.png");
    setUpButton(cancelButton, tr("Cancel"), ":/res/16.delete.png");

    formLayout.setSpacing(15);
    buttonRow.addWidget(&addButton);
    buttonRow.addWidget(&removeButton);
    buttonRow.addWidget(&cancelButton);
}

void AudioTrackWindow::finishWindow()
{
    // Owned by the window; the member layouts go before it.
    auto* column = new QVBoxLayout(this);
    column->addLayout(&formLayout);
    column->addLayout(&buttonRow);
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

int AudioTrackWindow::volume() const
{
    return volumeSlider.value() * 10;
}

void AudioTrackWindow::toggleListening(const QString& file, Utils::MediaKind kind)
{
    if (isPlaying) {
        stopListening();
        return;
    }
    // Nothing chosen: nothing to hear, and the button stays a Play button.
    if (file.isEmpty())
        return;
    // The player takes a file by what it holds: a playlist would play other
    // files. It plays what Add would take, and nothing else.
    if (!Utils::isReadableAs(file, kind)) {
        qWarning() << "Not played, not a sound file of its kind:" << file;
        return;
    }
    player.setMedia(QMediaContent(QUrl::fromLocalFile(file)));
    player.setVolume(volume());
    // Set before play(): a file the player cannot read reports its stop at once.
    isPlaying = true;
    player.play();
}

void AudioTrackWindow::stopListening()
{
    isPlaying = false;
    player.stop();
}

void AudioTrackWindow::showPlayerState(QMediaPlayer::State state)
{
    if (state == QMediaPlayer::PlayingState) {
        playButton.setText(tr("Pause"));
        playButton.setIcon(QIcon(":/res/16.pause.png"));
    } else if (state == QMediaPlayer::StoppedState) {
        isPlaying = false;
        playButton.setText(tr("Play"));
        playButton.setIcon(QIcon(":/res/16.play.png"));
    }
}

void AudioTrackWindow::OnMediaDurationChanged(qint64 duration)
{
    durationLabel.setText(QString::number(duration / 1000) + " secs");
}

QString AudioTrackWindow::chooseTrack()
{
    return Prompts::getOpenFileName(
        this, tr("Choose Music"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("Music Files (*.mp3)"));
}

void AudioTrackWindow::convert(const QString& source, const QString& label,
                               const std::function<void()>& onConverted)
{
    // A name no file holds yet: another conversion of this second (the other
    // window's, say) is never replaced.
    outputName = Utils::getSecondsName("element-", ".mp3");
    stopListening();

    if (!progressDialog)
        progressDialog = std::make_unique<QProgressDialog>();
    progressDialog->setWindowTitle(tr("Processing..."));
    progressDialog->setLabelText(label);

    const QString output = outputName;
    PoolProgress::run(
        progressDialog.get(), [source, output]() { convertTrack(source, output); }, this,
        onConverted);
}

void AudioTrackWindow::convertTrack(const QString& sourcePath, const QString& outputName)
{
    const QString output = TEMP_WORK_PATH + outputName;
    // Read as a sound file, never as a playlist of other files: the track
    // made becomes the project's.
    const QStringList source =
        QStringList{"-y"} + Utils::input(sourcePath, Utils::MediaKind::SoundFile);
    // A conversion that failed on the way (a full disk, say) leaves a track
    // that ends early: it is no conversion, and the name was free before.
    if (!Utils::runFFMPEG(source + QStringList{"-ac", "2", "-ab", "128000", "-ar", "44100",
                                               output})
             .succeeded)
        QFile::remove(output);
}

bool AudioTrackWindow::conversionWritten(const QString& source, const QString& failureText)
{
    // The name was free before the conversion, so any bytes are its own.
    if (QFileInfo(TEMP_WORK_PATH + outputName).size() > 0)
        return true;
    Prompts::warning(this, windowTitle(), failureText.arg(source));
    return false;
}

void AudioTrackWindow::confirmRemoval(const QString& title, const QString& text,
                                      const std::function<void()>& removal)
{
    if (Prompts::question(this, title, text, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    durationLabel.clear();
    removal();
    stopListening();
    close();
}

void AudioTrackWindow::closeEvent(QCloseEvent* event)
{
    if (isPlaying)
        stopListening();
    event->accept();
}
