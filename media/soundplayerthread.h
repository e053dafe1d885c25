#ifndef SOUNDPLAYERTHREAD_H
#define SOUNDPLAYERTHREAD_H

#include <QMediaPlayer>
#include <QString>
#include <QThread>

// Plays one working-folder audio file with a volume, a start position and an
// optional loop; a file that is no MP3 track is not played. The player lives on the GUI thread; the thread only hands it
// the playback sequence, so starting never makes the owner wait.
class SoundPlayerThread : public QThread
{
    Q_OBJECT
public:
    SoundPlayerThread();
    ~SoundPlayerThread() override;

    // Begins playback with the members' current values. Hides QThread::start
    // so that a start made while the previous run is still going waits for
    // it instead of being ignored.
    void start(QThread::Priority priority = QThread::InheritPriority);

    // Stops the player and ends the thread; a sequence queued by an earlier
    // start and not carried out yet is dropped.
    void stopPlayback();

    QString audioFile;
    int volume = 100;
    qint64 startPosition = 0;
    bool loop = false;
    QMediaPlayer player;

protected:
    void run() override;

protected slots:
    void OnStateChanged(QMediaPlayer::MediaStatus state);
    void OnSeekableChanged(bool b);

private:
    // What one start asked for. Taken on the GUI thread before the thread
    // starts, so run() never reads members the owner may be writing.
    struct Sequence
    {
        quint64 number = 0;
        QString file;
        int volume = 100;
        qint64 position = 0;
    };

    void playSequence(const Sequence& sequence);

    // Only the sequence of the latest start may run: every start and stop
    // moves this on (GUI thread only).
    quint64 currentSequence = 0;
    Sequence pending;
    // Where the latest sequence put the player, until the player has
    // buffered there; -1 when there is nothing to check.
    qint64 placedAt = -1;
};

#endif // SOUNDPLAYERTHREAD_H
