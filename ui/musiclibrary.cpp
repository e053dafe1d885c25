#include "musiclibrary.h"

#include "poolprogress.h"
#include "prompts.h"
#include "utils.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QSize kWindowSize(600, 200);
const QSize kButtonIconSize(16, 16);

void setUpButton(QPushButton& button, const QString& text, const QString& icon)
{
    button.setText(text);
    button.setIcon(QIcon(icon));
    button.setIconSize(kButtonIconSize);
}
} // namespace

MusicLibrary::MusicLibrary(QWidget* parent)
    : QWidget(parent)
{
    buildWindow();
    connectSignals();
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

MusicLibrary::~MusicLibrary()
{
    // The buttons are destroyed before the player: a last report from the
    // player must not reach them.
    disconnect(&player, nullptr, this, nullptr);
}

void MusicLibrary::buildWindow()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("Music Library"));

    volumeSlider.setOrientation(Qt::Horizontal);
    volumeSlider.setRange(0, 10);
    volumeSlider.setTickInterval(1);
    volumeSlider.setTickPosition(QSlider::TicksBothSides);
    volumeSlider.setValue(10);
    volumeSlider.setMinimumWidth(300);
    trackBox.setMinimumSize(230, 25);
    loopBox.setText(tr("Loop Music"));

    setUpButton(playButton, tr("Play"), ":/res/16.play.png");
    setUpButton(addButton, tr("Add"), ":/res/16.ok.png");
    setUpButton(browseButton, tr("Browse..."), ":/res/16.open.png");
    setUpButton(removeButton, tr("Remove"), ":/res/16.remove.png");
    setUpButton(cancelButton, tr("Cancel"), ":/res/16.delete.png");

    libraryRow.setSpacing(15);
    libraryRow.addWidget(&trackBox);
    libraryRow.addWidget(&playButton);
    libraryRow.addWidget(&browseButton);

    formLayout.setSpacing(15);
    formLayout.addRow(tr("Library: "), &libraryRow);
    formLayout.addRow(tr("Track Duration: "), &durationLabel);
    formLayout.addRow(tr("Volume: "), &volumeSlider);
    formLayout.addRow(tr("Options: "), &loopBox);

    buttonRow.addWidget(&addButton);
    buttonRow.addWidget(&removeButton);
    buttonRow.addWidget(&cancelButton);

    // Owned by the window; the member layouts go before it.
    auto* column = new QVBoxLayout(this);
    column->addLayout(&formLayout);
    column->addLayout(&buttonRow);
}

void MusicLibrary::connectSignals()
{
    connect(&playButton, &QPushButton::pressed, this, &MusicLibrary::OnPlayFile);
    connect(&addButton, &QPushButton::pressed, this, &MusicLibrary::OnAddFile);
    connect(&browseButton, &QPushButton::pressed, this, &MusicLibrary::OnBrowse);
    connect(&removeButton, &QPushButton::pressed, this, &MusicLibrary::OnRemoveFile);
    connect(&cancelButton, &QPushButton::pressed, this, &MusicLibrary::OnCancel);
    connect(&trackBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MusicLibrary::OnCurrentTrackChanged);
    connect(&player, &QMediaPlayer::durationChanged, this, &MusicLibrary::OnMediaDurationChanged);
    connect(&player, &QMediaPlayer::stateChanged, this, &MusicLibrary::OnPlayerStateChanged);
}

QString MusicLibrary::libraryFolder()
{
    return QDir::currentPath() + "/LIBRARY/AUDIO/";
}

int MusicLibrary::volume() const
{
    return volumeSlider.value() * 10;
}

void MusicLibrary::refresh()
{
    trackBox.clear();
    trackPaths.clear();
    scanFolder(libraryFolder());
}

