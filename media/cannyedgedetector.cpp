/*
 * Finds edges in a picture through stages that each read the grids the stage before wrote.
 * readLuminance fills data with grey levels, which normalizeContrast may spread by their
 * histogram. smooth and differentiate then turn these into x and y gradients, and
 * suppressNonMaxima leaves only ridge cells in magnitude. performHysteresis and follow chain those
 * ridge cells back into data, which thresholdEdges turns into ARGB pixels that writeEdges copies
 * out. The grids are members that initArrays sizes to the cell count on each run, and process()
 * calls the stages in this order.
 */
#include "cannyedgedetector.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The smoothing works with this sigma whatever radius is set.
const float kSigma = 1.5f;
// 2 pi sigma squared for sigma 1.5, with pi taken as 3.14159.
const float kKernelNorm = 14.137155f;

// The all-ones alpha is read as a signed int so that the int grid can be copied into a 32-bit ARGB
// picture unchanged.
const int kEdgePixel = static_cast<int>(0xff000000u); // opaque black
const int kNoEdgePixel = 0;                           // fully transparent

} // namespace

CannyEdgeDetector::CannyEdgeDetector()
    : lowThreshold(2.5f)
    , highThreshold(7.5f)
    , gaussianKernelRadius(2.0f)
    , gaussianKernelWidth(16)
    , contrastNormalized(false)
{
}

CannyEdgeDetector::~CannyEdgeDetector() = default;

float CannyEdgeDetector::getLowThreshold() const
{
    return lowThreshold;
}

void CannyEdgeDetector::setLowThreshold(float threshold)
{
    if (threshold < 0) {
        qDebug() << "Error in setting low threshold";
        return;
    }
    lowThreshold = threshold;
}

float CannyEdgeDetector::getHighThreshold() const
{
    return highThreshold;
}

void CannyEdgeDetector::setHighThreshold(float threshold)
{
    if (threshold < 0) {
        qDebug() << "Error in setting high threshold";
        return;
    }
    highThreshold = threshold;
}

float CannyEdgeDetector::getGaussianKernelRadius() const
{
    return gaussianKernelRadius;
}

void CannyEdgeDetector::setGaussianKernelRadius(float radius)
{
    if (radius < 0.1f)
        qDebug() << "Error in setting kernel radius";
    gaussianKernelRadius = radius;
}

int CannyEdgeDetector::getGaussianKernelWidth() const
{
    return gaussianKernelWidth;
}

void CannyEdgeDetector::setGaussianKernelWidth(int width)
{
    if (width <= 1)
        qDebug() << "Error in setting kernel width";
    gaussianKernelWidth = width;
}

bool CannyEdgeDetector::isContrastNormalized() const
{
    return contrastNormalized;
}

void CannyEdgeDetector::setContrastNormalized(bool normalized)
{
    contrastNormalized = normalized;
}

QPixmap CannyEdgeDetector::getSourceImage() const
{
    return sourceImage;
}

void CannyEdgeDetector::setSourceImage(const QPixmap& image)
{
    sourceImage = image;
}

QImage CannyEdgeDetector::getEdgesImage() const
{
    return edgesImage;
}

void CannyEdgeDetector::process()
{
    // A null source frees the grids instead of keeping the memory of the last run.
    if (sourceImage.isNull()) {
        releaseArrays();
        edgesImage = QImage();
        return;
    }
    width = sourceImage.width();
    height = sourceImage.height();
    // Every grid is indexed as x + y * width, so each one holds picsize cells.
    picsize = width * height;
    initArrays();
    readLuminance();
    if (contrastNormalized)
        normalizeContrast();
    computeGradients(gaussianKernelRadius, gaussianKernelWidth);
    // The magnitude grid holds magnitudes times 100, capped at 100000, so the thresholds are
    // scaled the same way: a high threshold of 7.5 becomes 750.
    const int low = qRound(lowThreshold * magnitudeScale);
    const int high = qRound(highThreshold * magnitudeScale);
    performHysteresis(low, high);
    thresholdEdges();
    // At this point data holds one ARGB pixel per cell in row order, which is the layout
    // writeEdges copies.
    writeEdges(data.data());
}

