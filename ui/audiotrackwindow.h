#ifndef AUDIOTRACKWINDOW_H
#define AUDIOTRACKWINDOW_H

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QWidget>

#include "utils.h"

#include <functional>
#include <memory>

class QCloseEvent;
class QProgressDialog;

// What the music and voice-over windows share: a sound source the user can
// listen to at the chosen volume, pick from any MP3 file, convert into the
// working folder behind a progress window, and take out of the project.
class AudioTrackWindow : public QWidget
{
    Q_OBJECT
public:
    ~AudioTrackWindow() override;

    // The slider's 0 to 10 as the 0 to 100 of the player and the project.
    int volume() const;

    // Runs on a pool thread: knows only the two names it is given.
    static void convertTrack(const QString& sourcePath, const QString& outputName);

    QFormLayout formLayout;
    QHBoxLayout buttonRow;
    QSlider volumeSlider;
    QLabel durationLabel;
    QMediaPlayer player;
    bool isPlaying = false;
    QString outputName;
    QPushButton playButton;
    QPushButton addButton;
    QPushButton browseButton;
    QPushButton removeButton;
    QPushButton cancelButton;
    std::unique_ptr<QProgressDialog> progressDialog;

protected:
    explicit AudioTrackWindow(QWidget* parent);

    static void setUpButton(QPushButton& button, const QString& text, const QString& icon);
    // The parts both windows have: flags, title, slider, the five buttons and
    // the row of Add, Remove and Cancel. The form rows are each window's own.
    void buildCommonParts(const QString& title);
    // Lays out the form above the button row and makes this a tool window.
    void finishWindow();

    // Play starts listening to the file, when it is of its kind (the
    // project's own track, or a sound file to be made one); Pause stops it.
    void toggleListening(const QString& file, Utils::MediaKind kind);
    void stopListening();
    // The Play button follows the player; a stop, the end of the file
    // included, ends the listening.
    void showPlayerState(QMediaPlayer::State state);

    // The file dialog of Browse; empty when the user cancelled.
    QString chooseTrack();

    // Converts the source under a new working-file name behind the progress
    // window; onConverted runs only when the work was not cancelled.
    void convert(const QString& source, const QString& label,
                 const std::function<void()>& onConverted);
    // Judged by what was written: a conversion whose tool failed leaves
    // nothing. Warns with the given text (its %1 is the source) when nothing
    // was.
    bool conversionWritten(const QString& source, const QString& failureText);

    // Asks the question; on Yes empties the duration, runs removal (which
    // drops the source and tells the project), stops listening and closes.
    void confirmRemoval(const QString& title, const QString& text,
                        const std::function<void()>& removal);

    void closeEvent(QCloseEvent* event) override;

protected slots:
    void OnMediaDurationChanged(qint64 duration);
};

#endif // AUDIOTRACKWINDOW_H
