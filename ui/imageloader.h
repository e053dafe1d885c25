#ifndef IMAGELOADER_H
#define IMAGELOADER_H

#include "cannyedgesvgwriter.h"
#include "edgepass.h"

#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QSlider>
#include <QString>
#include <QWidget>

class ImageItem;

// The "Load Image From PC" window: turns one picture file from the user's disk
// into a new image item. An SVG file is used as it is; a JPEG or PNG bitmap is
// scaled to the canvas, previewed as edges and traced into a sketch SVG that
// also carries the scaled picture. The image library keeps one of these,
// resets and shows it, and relays the item.
class ImageLoader : public QWidget
{
    Q_OBJECT
public:
    explicit ImageLoader(QWidget* parent = nullptr);

    // An empty path and preview and a disabled "Add"; the working copy and the
    // edges of an earlier choice stay.
    void reset();

    // The second half of the edge pass on the working copy read by OnUpdate;
    // shows the edge picture. The two arguments are not used.
    void CannyThreshold(int, void*);

    // The size a bitmap of the given size takes on the canvas: the longer side
    // (the width for a square) fitted to the canvas side of its direction, the
    // other scaled alike, each truncated. Empty for an empty picture or canvas.
    static QSize scaledSize(const QSize& picture, const QSize& canvas);

    // The suffix of the working copy: the chosen file name from its last dot
    // on, in the name's own case; "" when the name has no dot.
    static QString workingSuffix(const QString& chosenPath);

signals:
    // A new item with its media loaded and strokes read; the receiver owns it.
    void addImageToProject(ImageItem* item);

protected slots:
    void OnBrowse();
    void OnUpdate();
    void OnAdd();
    void OnCancel();

private:
    void buildWindow();
    bool takeSvg(const QString& chosen);
    // The picture as read (perhaps smaller than the file's fullSize) scaled
    // to the canvas as the full picture would be, into the working copy.
    bool takeBitmap(const QPixmap& picture, const QSize& fullSize);
    // The working copy as its sketch embeds it, made ahead when possible.
    CannyEdgeSVGWriter::Picture embeddedWorkingCopy() const;

    QLineEdit pathEdit;
    QPushButton browseButton;
    QPushButton addButton;
    QPushButton cancelButton;
    QLabel previewLabel;
    // Built but never placed in the window: the thresholds are fixed.
    QPushButton updateButton;
    QSlider lowThresholdSlider;
    QSlider ratioSlider;

    QString tempFile;
    EdgePass edgePass;
    // The PNG that the sketch embeds takes longer than the rest of "Add": it
    // is made on the pool from the moment the working copy is written.
    QFuture<CannyEdgeSVGWriter::Picture> embedding;
    QString embeddingSource;
};

#endif // IMAGELOADER_H
