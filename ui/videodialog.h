#ifndef VIDEODIALOG_H
#define VIDEODIALOG_H

#include "videoitem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <memory>

class QProgressDialog;

// The "Import Video" window: turns one MP4 file from the user's disk into a
// new video item. The copy, the frames, the sketch of the first frame and the
// sound track are made on the pool behind a "Processing..." window; the item
// is filled from those files on the GUI thread. The toolbar makes a new one on
// every press of "Video" and relays its item.
class VideoDialog : public QWidget
{
    Q_OBJECT
public:
    // What an import is given when it starts.
    struct Choices
    {
        QString clipPath;
        bool sketch = false;
        bool highQuality = false;
    };

    // What an import leaves in the working folder.
    struct Result
    {
        Choices choices;
        QString copyName; // bare name of the clip's copy
        double duration = 0;
        VideoItem::Media media;
    };

    explicit VideoDialog(QWidget* parent = nullptr);
    ~VideoDialog() override;

    // The worker's body: works on its choices and on files only. Once the
    // cancel flag is set it stops its tool runs and starts no more; what it
    // made so far is in the result.
    static Result processVideo(const Choices& choices,
                               const std::atomic_bool* cancel = nullptr);

    // ".png" when "Use High Quality Frames" is checked, else ".jpg".
    QString getImageExtension() const;
    // Writes only the first frame of a clip into the folder, at the canvas
    // size, and gives its path.
    static QString getVideoFirstFrame(const QString& clipPath, const QString& folder,
                                      int quality);

    QLineEdit pathEdit;
    QPushButton browseButton;
    QPushButton addButton;
    QPushButton cancelButton;
    QCheckBox sketchCheck;
    QCheckBox highQualityCheck;
    QLabel noteLabel;
    // Made by the first "Add" and kept for the window's life.
    std::unique_ptr<QProgressDialog> progressDialog;

signals:
    // The filled item; the receiver owns it.
    void addVideoToProject(VideoItem* item);

protected slots:
    void OnBrowse();
    void OnAddVideo();
    void OnCancel();
    void OnVideoProcessed();

private:
    struct Import;

    void buildWindow();
    bool isReadable(const Result& result) const;
    static void cancelImport(const std::shared_ptr<Import>& import);
    // Removes every working file an import made: the clip's copy, the frame
    // folder, the sketch and the sound track.
    static void discard(const Result& result);

    QLabel pathLabel;
    // Filled when an import finishes, then handed over.
    std::unique_ptr<VideoItem> videoItem;
    Result processed;
};

#endif // VIDEODIALOG_H
