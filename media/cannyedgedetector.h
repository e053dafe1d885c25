#ifndef CANNYEDGEDETECTOR_H
#define CANNYEDGEDETECTOR_H

#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <vector>

// A self-contained Canny edge detector: luminance, optional contrast
// normalisation, Gaussian smoothing and derivative, non-maximum suppression
// and hysteresis. The result is a picture of opaque black edge pixels on a
// transparent ground, of the source picture's size.
//
//     CannyEdgeDetector detector;
//     detector.setSourceImage(pixmap);
//     detector.process();
//     const QImage edges = detector.getEdgesImage();
class CannyEdgeDetector
{
public:
    CannyEdgeDetector();
    ~CannyEdgeDetector();

    // A threshold below 0 is refused and logged; the old value stays. The
    // thresholds are gradient magnitudes: an edge starts at a cell of at least
    // the high threshold and goes on through cells of at least the low one.
    float getLowThreshold() const;
    void setLowThreshold(float threshold);
    float getHighThreshold() const;
    void setHighThreshold(float threshold);

    // Stored and returned; the smoothing itself always works with sigma 1.5.
    // A radius below 0.1 is logged and stored all the same.
    float getGaussianKernelRadius() const;
    void setGaussianKernelRadius(float radius);

    // The largest number of kernel taps. A width of 1 or less is logged and
    // stored all the same; the smoothing then uses a single tap.
    int getGaussianKernelWidth() const;
    void setGaussianKernelWidth(int width);

    bool isContrastNormalized() const;
    void setContrastNormalized(bool normalized);

    QPixmap getSourceImage() const;
    void setSourceImage(const QPixmap& image);

    // Runs the detector on the source picture and replaces the edges picture.
    // A null source picture gives a null edges picture.
    void process();

    // The edges picture (32-bit ARGB) of the last process(); null before it.
    QImage getEdgesImage() const;

private:
    void initArrays();
    void readLuminance();
    void normalizeContrast();
    void computeGradients(float kernelRadius, int kernelWidth);
    void performHysteresis(int low, int high);
    void follow(int x1, int y1, int i1, int threshold);
    void thresholdEdges();
    void writeEdges(int* pixels);
    void releaseArrays();

    void smooth(const std::vector<float>& kernel);
    void differentiate(const std::vector<float>& diffKernel);
    void suppressNonMaxima(int kernelTaps);
    void computeMagnitudes();

    static float gaussian(float x, float sigma);
    static int luminance(float r, float g, float b);

    static constexpr float gaussianCutOff = 0.05f;
    static constexpr float magnitudeScale = 100.0f;
    static constexpr float magnitudeLimit = 1000.0f;
    static constexpr int magnitudeMax = int(magnitudeScale * magnitudeLimit);

    float lowThreshold;
    float highThreshold;
    float gaussianKernelRadius;
    int gaussianKernelWidth;
    bool contrastNormalized;

    QPixmap sourceImage;
    QImage edgesImage;

    int width = 0;
    int height = 0;
    int picsize = 0;
    // Luminance at first, then the hysteresis marks (a marked cell holds its
    // magnitude), then the pixels of the edges picture.
    std::vector<int> data;
    std::vector<int> magnitude;
    std::vector<float> xConv;
    std::vector<float> yConv;
    std::vector<float> xGradient;
    std::vector<float> yGradient;
    // Whether hysteresis has reached a cell. A cell of magnitude 0 is marked
    // with 0 in data, so data alone cannot tell a visited cell from a fresh one.
    std::vector<std::uint8_t> visited;
};

#endif // CANNYEDGEDETECTOR_H
