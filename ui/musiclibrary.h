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
    // The project's music (a working-folder name, empty for none), volume (0
    // to 100) and loop, as the next Add would hand them on: the music is the
    // chosen track, shown as a browsed file is. For a project without music
    // the box shows the library as before, without the music of a project
    // that is gone.
    void showProjectMusic(const QString& file, int volume, bool repeat);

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
    void forgetBrowsedTrack();
    bool isProjectMusic(const QString& path) const;

    // The entry of the track box that holds the browsed file; -1 for none.
    int browsedIndex = -1;
    // The working-folder name of the music the project had when it was
    // opened; empty for none.
    QString projectMusic;
};

#endif // MUSICLIBRARY_H
