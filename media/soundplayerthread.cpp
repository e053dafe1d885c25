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
    wait();
}

void SoundPlayerThread::stopPlayback()
{
    player.stop();
    exit(0);
}

void SoundPlayerThread::run()
{
    const QString file = TEMP_WORK_PATH + audioFile;
    const int vol = volume;
    const int position = startPosition;
    QMetaObject::invokeMethod(this, [this, file, vol, position]() {
        player.stop();
        player.setMedia(QMediaContent(QUrl::fromLocalFile(file)));
        player.setVolume(vol);
        qDebug() << player.isSeekable();
        player.setPosition(position);
        player.play();
    }, Qt::QueuedConnection);
}

void SoundPlayerThread::OnStateChanged(QMediaPlayer::MediaStatus state)
{
    if (state == QMediaPlayer::EndOfMedia && loop)
        player.play();
}

void SoundPlayerThread::OnSeekableChanged(bool b)
{
    if (b)
        player.setPosition(startPosition);
}
