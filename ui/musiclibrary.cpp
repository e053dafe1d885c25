#include "musiclibrary.h"

#include "utils.h"

#include <QDir>
#include <QFileInfo>

MusicLibrary::MusicLibrary(QWidget* parent)
    : AudioTrackWindow(parent)
{
    buildWindow();
    connectSignals();
    finishWindow();
}

void MusicLibrary::buildWindow()
{
    buildCommonParts(tr("Music Library"));
    trackBox.setMinimumSize(230, 25);
    loopBox.setText(tr("Loop Music"));

    libraryRow.setSpacing(15);
    libraryRow.addWidget(&trackBox);
    libraryRow.addWidget(&playButton);
    libraryRow.addWidget(&browseButton);

    formLayout.addRow(tr("Library: "), &libraryRow);
    formLayout.addRow(tr("Track Duration: "), &durationLabel);
    formLayout.addRow(tr("Volume: "), &volumeSlider);
    formLayout.addRow(tr("Options: "), &loopBox);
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
    connect(&player, &QMediaPlayer::stateChanged, this, &MusicLibrary::OnPlayerStateChanged);
}

QString MusicLibrary::libraryFolder()
{
    return QDir::currentPath() + "/LIBRARY/AUDIO/";
}

void MusicLibrary::refresh()
{
    browsedIndex = -1;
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

void MusicLibrary::showProjectMusic(const QString& file, int volume, bool repeat)
{
    volumeSlider.setValue(qRound(volume / 10.0));
    loopBox.setChecked(repeat);
    if (!file.isEmpty()) {
        projectMusic = file;
        showBrowsedTrack(TEMP_WORK_PATH + file);
        return;
    }
    // The music of the project before went with its working folder.
    if (browsedIndex >= 0 && isProjectMusic(trackPaths.value(browsedIndex)))
        forgetBrowsedTrack();
    projectMusic.clear();
}

bool MusicLibrary::isProjectMusic(const QString& path) const
{
    return !projectMusic.isEmpty() && path == TEMP_WORK_PATH + projectMusic;
}

void MusicLibrary::OnCurrentTrackChanged(int index)
{
    currentFile = trackPaths.value(index);
    if (isPlaying)
        OnPlayFile();
}

void MusicLibrary::OnPlayFile()
{
    toggleListening(currentFile, isProjectMusic(currentFile) ? Utils::MediaKind::Track
                                                             : Utils::MediaKind::SoundFile);
}

void MusicLibrary::OnPlayerStateChanged(QMediaPlayer::State state)
{
    showPlayerState(state);
}

void MusicLibrary::OnBrowse()
{
    const QString path = chooseTrack();
    // A cancelled choice keeps the track chosen before.
    if (!path.isEmpty())
        showBrowsedTrack(path);
}

void MusicLibrary::showBrowsedTrack(const QString& path)
{
    // The box shows what Add takes: the browsed file stands last in it, in
    // the place of one browsed before.
    if (browsedIndex < 0 || browsedIndex >= trackBox.count()) {
        browsedIndex = trackBox.count();
        trackPaths.insert(browsedIndex, path);
        trackBox.addItem(QFileInfo(path).fileName());
    } else {
        trackPaths.insert(browsedIndex, path);
        trackBox.setItemText(browsedIndex, QFileInfo(path).fileName());
    }
    trackBox.setToolTip(path);
    // Taken as the current track (which stops the listening) when the box
    // moves to it, and at once when it stands there already.
    trackBox.setCurrentIndex(browsedIndex);
    currentFile = path;
}

void MusicLibrary::forgetBrowsedTrack()
{
    const bool wasChosen = trackBox.currentIndex() == browsedIndex;
    trackPaths.remove(browsedIndex);
    trackBox.removeItem(browsedIndex);
    browsedIndex = -1;
    trackBox.setToolTip(QString());
    // As in a window just made, the first track listed is the source.
    if (wasChosen) {
        trackBox.setCurrentIndex(0);
        currentFile = trackPaths.value(trackBox.currentIndex());
    }
}

void MusicLibrary::OnAddFile()
{
    // Without a source there is nothing to add; taking the project's music
    // away is Remove's job, never an accident of Add.
    if (currentFile.isEmpty())
        return;
    // The project's own music is in the working folder already: only its
    // volume and loop change, and the project keeps its file.
    if (isProjectMusic(currentFile)) {
        stopListening();
        emit addMusicToProject(projectMusic, volume(), loopBox.isChecked());
        close();
        return;
    }
    convert(currentFile, tr("Processing Music"), [this]() { OnMusicProcessed(); });
}

void MusicLibrary::processMusic(const QString& sourcePath, const QString& outputName)
{
    convertTrack(sourcePath, outputName);
}

void MusicLibrary::OnMusicProcessed()
{
    if (!conversionWritten(currentFile, tr("The music could not be converted from %1.")))
        return;
    emit addMusicToProject(outputName, volume(), loopBox.isChecked());
    close();
}

void MusicLibrary::OnRemoveFile()
{
    confirmRemoval(tr("Remove Music?"), tr("Remove current music track from project?"), [this]() {
        currentFile.clear();
        emit addMusicToProject(QString(), 0, false);
    });
}

void MusicLibrary::OnCancel()
{
    close();
}
