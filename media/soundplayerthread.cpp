#include "soundplayerthread.h"

#include "utils.h"

#include <QDebug>
#include <QUrl>

SoundPlayerThread::SoundPlayerThread()
{
    connect(&player, &QMediaPlayer::mediaStatusChanged, this, &SoundPlayerThread::OnStateChanged);
    connect(&player, &QMediaPlayer::seekableChanged, this, &SoundPlayerThread::OnSeekableChanged);
}

SoundPlayerThread::~SoundPlayerThread()
{
    // The player goes before the thread object; it must not call back into
    // a half-destroyed owner, and a running thread may not be destroyed.
    disconnect(&player, nullptr, this, nullptr);
    wait();
}

void SoundPlayerThread::start(QThread::Priority priority)
{
    wait();
    pending.number = ++currentSequence;
    pending.file = TEMP_WORK_PATH + audioFile;
    pending.volume = volume;
    pending.position = startPosition;
    QThread::start(priority);
}

void SoundPlayerThread::stopPlayback()
{
    ++currentSequence;
    placedAt = -1;
    player.stop();
    exit(0);
}

void SoundPlayerThread::run()
{
    // The player belongs to the GUI thread: hand it the whole sequence.
    const Sequence sequence = pending;
    QMetaObject::invokeMethod(
        this, [this, sequence]() { playSequence(sequence); }, Qt::QueuedConnection);
}

void SoundPlayerThread::playSequence(const Sequence& sequence)
{
    // A stop or a newer start came first.
    if (sequence.number != currentSequence)
        return;
    player.stop();
    // The player takes a file by what it holds, whatever its name: a
    // playlist would have it play files from anywhere on the disk. Every
    // file it plays is a sound track of the project, as the tools read it.
    if (!Utils::isReadableAs(sequence.file, Utils::MediaKind::Track)) {
        qWarning() << "Not played, not a sound track:" << sequence.file;
        placedAt = -1;
        return;
    }
    player.setMedia(QMediaContent(QUrl::fromLocalFile(sequence.file)));
    player.setVolume(sequence.volume);
    qDebug() << player.isSeekable();
    player.setPosition(sequence.position);
    placedAt = sequence.position;
    player.play();
}

void SoundPlayerThread::OnStateChanged(QMediaPlayer::MediaStatus state)
{
    if (state == QMediaPlayer::BufferedMedia && placedAt >= 0) {
        // A seek far into a file made while it loads may be lost, and the
        // file then plays from its start: once it plays, it is put where the
        // playback began. Only once: a loop starts the file over on purpose.
        constexpr qint64 kTolerance = 250;
        if (qAbs(player.position() - placedAt) > kTolerance)
            player.setPosition(placedAt);
        placedAt = -1;
    }
    if (state == QMediaPlayer::EndOfMedia && loop)
        player.play();
}

void SoundPlayerThread::OnSeekableChanged(bool b)
{
    if (b)
        player.setPosition(startPosition);
}
