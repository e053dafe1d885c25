#ifndef EDGEPASS_H
#define EDGEPASS_H

#include <QImage>
#include <QString>

#include <memory>

// Finds the edges of a picture with OpenCV's Canny detector and keeps the edge
// pixels in their own colours on a white ground: the edge picture that
// CannyEdgeSVGWriter traces into strokes. Imported bitmaps and the first
// frames of video clips go through the same pass.
//
// The object holds its working images, so one pass may be split in two (read
// the picture, then detect), as the picture import window does; a caller on a
// worker thread uses an object of its own. The sketch of a picture file is
//     const QImage edges = EdgePass().run(file);
//     const QString svg = edges.isNull() ? QString()
//                                        : CannyEdgeSVGWriter::writeSketch(file, edges);
class EdgePass
{
public:
    EdgePass();
    ~EdgePass();
    EdgePass(const EdgePass&) = delete;
    EdgePass& operator=(const EdgePass&) = delete;

    // Reads the picture as 8-bit colour and makes its grey image. A file that
    // cannot be read gives false and leaves no images at all, so that no later
    // step works on an earlier picture.
    bool read(const QString& path);

    // Blur, Canny and the colour copy through the edge mask, on what read()
    // took in. The result is the edge picture (24-bit RGB, the picture's size),
    // also kept as result(); null when nothing was read.
    QImage CannyThreshold();

    // Both steps on one file; null when the file cannot be read.
    QImage run(const QString& path);

    // The edge picture of the last detection; null when there is none.
    QImage result() const;

    // Forgets every image.
    void clear();

    // Canny's thresholds are lowThreshold and lowThreshold * ratio; kernelSize
    // is the aperture of its Sobel operator.
    int lowThreshold = 30;
    int ratio = 3;
    int kernelSize = 3;

private:
    struct Images;
    std::unique_ptr<Images> images;
};

#endif // EDGEPASS_H
