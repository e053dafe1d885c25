/*
 * Keeps the OpenCV matrices behind a private struct, so the header needs no OpenCV. read fills the
 * colour and grey matrices. CannyThreshold derives the edge mask from the grey one and copies the
 * colour pixels through it onto white. result returns the last copy.
 */
#include "edgepass.h"

#include <QDebug>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

struct EdgePass::Images
{
    cv::Mat src;
    cv::Mat srcGray;
    cv::Mat detectedEdges;
    cv::Mat resultMat;
    QImage result;
};

EdgePass::EdgePass()
    : images(std::make_unique<Images>())
{
}

EdgePass::~EdgePass() = default;

bool EdgePass::read(const QString& path)
{
    qDebug() << path;
    clear();
    // OpenCV receives the path as UTF-8 bytes.
    cv::Mat picture = cv::imread(path.toUtf8().toStdString(), cv::IMREAD_COLOR);
    if (picture.empty())
        return false;
    images->src = picture;
    cv::cvtColor(images->src, images->srcGray, cv::COLOR_BGR2GRAY);
    return true;
}

QImage EdgePass::CannyThreshold()
{
    Images& im = *images;
    if (im.src.empty() || im.srcGray.empty())
        return QImage();
    // A 3×3 box blur comes first, so that single-pixel noise gives fewer edges. Canny then writes
    // its mask over the blurred grey in place.
    cv::blur(im.srcGray, im.detectedEdges, cv::Size(3, 3), cv::Point(-1, -1),
             cv::BORDER_REFLECT_101);
    cv::Canny(im.detectedEdges, im.detectedEdges, lowThreshold, lowThreshold * ratio, kernelSize,
              false);
    im.resultMat.create(im.src.size(), im.src.type());
    // Pixels outside the mask stay white, and white is the colour the SVG writer treats as empty.
    im.resultMat.setTo(cv::Scalar(255, 255, 255));
    im.src.copyTo(im.resultMat, im.detectedEdges);
    // OpenCV stores pixels in BGR order; the swap makes the bytes match Format_RGB888.
    cv::cvtColor(im.resultMat, im.resultMat, cv::COLOR_BGR2RGB);
    // A deep copy: the picture must own its pixels, not point into a matrix
    // that the next pass (or the end of this object) frees.
    im.result = QImage(im.resultMat.data, im.resultMat.cols, im.resultMat.rows,
                       int(im.resultMat.step), QImage::Format_RGB888)
                    .copy();
    return im.result;
}

QImage EdgePass::run(const QString& path)
{
    if (!read(path))
        return QImage();
    return CannyThreshold();
}

QImage EdgePass::result() const
{
    return images->result;
}

void EdgePass::clear()
{
    *images = Images();
}