void MusicLibrary::scanFolder(const QString& folder)
{
    // Hidden entries are left out by the filter; the listing order is kept.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : entries) {
        if (info.isDir()) {
            // A linked folder may lead back up the tree and never end.
            if (!info.isSymLink())
                scanFolder(info.absoluteFilePath());
            continue;
        }
        // Mapped before the entry exists, so that the box's first entry finds
        // its path when it becomes current.
        trackPaths.insert(trackBox.count(), info.absoluteFilePath());
        trackBox.addItem(info.fileName());
    }
    currentFile = trackPaths.value(trackBox.currentIndex());
}

void MusicLibrary::OnCurrentTrackChanged(int index)
{
    currentFile = trackPaths.value(index);
    if (isPlaying)
        OnPlayFile();
}

void MusicLibrary::OnPlayFile()
{
    if (isPlaying) {
        isPlaying = false;
        player.stop();
        return;
    }
    // Nothing chosen: nothing to hear, and the button stays a Play button.
    if (currentFile.isEmpty())
        return;
    player.setMedia(QMediaContent(QUrl::fromLocalFile(currentFile)));
    player.setVolume(volume());
    // Set before play(): a file the player cannot read reports its stop at once.
    isPlaying = true;
    player.play();
}

void MusicLibrary::OnPlayerStateChanged(QMediaPlayer::State state)
{
    if (state == QMediaPlayer::PlayingState) {
        playButton.setText(tr("Pause"));
        playButton.setIcon(QIcon(":/res/16.pause.png"));
    } else if (state == QMediaPlayer::StoppedState) {
        // The end of the track included.
        isPlaying = false;
        playButton.setText(tr("Play"));
        playButton.setIcon(QIcon(":/res/16.play.png"));
    }
}

void MusicLibrary::OnMediaDurationChanged(qint64 duration)
{
    durationLabel.setText(QString::number(duration / 1000) + " secs");
}

void MusicLibrary::OnBrowse()
{
    const QString path = Prompts::getOpenFileName(
        this, tr("Choose Music"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("Music Files (*.mp3)"));
    // A cancelled choice keeps the track chosen before.
    if (!path.isEmpty())
        currentFile = path;
}

void MusicLibrary::OnAddFile()
{
    // Without a source there is nothing to add; taking the project's music
    // away is Remove's job, never an accident of Add.
    if (currentFile.isEmpty())
        return;
    // A name no file holds yet: another conversion of this second (the
    // voice-over's, say) is never replaced.
    outputName = Utils::getSecondsName("element-", ".mp3");
    isPlaying = false;
    player.stop();

    if (!progressDialog)
        progressDialog = std::make_unique<QProgressDialog>();
    progressDialog->setWindowTitle(tr("Processing..."));
    progressDialog->setLabelText(tr("Processing Music"));

    const QString source = currentFile;
    const QString output = outputName;
    PoolProgress::run(
        progressDialog.get(), [source, output]() { processMusic(source, output); }, this,
        [this]() { OnMusicProcessed(); });
}

void MusicLibrary::processMusic(const QString& sourcePath, const QString& outputName)
{
    Utils::executeSyncFFMPEG({"-y", "-i", sourcePath, "-ac", "2", "-ab", "128000", "-ar",
                              "44100", TEMP_WORK_PATH + outputName});
}

void MusicLibrary::OnMusicProcessed()
{
    // Judged by what was written: ffmpeg's own verdict is not read, and the
    // name was free before the conversion.
    if (QFileInfo(TEMP_WORK_PATH + outputName).size() <= 0) {
        Prompts::warning(this, tr("Music Library"),
                         tr("The music could not be converted from %1.").arg(currentFile));
        return;
    }
    emit addMusicToProject(outputName, volume(), loopBox.isChecked());
    close();
}

void MusicLibrary::OnRemoveFile()
{
    if (Prompts::question(this, tr("Remove Music?"), tr("Remove current music track from project?"),
                          QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    currentFile.clear();
    durationLabel.clear();
    emit addMusicToProject(QString(), 0, false);
    isPlaying = false;
    player.stop();
    close();
}

void MusicLibrary::OnCancel()
{
    close();
}

void MusicLibrary::closeEvent(QCloseEvent* event)
{
    if (isPlaying)
        OnPlayFile();
    event->accept();
}
