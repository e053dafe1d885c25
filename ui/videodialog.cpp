#include "videodialog.h"

#include "poolprogress.h"
#include "prompts.h"
#include "utils.h"
#include "windowplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const QSize kWindowSize(450, 140);

} // namespace

// One import, shared by the GUI thread and the worker. Of the worker's end
// and the user's cancel, whichever comes second finds the other's mark in
// settled, and for a cancelled import it is the one that removes the files.
struct VideoDialog::Import
{
    std::atomic_bool cancelled{false};
    std::atomic_bool settled{false};
    Result result;
};

VideoDialog::VideoDialog(QWidget* parent)
    : QWidget(parent)
    , videoItem(std::make_unique<VideoItem>())
{
    buildWindow();
    connect(&browseButton, &QPushButton::clicked, this, &VideoDialog::OnBrowse);
    connect(&addButton, &QPushButton::clicked, this, &VideoDialog::OnAddVideo);
    connect(&cancelButton, &QPushButton::clicked, this, &VideoDialog::OnCancel);
    // The window's size, unless the platform's fonts need more room to show
    // every text whole.
    WindowPlacement::setUpToolWindow(this, kWindowSize.expandedTo(layout()->minimumSize()));
}

VideoDialog::~VideoDialog() = default;

void VideoDialog::buildWindow()
{
    // A window of its own even when it is given a parent.
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowTitle(tr("Import Video"));

    pathLabel.setText(tr("Select video file: "));
    pathEdit.setReadOnly(true);
    browseButton.setText(tr("Browse..."));
    browseButton.setIcon(QIcon(":/res/16.open.png"));
    addButton.setText(tr("Add"));
    addButton.setIcon(QIcon(":/res/16.ok.png"));
    // Nothing to import until a clip is chosen.
    addButton.setEnabled(false);
    cancelButton.setText(tr("Cancel"));
    cancelButton.setIcon(QIcon(":/res/16.delete.png"));
    sketchCheck.setText(tr("Sketch to Video"));
    highQualityCheck.setText(tr("Use High Quality Frames"));
    noteLabel.setText(tr("Note: Recommened duration for video is 0-3 mins.") + "\n"
                      + tr("Rendering longer videos will consume more memory."));
    noteLabel.setFont(QFont("Tahoma", 8, QFont::Normal, true));

    pathEdit.setObjectName("pathEdit");
    browseButton.setObjectName("browseButton");
    addButton.setObjectName("addButton");
    cancelButton.setObjectName("cancelButton");
    sketchCheck.setObjectName("sketchCheck");
    highQualityCheck.setObjectName("highQualityCheck");

    // Owned by the window; the widgets held by value outlive it as children.
    auto* column = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(&pathLabel);
    pathRow->addWidget(&pathEdit);
    pathRow->addWidget(&browseButton);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(&sketchCheck);
    choiceRow->addWidget(&highQualityCheck);
    choiceRow->addWidget(&addButton);
    choiceRow->addWidget(&cancelButton);
    column->addLayout(pathRow);
    column->addLayout(choiceRow);
    column->addWidget(&noteLabel);
}

