/*
 * Turns one chosen file into a new image item through a working copy whose path is kept in
 * tempFile. OnBrowse makes that copy: an SVG file is copied as it is, while a bitmap is read at a
 * bounded size, scaled to the canvas and saved. For a bitmap, takeBitmap also starts the embedded
 * PNG on the thread pool, then OnUpdate reads the copy into edgePass and previews its edges. OnAdd
 * then builds the item, either from the SVG copy or from a sketch made of the edges and the
 * embedded copy. It emits the item and closes the window.
 */
#include "imageloader.h"

#include "baseitem.h"
#include "cannyedgesvgwriter.h"
#include "imageitem.h"
#include "projectsettings.h"
#include "prompts.h"
#include "utils.h"
#include "windowplacement.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <memory>

namespace {

const QSize kWindowSize(700, 500);

bool isSvgName(const QString& name)
{
    return name.endsWith(".svg", Qt::CaseInsensitive);
}

} // namespace

ImageLoader::ImageLoader(QWidget* parent)
    : QWidget(parent)
{
    buildWindow();
    // Every button acts on pressed, so it reacts when the mouse goes down rather than when it is
    // released.
    connect(&browseButton, &QPushButton::pressed, this, &ImageLoader::OnBrowse);
    connect(&addButton, &QPushButton::pressed, this, &ImageLoader::OnAdd);
    connect(&cancelButton, &QPushButton::pressed, this, &ImageLoader::OnCancel);
    connect(&updateButton, &QPushButton::pressed, this, &ImageLoader::OnUpdate);
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

void ImageLoader::buildWindow()
{
    setWindowTitle(tr("Load Image From PC"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    pathEdit.setReadOnly(true);
    browseButton.setText(tr("Browse"));
    browseButton.setIcon(QIcon(":/res/16.open.png"));
    addButton.setText(tr("Add"));
    addButton.setIcon(QIcon(":/res/16.add.png"));
    cancelButton.setText(tr("Cancel"));
    cancelButton.setIcon(QIcon(":/res/16.delete.png"));
    previewLabel.setScaledContents(true);
    // An explicit minimum lets the layout shrink the preview below the size of its pixmap, and the
    // scaled contents then fill whatever room the layout gives it.
    previewLabel.setMinimumSize(1, 1);

    updateButton.setText(tr("Update"));
    updateButton.setIcon(QIcon(":/res/16.replace.png"));
    for (QSlider* slider : {&lowThresholdSlider, &ratioSlider}) {
        slider->setOrientation(Qt::Horizontal);
        slider->setTickPosition(QSlider::TicksBelow);
    }
    // The sliders start at the edge pass's own thresholds.
    lowThresholdSlider.setValue(edgePass.lowThreshold);
    ratioSlider.setValue(edgePass.ratio);

    pathEdit.setObjectName("pathEdit");
    browseButton.setObjectName("browseButton");
    addButton.setObjectName("addButton");
    cancelButton.setObjectName("cancelButton");
    previewLabel.setObjectName("previewLabel");

    // Owned by the window; the widgets held by value outlive it as children.
    auto* column = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(&pathEdit);
    pathRow->addWidget(&browseButton);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(&addButton);
    buttonRow->addWidget(&cancelButton);
    column->addLayout(pathRow);
    // A stretch of 1 gives the preview all the spare height between the path row and the button
    // row.
    column->addWidget(&previewLabel, 1);
    column->addLayout(buttonRow);
}

void ImageLoader::reset()
{
    pathEdit.clear();
    previewLabel.clear();
    addButton.setEnabled(false);
}

QSize ImageLoader::scaledSize(const QSize& picture, const QSize& canvas)
{
    if (picture.isEmpty() || canvas.isEmpty())
        return QSize();
    const int w = picture.width();
    const int h = picture.height();
    // For a 400x800 picture on a 1280x720 canvas: 400 < 800, so f = 800/720, which gives 360x720.
    // A picture of 100x50 gives f = 100/1280, so it is enlarged to 1280x640.
    const double f = w < h ? double(h) / canvas.height() : double(w) / canvas.width();
    return QSize(int(w / f), int(h / f));
}

QString ImageLoader::workingSuffix(const QString& chosenPath)
{
    // From the file name only: a dot in a folder name is no suffix.
    const QString name = QFileInfo(chosenPath).fileName();
    // A chosen path of "/a/shot.tar.png" gives ".png", and "/a.b/photo" gives "".
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

void ImageLoader::OnBrowse()
{
    const QString chosen = Prompts::getOpenFileName(
        this, tr("Choose Image"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("Image Files (*.jpg *.jpeg *.png *.svg)"));
    // A cancelled choice only disables Add. The path, the preview, the working copy and the edges
    // of the earlier choice all stay.
    if (chosen.isEmpty()) {
        addButton.setEnabled(false);
        return;
    }
    // Each choice gets a new working copy with the chosen suffix. The bitmap save reads its format
    // from that suffix, and a future made for an earlier copy no longer matches embeddingSource.
    tempFile = Utils::getTempFile(workingSuffix(chosen));
    // Read no larger than items are drawn: a file of a few hundred bytes may
    // declare a picture of gigabytes. A bitmap's canvas size follows the size
    // the file declares, as if it had been read whole.
    const QSize declared = isSvgName(chosen) ? QSize() : BaseItem::pictureSize(chosen);
    const QPixmap picture = BaseItem::boundedPicture(chosen);
    previewLabel.setPixmap(picture);
    const bool usable = isSvgName(chosen)
                            ? takeSvg(chosen)
                            : takeBitmap(picture, declared.isValid() ? declared : picture.size());
    pathEdit.setText(chosen);
    addButton.setEnabled(usable);
    // Only an unreadable bitmap is reported. An SVG that fails to copy just leaves Add disabled.
    if (picture.isNull() && !isSvgName(chosen))
        Prompts::warning(this, windowTitle(), tr("The picture %1 could not be read.").arg(chosen));
}

bool ImageLoader::takeSvg(const QString& chosen)
{
    return QFile::copy(chosen, tempFile);
}

bool ImageLoader::takeBitmap(const QPixmap& picture, const QSize& fullSize)
{
    // The pixels that were read are scaled to the size the whole picture would take. So a file
    // declaring 4000x2000 that was read smaller still becomes 1280x640 on a 1280x720 canvas.
    const QSize size = scaledSize(
        fullSize, QSize(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight));
    const QPixmap scaled =
        size.isEmpty() ? QPixmap()
                       : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A name without a suffix names no format; such a copy is kept as PNG.
    const char* format = workingSuffix(tempFile).isEmpty() ? "PNG" : nullptr;
    if (scaled.isNull() || !scaled.save(tempFile, format)) {
        // Add must never trace the edges of an earlier picture for this one.
        edgePass.clear();
        return false;
    }
    // The embedding is started before the edges are traced, so both run at once. embeddingSource
    // ties the future to this copy.
    embedding = QtConcurrent::run(&CannyEdgeSVGWriter::embedFile, tempFile);
    embeddingSource = tempFile;
    OnUpdate();
    // A bitmap counts as usable only when tracing produced an edge picture.
    return !edgePass.result().isNull();
}

void ImageLoader::OnUpdate()
{
    // If the working copy cannot be read, the preview keeps the picture that was shown before.
    if (!edgePass.read(tempFile))
        return;
    CannyThreshold(0, nullptr);
}

void ImageLoader::CannyThreshold(int, void*)
{
    const QImage edges = edgePass.CannyThreshold();
    // A null edge picture leaves the earlier preview in place.
    if (!edges.isNull())
        previewLabel.setPixmap(QPixmap::fromImage(edges));
}

void ImageLoader::OnAdd()
{
    // The item is deleted on every early return. Ownership leaves only with the release into the
    // signal.
    auto item = std::make_unique<ImageItem>();
    // Whether an SVG or a sketch is used is decided by the working copy's name, not by the path
    // shown in the window.
    if (isSvgName(tempFile)) {
        item->loadImage(tempFile);
    } else {
        const QImage edges = edgePass.result();
        if (edges.isNull()) {
            qWarning() << "No traced picture to add";
            return;
        }
        const QString sketch = CannyEdgeSVGWriter::writeSketch(embeddedWorkingCopy(), edges);
        // If the sketch could not be written, nothing is emitted and the window stays open.
        if (sketch.isEmpty())
            return;
        item->loadImage(sketch);
    }
    emit addImageToProject(item.release());
    close();
}

CannyEdgeSVGWriter::Picture ImageLoader::embeddedWorkingCopy() const
{
    // The future made ahead is used only when it was started for the current copy, and result()
    // waits for it to finish. In any other case the copy is embedded now, on this thread.
    if (!embeddingSource.isEmpty() && embeddingSource == tempFile)
        return embedding.result();
    return CannyEdgeSVGWriter::embedFile(tempFile);
}

void ImageLoader::OnCancel()
{
    close();
}
