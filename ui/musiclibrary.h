#ifndef MUSICLIBRARY_H
#define MUSICLIBRARY_H

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QProgressDialog;

// The "Music Library" window: the project's background music, taken from the
// music library beside the program or from any MP3 file, listened to, and
// converted into the working folder when the user adds it.
class MusicLibrary : public QWidget
{
    Q_OBJECT
public:
    explicit MusicLibrary(QWidget* parent = nullptr);
    ~MusicLibrary() override;

    // The music library: every file below it, at any depth, is a track.
    static QString libraryFolder();

    void refresh();
    void scanFolder(const QString& folder);

    // Runs on a pool thread: knows only the two names it is given.
    static void processMusic(const QString& sourcePath, const QString& outputName);

    // The slider's 0 to 10 as the 0 to 100 of the player and the project.
    int volume() const;

    QFormLayout formLayout;
    QHBoxLayout buttonRow;
    QHBoxLayout libraryRow;
    QSlider volumeSlider;
    QLabel durationLabel;
    QMap<int, QString> trackPaths;
    QMediaPlayer player;
    bool isPlaying = false;
    QString currentFile;
    QString outputName;
    QComboBox trackBox;
    QCheckBox loopBox;
    QPushButton playButton;
    QPushButton addButton;
    QPushButton browseButton;
    QPushButton removeButton;
    QPushButton cancelButton;
    std::unique_ptr<QProgressDialog> progressDialog;

signals:
    // An empty file name takes the music out of the project.
    void addMusicToProject(QString file, int volume, bool repeat);

protected:
    void closeEvent(QCloseEvent* event) override;

protected slots:
    void OnPlayFile();
    void OnAddFile();
    void OnBrowse();
    void OnRemoveFile();
    void OnCancel();
    void OnCurrentTrackChanged(int index);
    void OnMediaDurationChanged(qint64 duration);
    void OnPlayerStateChanged(QMediaPlayer::State state);
    void OnMusicProcessed();

private:
    void buildWindow();
    void connectSignals();
};

#endif // MUSICLIBRARY_H