void CannyEdgeDetector::initArrays()
{
    // Every grid starts from zeros; memory of the last run is reused.
    const size_t cells = size_t(picsize);
    data.assign(cells, 0);
    magnitude.assign(cells, 0);
    xConv.assign(cells, 0.0f);
    yConv.assign(cells, 0.0f);
    xGradient.assign(cells, 0.0f);
    yGradient.assign(cells, 0.0f);
    visited.assign(cells, 0);
}

void CannyEdgeDetector::releaseArrays()
{
    // swap with empty vectors: clear() alone keeps the memory.
    std::vector<int>().swap(data);
    std::vector<int>().swap(magnitude);
    std::vector<float>().swap(xConv);
    std::vector<float>().swap(yConv);
    std::vector<float>().swap(xGradient);
    std::vector<float>().swap(yGradient);
    std::vector<std::uint8_t>().swap(visited);
}

void CannyEdgeDetector::readLuminance()
{
    // In premultiplied pixels the colour of a fully transparent pixel is 0, so transparent areas
    // read as luminance 0.
    const QImage image = sourceImage.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int offset = 0;
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x, ++offset)
            data[offset] = luminance(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
    }
}

void CannyEdgeDetector::normalizeContrast()
{
    // Counts and their products with 255 pass 2^31 on large pictures
    // (3000x3000 has 9 million cells): 64 bits keep every target in 0..255.
    std::array<qint64, 256> histogram{};
    for (int value : data)
        ++histogram[size_t(value)];
    std::array<int, 256> remap{};
    const qint64 cells = picsize;
    qint64 sum = 0;
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        sum += histogram[size_t(i)];
        // remap[k] becomes the first grey i whose cumulative share, scaled to 0..255, reaches k,
        // and each cell v is then replaced by remap[v]. For 100 cells, 50 at 0 and 50 at 255: at
        // i=0 the target is 127, which sets remap[1..127] to 0, and at i=255 the target is 255,
        // which sets remap[128..255] to 255.
        const int target = int(sum * 255 / cells);
        for (int k = j + 1; k <= target; ++k)
            remap[size_t(k)] = i;
        j = target;
    }
    for (int& value : data)
        value = remap[size_t(value)];
}

void CannyEdgeDetector::computeGradients(float /*kernelRadius*/, int kernelWidth)
{
    // The radius is only kept for whoever set it: sigma stays 1.5. A width
    // below one tap would leave the smoothing without its centre weight.
    const int widthTaps = std::max(1, kernelWidth);
    std::vector<float> kernel;
    std::vector<float> diffKernel;
    // Each tap averages the Gaussian at k-0.5, k and k+0.5. The loop ends at widthTaps or at the
    // first tap from 2 on whose centre weight has fallen to the cut-off. With sigma 1.5, k=3 gives
    // 0.135 and k=4 gives 0.029, so the default width of 16 makes 4 taps.
    for (int k = 0; k < widthTaps; ++k) {
        const float g1 = gaussian(float(k), kSigma);
        if (g1 <= gaussianCutOff && k >= 2)
            break;
        const float g2 = gaussian(k - 0.5f, kSigma);
        const float g3 = gaussian(k + 0.5f, kSigma);
        kernel.push_back((g1 + g2 + g3) / 3.0f / kKernelNorm);
        diffKernel.push_back(g3 - g2);
    }
    smooth(kernel);
    differentiate(diffKernel);
    // The suppression leaves out a border as wide as the kernel, where the gradients are not all
    // written.
    suppressNonMaxima(int(kernel.size()));
}

