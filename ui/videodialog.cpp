#include "videodialog.h"

#include "poolprogress.h"
#include "prompts.h"
#include "utils.h"
#include "windowplacement.h"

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
    auto result = std::make_shared<Result>();
    PoolProgress::run(
        progressDialog.get(), [choices, result]() { *result = processVideo(choices); }, this,
        [this, result]() {
            processed = *result;
            OnVideoProcessed();
        });
}

VideoDialog::Result VideoDialog::processVideo(const Choices& choices)
{
    Result result;
    result.choices = choices;
    const QString copy = Utils::getTempFile(".mp4");
    QFile::copy(choices.clipPath, copy);
    result.copyName = QFileInfo(copy).fileName();
    result.duration = Utils::getMediaDuration(copy);
    // A clip that ffmpeg cannot read gives no item: no frames to make.
    if (result.duration <= 0)
        return result;
    EdgePass pass;
    result.media = VideoItem::extractMedia(
        copy, choices.highQuality ? VIDEO_QUALITY_HIGH : VIDEO_QUALITY_NORMAL, choices.sketch, pass);
    return result;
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
    emit addVideoToProject(videoItem.release());
    close();
}

void VideoDialog::OnCancel()
{
    close();
}