void VideoDialog::OnBrowse()
{
    const QString chosen = Prompts::getOpenFileName(
        this, tr("Open File"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("mp4 files (*.mp4)"));
    if (chosen.isEmpty())
        return;
    pathEdit.setText(chosen);
    addButton.setEnabled(true);
}

void VideoDialog::OnAddVideo()
{
    if (pathEdit.text().isEmpty())
        return;
    if (!progressDialog)
        progressDialog = std::make_unique<QProgressDialog>();
    progressDialog->setWindowTitle("Processing...");
    progressDialog->setLabelText("Processing Video");
    // The work reports no progress: the bar only shows that it goes on.
    progressDialog->setRange(0, 0);

    // Taken now: a box changed while the work runs changes nothing in it.
    const Choices choices{pathEdit.text(), sketchCheck.isChecked(), highQualityCheck.isChecked()};
    // The work writes only into this; after a cancel the window may be gone.
    auto import = std::make_shared<Import>();
    const bool finished = PoolProgress::run(
        progressDialog.get(),
        [choices, import]() {
            import->result = processVideo(choices, &import->cancelled);
            if (import->settled.exchange(true))
                discard(import->result);
        },
        this,
        [this, import]() {
            processed = import->result;
            OnVideoProcessed();
        });
    // Cancel, or the application quitting, stops the work instead of leaving
    // it to run on unseen, with the application waiting for it at its end.
    if (!finished)
        cancelImport(import);
}

void VideoDialog::cancelImport(const std::shared_ptr<Import>& import)
{
    import->cancelled = true;
    if (import->settled.exchange(true))
        discard(import->result);
}

VideoDialog::Result VideoDialog::processVideo(const Choices& choices,
                                              const std::atomic_bool* cancel)
{
    Result result;
    result.choices = choices;
    const QString copy = Utils::getTempFile(".mp4");
    QFile::copy(choices.clipPath, copy);
    result.copyName = QFileInfo(copy).fileName();
    // The copy is a file of the project now: read as a clip and nothing else.
    result.duration = Utils::getMediaDuration(copy, Utils::MediaKind::Clip);
    // A clip that ffmpeg cannot read gives no item: no frames to make.
    if (result.duration <= 0 || (cancel && cancel->load()))
        return result;
    EdgePass pass;
    // The item shows its clip for the measured time: no frame beyond it.
    result.media = VideoItem::extractMedia(
        copy, choices.highQuality ? VIDEO_QUALITY_HIGH : VIDEO_QUALITY_NORMAL, choices.sketch, pass,
        int(result.duration), cancel);
    return result;
}

void VideoDialog::discard(const Result& result)
{
    if (!result.copyName.isEmpty())
        QFile::remove(TEMP_WORK_PATH + result.copyName);
    if (!result.media.folder.isEmpty())
        Utils::removeDir(result.media.folder);
    if (!result.media.sketch.isEmpty())
        QFile::remove(result.media.sketch);
    if (!result.media.track.isEmpty())
        QFile::remove(TEMP_WORK_PATH + result.media.track);
}

QString VideoDialog::getImageExtension() const
{
    return VideoItem::getImageExtension(highQualityCheck.isChecked() ? VIDEO_QUALITY_HIGH
                                                                      : VIDEO_QUALITY_NORMAL);
}

QString VideoDialog::getVideoFirstFrame(const QString& clipPath, const QString& folder,
                                        int quality)
{
    VideoItem::getVideoFrames(clipPath, folder, quality, 1);
    return QDir(folder).absolutePath() + "//" + "image-00000001"
           + VideoItem::getImageExtension(quality);
}

bool VideoDialog::isReadable(const Result& result) const
{
    return result.duration > 0 && QFileInfo(result.media.firstFrame).isFile();
}

void VideoDialog::OnVideoProcessed()
{
    if (!isReadable(processed)) {
        Prompts::warning(this, tr("Import Video"),
                         tr("The video %1 could not be read.").arg(processed.choices.clipPath));
        return;
    }
    videoItem->videoduration = int(processed.duration);
    videoItem->issketchvideo = processed.choices.sketch;
    videoItem->videofilename = processed.copyName;
    videoItem->takeMedia(processed.media, processed.choices.sketch);
    videoItem->ishighquality = processed.choices.highQuality;
    if (processed.media.cut)
        Prompts::warning(this, tr("Import Video"),
                         tr("The video %1 would take more room on the disk than can be spared: it "
                            "shows its frames up to %2 s, then its last one.")
                             .arg(processed.choices.clipPath)
                             .arg(processed.media.framesEndMs / 1000.0, 0, 'f', 1));
    emit addVideoToProject(videoItem.release());
    close();
}

void VideoDialog::OnCancel()
{
    close();
}