void CannyEdgeDetector::smooth(const std::vector<float>& kernel)
{
    const int taps = int(kernel.size());
    for (int x = taps - 1; x <= width - taps; ++x)
        qDebug().nospace() << "Loop-" << x;
    // Row by row: every cell depends on the luminance alone, and rows keep
    // the memory walk in order on large pictures.
    for (int y = taps - 1; y <= height - taps; ++y) {
        // Cells closer than taps-1 to the border are skipped so that every index plus or minus
        // i*width stays inside the grid; they keep the 0 set by initArrays.
        for (int x = taps - 1; x <= width - taps; ++x) {
            const int index = x + y * width;
            float sumX = data[index] * kernel[0];
            float sumY = sumX;
            for (int i = 1; i < taps; ++i) {
                // yConv is smoothed across rows and xConv along the row, using the taps on both
                // sides of the cell.
                sumY += kernel[i] * (data[index - i * width] + data[index + i * width]);
                sumX += kernel[i] * (data[index - i] + data[index + i]);
            }
            yConv[index] = sumY;
            xConv[index] = sumX;
        }
    }
}

void CannyEdgeDetector::differentiate(const std::vector<float>& diffKernel)
{
    const int taps = int(diffKernel.size());
    for (int y = taps - 1; y <= height - taps; ++y) {
        for (int x = taps - 1; x <= width - taps; ++x) {
            const int index = x + y * width;
            float sum = 0.0f;
            for (int i = 1; i < taps; ++i)
                sum += diffKernel[i] * (yConv[index - i] - yConv[index + i]);
            xGradient[index] = sum;
        }
        for (int x = taps; x < width - taps; ++x) {
            const int index = x + y * width;
            float sum = 0.0f;
            for (int i = 1; i < taps; ++i)
                sum += diffKernel[i] * (xConv[index - i * width] - xConv[index + i * width]);
            yGradient[index] = sum;
        }
    }
}

void CannyEdgeDetector::computeMagnitudes()
{
    // The smoothed pictures are spent once the gradients are made; xConv
    // takes each cell's gradient magnitude, so that the suppression, which
    // looks at every cell nine times, works each one out once. Cells without
    // a gradient get 0, their magnitude.
    for (int i = 0; i < picsize; ++i) {
        // Flat cells skip hypot and take exactly 0.
        const bool flat = xGradient[i] == 0.0f && yGradient[i] == 0.0f;
        xConv[i] = flat ? 0.0f : std::hypot(xGradient[i], yGradient[i]);
    }
}

void CannyEdgeDetector::suppressNonMaxima(int kernelTaps)
{
    computeMagnitudes();
    const std::vector<float>& mag = xConv;
    for (int y = kernelTaps; y < height - kernelTaps; ++y) {
        for (int x = kernelTaps; x < width - kernelTaps; ++x) {
            const int index = x + y * width;
            const int indexN = index - width;
            const int indexS = index + width;
            const float xGrad = xGradient[index];
            const float yGrad = yGradient[index];
            const float gradMag = mag[index];

            const float nMag = mag[indexN];
            const float sMag = mag[indexS];
            const float wMag = mag[index - 1];
            const float eMag = mag[index + 1];
            const float neMag = mag[indexN + 1];
            const float seMag = mag[indexS + 1];
            const float swMag = mag[indexS - 1];
            const float nwMag = mag[indexN - 1];

            // Keeps the cell only where its magnitude is a maximum along the
            // gradient, interpolating the neighbours on either side.
            bool survives;
            // The sign of the product decides which diagonal pair, NE/SW or SE/NW, lies along the
            // gradient. The larger component decides whether the side neighbours are east/west or
            // north/south. The comparisons are scaled by that component, so no division is needed.
            // Because one side uses >= and the other uses >, only one of two equal neighbours
            // along the gradient survives.
            if (xGrad * yGrad <= 0) {
                if (std::abs(xGrad) >= std::abs(yGrad)) {
                    const float t = std::abs(xGrad * gradMag);
                    survives = t >= std::abs(yGrad * neMag - (xGrad + yGrad) * eMag)
                        && t > std::abs(yGrad * swMag - (xGrad + yGrad) * wMag);
                } else {
                    const float t = std::abs(yGrad * gradMag);
                    survives = t >= std::abs(xGrad * neMag - (yGrad + xGrad) * nMag)
                        && t > std::abs(xGrad * swMag - (yGrad + xGrad) * sMag);
                }
            } else {
                if (std::abs(xGrad) >= std::abs(yGrad)) {
                    const float t = std::abs(xGrad * gradMag);
                    survives = t >= std::abs(yGrad * seMag + (xGrad - yGrad) * eMag)
                        && t > std::abs(yGrad * nwMag + (xGrad - yGrad) * wMag);
                } else {
                    const float t = std::abs(yGrad * gradMag);
                    survives = t >= std::abs(xGrad * seMag + (yGrad - xGrad) * sMag)
                        && t > std::abs(xGrad * nwMag + (yGrad - xGrad) * nMag);
                }
            }
            // Surviving magnitudes are stored as ints times 100, and a magnitude of 1000 or more
            // is stored as magnitudeMax.
            if (!survives)
                magnitude[index] = 0;
            else if (gradMag >= magnitudeLimit)
                magnitude[index] = magnitudeMax;
            else
                magnitude[index] = int(magnitudeScale * gradMag);
        }
    }
}

