#ifndef MUSICLIBRARY_H
#define MUSICLIBRARY_H

#include "audiotrackwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMap>
#include <QString>

// The "Music Library" window: the project's background music, taken from the
// music library beside the program or from any MP3 file, listened to, and
// converted into the working folder when the user adds it.
class MusicLibrary : public AudioTrackWindow
{
    Q_OBJECT
public:
    explicit MusicLibrary(QWidget* parent = nullptr);

    // The music library: every file below it, at any depth, is a track.
    static QString libraryFolder();

    void refresh();
    void scanFolder(const QString& folder);
    // The project's volume (0 to 100) and loop, as the next Add would hand them on.
    void showProjectMusic(int volume, bool repeat);

    // Runs on a pool thread: knows only the two names it is given.
    static void processMusic(const QString& sourcePath, const QString& outputName);

    QHBoxLayout libraryRow;
    QMap<int, QString> trackPaths;
    QString currentFile;
    QComboBox trackBox;
    QCheckBox loopBox;

signals:
    // An empty file name takes the music out of the project.
    void addMusicToProject(QString file, int volume, bool repeat);

protected slots:
    void OnPlayFile();
    void OnAddFile();
    void OnBrowse();
    void OnRemoveFile();
    void OnCancel();
    void OnCurrentTrackChanged(int index);
    void OnPlayerStateChanged(QMediaPlayer::State state);
    void OnMusicProcessed();

private:
    void buildWindow();
    void connectSignals();
    void showBrowsedTrack(const QString& path);

    // The entry of the track box that holds the browsed file; -1 for none.
    int browsedIndex = -1;
};

#endif // MUSICLIBRARY_H
