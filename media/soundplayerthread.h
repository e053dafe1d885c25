#ifndef SOUNDPLAYERTHREAD_H
#define SOUNDPLAYERTHREAD_H

#include <QMediaPlayer>
#include <QString>
#include <QThread>

// Plays one working-folder audio file with a volume, a start position and an
// optional loop. The player lives on the GUI thread.
class SoundPlayerThread : public QThread
{
    Q_OBJECT
public:
    SoundPlayerThread();
    ~SoundPlayerThread() override;

    // Stops the player and ends the thread.
    void stopPlayback();

    QString audioFile;
    int volume = 100;
    int startPosition = 0;
    bool loop = false;
    QMediaPlayer player;

protected:
    void run() override;

protected slots:
    void OnStateChanged(QMediaPlayer::MediaStatus state);
    void OnSeekableChanged(bool b);
};

#endif // SOUNDPLAYERTHREAD_H