void CannyEdgeDetector::performHysteresis(int low, int high)
{
    // data now collects the hysteresis marks in place of the luminance.
    std::fill(data.begin(), data.end(), 0);
    std::fill(visited.begin(), visited.end(), 0);
    int offset = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++offset) {
            // Only cells at or above high start a chain, and follow extends it through cells at or
            // above low.
            if (!visited[offset] && magnitude[offset] >= high)
                follow(x, y, offset, low);
        }
    }
}

void CannyEdgeDetector::follow(int x1, int y1, int i1, int threshold)
{
    // One path from each point, so the chain is a loop rather than nested
    // calls: a chain may run through millions of cells.
    for (;;) {
        visited[i1] = 1;
        data[i1] = magnitude[i1];
        const int x0 = std::max(x1 - 1, 0);
        const int x2 = std::min(x1 + 1, width - 1);
        const int y0 = std::max(y1 - 1, 0);
        const int y2 = std::min(y1 + 1, height - 1);
        bool moved = false;
        // Each step takes the first unvisited neighbour that reaches the threshold, scanning
        // column by column. A side branch of weak cells is marked only if a later chain reaches
        // it.
        for (int x = x0; x <= x2 && !moved; ++x) {
            for (int y = y0; y <= y2 && !moved; ++y) {
                const int i2 = x + y * width;
                if ((y != y1 || x != x1) && !visited[i2] && magnitude[i2] >= threshold) {
                    x1 = x;
                    y1 = y;
                    i1 = i2;
                    moved = true;
                }
            }
        }
        // Each step enters a cell that was not yet visited, so the chain ends at the latest once
        // every cell is visited.
        if (!moved)
            return;
    }
}

void CannyEdgeDetector::thresholdEdges()
{
    for (int& value : data)
        value = value > 0 ? kEdgePixel : kNoEdgePixel;
}

void CannyEdgeDetector::writeEdges(int* pixels)
{
    // Format_ARGB32 reads each int as one QRgb pixel, the same form as the values in data.
    edgesImage = QImage(width, height, QImage::Format_ARGB32);
    // A picture too large to allocate comes back null and is left that way.
    if (edgesImage.isNull())
        return;
    const size_t rowBytes = size_t(width) * sizeof(int);
    for (int y = 0; y < height; ++y)
        std::memcpy(edgesImage.scanLine(y), pixels + size_t(y) * size_t(width), rowBytes);
}

float CannyEdgeDetector::gaussian(float x, float sigma)
{
    // The weight is left unnormalised; computeGradients divides the kernel by kKernelNorm.
    return std::exp(-(x * x) / (2.0f * sigma * sigma));
}

int CannyEdgeDetector::luminance(float r, float g, float b)
{
    // The weights add up to 1 and the result is rounded half up, so white gives floor(255.5) = 255
    // and every value fits the 256-bucket histogram.
    return int(std::floor(0.299f * r + 0.587f * g + 0.114f * b + 0.5f));
}
