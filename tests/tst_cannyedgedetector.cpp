#include "cannyedgedetector.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QStringList>
#include <QtTest>

#include <functional>

namespace {

// Keeps every log line while it lives instead of printing it: the detector
// writes one line per column, thousands for a large picture.
class LogRecorder
{
public:
    LogRecorder() { previous = qInstallMessageHandler(&LogRecorder::record); }
    ~LogRecorder() { qInstallMessageHandler(previous); }

    static QStringList& lines()
    {
        static QStringList recorded;
        return recorded;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        lines() << text;
    }

    QtMessageHandler previous;
};

const QRgb kEdge = 0xff000000u;

// The border that the default kernel (4 taps) leaves without edges.
const int kBorder = 4;

QPixmap uniform(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

// Two colours meeting at a straight line: columns (or rows) before `at` have
// the first colour, the rest the second.
QPixmap step(QSize size, Qt::Orientation line, int at, QColor first, QColor second)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(first);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if ((line == Qt::Vertical ? x : y) >= at)
                image.setPixelColor(x, y, second);
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap step(QSize size, Qt::Orientation line, int at, int first, int second)
{
    return step(size, line, at, QColor(first, first, first), QColor(second, second, second));
}

// Random grey levels: edges everywhere, of every strength.
QPixmap noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int level = random.bounded(256);
            line[x] = qRgb(level, level, level);
        }
    }
    return QPixmap::fromImage(image);
}

QImage detect(const QPixmap& picture, const std::function<void(CannyEdgeDetector&)>& set = {})
{
    CannyEdgeDetector detector;
    if (set)
        set(detector);
    detector.setSourceImage(picture);
    detector.process();
    return detector.getEdgesImage();
}

// Pixels seen that are neither an opaque black edge nor fully transparent;
// each test ends by checking that there were none.
int& strangePixels()
{
    static int count = 0;
    return count;
}

QVector<QPoint> edgePixels(const QImage& edges)
{
    QVector<QPoint> points;
    for (int y = 0; y < edges.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(edges.constScanLine(y));
        for (int x = 0; x < edges.width(); ++x) {
            if (line[x] == kEdge)
                points << QPoint(x, y);
            else if (line[x] != 0)
                ++strangePixels();
        }
    }
    return points;
}

QRect boundingRect(const QVector<QPoint>& points)
{
    QRect rect;
    for (const QPoint& p : points)
        rect |= QRect(p, QSize(1, 1));
    return rect;
}

// Checks that the edges follow a step between lines at-1 and at, and never
// enter a border of `border` cells on any side; in a line (column of a
// horizontal step, row of a vertical one) `border` + 2 cells or more from
// either end, there is exactly one edge pixel and it touches the step. Nearer
// the ends the smoothing runs into the border, so an edge pixel may stand one
// cell further away, or be suppressed where the step is faint beside the
// brightness of the picture. With `reachesBorder` the edge must run right up
// to the border.
void verifyStepEdge(const QImage& edges, Qt::Orientation line, int at, int border,
                    bool reachesBorder = false)
{
    const bool vertical = line == Qt::Vertical;
    const int length = vertical ? edges.height() : edges.width();
    QVector<int> hitsAlong(length, 0);
    const QVector<QPoint> points = edgePixels(edges);
    QVERIFY(!points.isEmpty());
    for (const QPoint& p : points) {
        const int across = vertical ? p.x() : p.y();
        const int along = vertical ? p.y() : p.x();
        QVERIFY2(across >= at - 2 && across <= at + 1,
                 qPrintable(QString("edge pixel (%1, %2) away from the step").arg(p.x()).arg(p.y())));
        if (along >= border + 2 && along < length - border - 2) {
            QVERIFY2(across == at - 1 || across == at,
                     qPrintable(QString("edge pixel (%1, %2) beside the step").arg(p.x()).arg(p.y())));
            ++hitsAlong[along];
        }
    }
    for (int along = border + 2; along < length - border - 2; ++along)
        QVERIFY2(hitsAlong[along] == 1, qPrintable(QString("%1 edge pixels in line %2 of the step")
                                                        .arg(hitsAlong[along])
                                                        .arg(along)));
    const QRect inner(border, border, edges.width() - 2 * border, edges.height() - 2 * border);
    const QRect bounds = boundingRect(points);
    QVERIFY2(inner.contains(bounds), qPrintable(QString("edges reach into the border: %1,%2 %3x%4")
                                                    .arg(bounds.x())
                                                    .arg(bounds.y())
                                                    .arg(bounds.width())
                                                    .arg(bounds.height())));
    if (!reachesBorder)
        return;
    if (vertical)
        QCOMPARE(qMakePair(bounds.top(), bounds.bottom()), qMakePair(inner.top(), inner.bottom()));
    else
        QCOMPARE(qMakePair(bounds.left(), bounds.right()), qMakePair(inner.left(), inner.right()));
}

// The step's edge when `found`, otherwise no edge anywhere.
void verifyStepEdgeOrNone(const QImage& edges, bool found, Qt::Orientation line, int at)
{
    if (found)
        verifyStepEdge(edges, line, at, kBorder);
    else
        QVERIFY(edgePixels(edges).isEmpty());
}

} // namespace

Q_DECLARE_METATYPE(Qt::Orientation)

// The standalone Canny detector on generated pictures: where its edges lie,
// its settings, and pictures that once made it hang or write out of bounds.
class TestCannyEdgeDetector : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LogRecorder> log;

private slots:
    void init()
    {
        LogRecorder::lines().clear();
        strangePixels() = 0;
        log = std::make_unique<LogRecorder>();
    }

    void cleanup()
    {
        log.reset();
        QCOMPARE(strangePixels(), 0);
    }

    void defaults()
    {
        CannyEdgeDetector detector;
        QCOMPARE(detector.getLowThreshold(), 2.5f);
        QCOMPARE(detector.getHighThreshold(), 7.5f);
        QCOMPARE(detector.getGaussianKernelRadius(), 2.0f);
        QCOMPARE(detector.getGaussianKernelWidth(), 16);
        QCOMPARE(detector.isContrastNormalized(), false);
        QVERIFY(detector.getSourceImage().isNull());
        QVERIFY(detector.getEdgesImage().isNull());
    }

    void setters_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message");

        QTest::newRow("low threshold -1 refused") << "low" << -1.0 << 2.5 << "Error in setting low threshold";
        QTest::newRow("low threshold 0 taken") << "low" << 0.0 << 0.0 << "";
        QTest::newRow("low threshold 4 taken") << "low" << 4.0 << 4.0 << "";
        QTest::newRow("high threshold -0.5 refused")
            << "high" << -0.5 << 7.5 << "Error in setting high threshold";
        QTest::newRow("high threshold 0 taken") << "high" << 0.0 << 0.0 << "";
        QTest::newRow("high threshold 12.25 taken") << "high" << 12.25 << 12.25 << "";
        QTest::newRow("radius 0.05 logged, stored") << "radius" << 0.05 << 0.05 << "Error in setting kernel radius";
        QTest::newRow("radius -2 logged, stored") << "radius" << -2.0 << -2.0 << "Error in setting kernel radius";
        QTest::newRow("radius 0.1 taken") << "radius" << 0.1 << 0.1 << "";
        QTest::newRow("radius 3.5 taken") << "radius" << 3.5 << 3.5 << "";
        QTest::newRow("width 1 logged, stored") << "width" << 1.0 << 1.0 << "Error in setting kernel width";
        QTest::newRow("width 0 logged, stored") << "width" << 0.0 << 0.0 << "Error in setting kernel width";
        QTest::newRow("width -7 logged, stored") << "width" << -7.0 << -7.0 << "Error in setting kernel width";
        QTest::newRow("width 2 taken") << "width" << 2.0 << 2.0 << "";
        QTest::newRow("width 40 taken") << "width" << 40.0 << 40.0 << "";
        QTest::newRow("normalisation on") << "normalized" << 1.0 << 1.0 << "";
    }

    void setters()
    {
        QFETCH(QString, setting);
        QFETCH(double, value);
        QFETCH(double, stored);
        QFETCH(QString, message);

        CannyEdgeDetector detector;
        const CannyEdgeDetector defaults;
        auto get = [&](const CannyEdgeDetector& d, const QString& name) -> double {
            if (name == "low")
                return d.getLowThreshold();
            if (name == "high")
                return d.getHighThreshold();
            if (name == "radius")
                return d.getGaussianKernelRadius();
            if (name == "width")
                return d.getGaussianKernelWidth();
            return d.isContrastNormalized() ? 1 : 0;
        };
        if (setting == "low")
            detector.setLowThreshold(float(value));
        else if (setting == "high")
            detector.setHighThreshold(float(value));
        else if (setting == "radius")
            detector.setGaussianKernelRadius(float(value));
        else if (setting == "width")
            detector.setGaussianKernelWidth(int(value));
        else
            detector.setContrastNormalized(value != 0);

        QCOMPARE(get(detector, setting), double(float(stored)));
        QCOMPARE(LogRecorder::lines(), message.isEmpty() ? QStringList() : QStringList(message));
        // Each setter touches its own setting only.
        for (const char* other : {"low", "high", "radius", "width", "normalized"}) {
            if (setting != QLatin1String(other))
                QCOMPARE(get(detector, other), get(defaults, other));
        }
    }

    void uniformPictureIsTransparent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("normalized");

        QTest::newRow("white") << QSize(64, 48) << QColor(Qt::white) << false;
        QTest::newRow("black") << QSize(64, 48) << QColor(Qt::black) << false;
        QTest::newRow("mid grey") << QSize(64, 48) << QColor(128, 128, 128) << false;
        QTest::newRow("red") << QSize(33, 90) << QColor(Qt::red) << false;
        QTest::newRow("half-transparent blue") << QSize(50, 50) << QColor(0, 0, 255, 128) << false;
        QTest::newRow("mid grey, normalised") << QSize(64, 48) << QColor(128, 128, 128) << true;
        QTest::newRow("one pixel") << QSize(1, 1) << QColor(Qt::white) << false;
    }

    void uniformPictureIsTransparent()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        QFETCH(bool, normalized);

        const QImage edges = detect(uniform(size, colour),
                                    [&](CannyEdgeDetector& d) { d.setContrastNormalized(normalized); });
        QCOMPARE(edges.size(), size);
        QCOMPARE(edges.format(), QImage::Format_ARGB32);
        for (int y = 0; y < edges.height(); ++y)
            for (int x = 0; x < edges.width(); ++x)
                QCOMPARE(edges.pixel(x, y), QRgb(0));
    }

    void stepEdgeOnlyAtTheStep_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Qt::Orientation>("line");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("reachesBorder");

        QTest::newRow("vertical, black to white") << QSize(40, 30) << Qt::Vertical << 20 << 0 << 255 << true;
        QTest::newRow("vertical, white to black") << QSize(40, 30) << Qt::Vertical << 20 << 255 << 0 << true;
        QTest::newRow("vertical, near the left") << QSize(40, 30) << Qt::Vertical << 9 << 60 << 200 << false;
        QTest::newRow("horizontal, black to white") << QSize(40, 24) << Qt::Horizontal << 12 << 0 << 255 << true;
        QTest::newRow("horizontal, light to dark") << QSize(40, 24) << Qt::Horizontal << 12 << 200 << 60 << true;
        QTest::newRow("tall picture") << QSize(30, 200) << Qt::Vertical << 14 << 30 << 120 << false;
        QTest::newRow("9 wide") << QSize(9, 30) << Qt::Horizontal << 15 << 0 << 255 << true;
        QTest::newRow("9 high") << QSize(30, 9) << Qt::Vertical << 15 << 0 << 255 << true;
    }

    void stepEdgeOnlyAtTheStep()
    {
        QFETCH(QSize, size);
        QFETCH(Qt::Orientation, line);
        QFETCH(int, at);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, reachesBorder);

        const QImage edges = detect(step(size, line, at, first, second));
        QCOMPARE(edges.size(), size);
        verifyStepEdge(edges, line, at, kBorder, reachesBorder);
    }

    // The default kernel has 4 taps: below 2 * 4 + 1 cells across there is no
    // cell left whose neighbourhood is complete.
    void noEdgesBelowNinePixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Qt::Orientation>("line");
        QTest::addColumn<int>("at");

        QTest::newRow("8 wide, step across") << QSize(8, 40) << Qt::Horizontal << 20;
        QTest::newRow("8 wide, step along") << QSize(8, 40) << Qt::Vertical << 4;
        QTest::newRow("8 high, step across") << QSize(40, 8) << Qt::Vertical << 20;
        QTest::newRow("8 high, step along") << QSize(40, 8) << Qt::Horizontal << 4;
        QTest::newRow("3 by 3") << QSize(3, 3) << Qt::Vertical << 1;
    }

    void noEdgesBelowNinePixels()
    {
        QFETCH(QSize, size);
        QFETCH(Qt::Orientation, line);
        QFETCH(int, at);

        const QImage edges = detect(step(size, line, at, 0, 255));
        QCOMPARE(edges.size(), size);
        QVERIFY(edgePixels(edges).isEmpty());
    }

    // The kernel stops at the cut-off or at the width, whichever comes first,
    // and its number of taps is the border left without edges. A width of 0
    // or less smooths with one tap, which finds no gradient at all.
    void kernelWidthSetsTheBorder_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("taps");

        QTest::newRow("default 16 stops at the cut-off") << 16 << 4;
        QTest::newRow("100 stops at the cut-off") << 100 << 4;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("0 smooths as 1") << 0 << 1;
        QTest::newRow("-5 smooths as 1") << -5 << 1;
    }

    void kernelWidthSetsTheBorder()
    {
        QFETCH(int, width);
        QFETCH(int, taps);

        const QSize size(30, 20);
        const QImage edges = detect(step(size, Qt::Vertical, 15, 0, 255),
                                    [&](CannyEdgeDetector& d) { d.setGaussianKernelWidth(width); });
        QCOMPARE(edges.size(), size);
        if (taps == 1)
            QVERIFY(edgePixels(edges).isEmpty());
        else
            verifyStepEdge(edges, Qt::Vertical, 15, taps, true);

        // One line per smoothed column: taps - 1 to width - taps.
        QStringList columns;
        for (int x = taps - 1; x <= size.width() - taps; ++x)
            columns << QString("Loop-%1").arg(x);
        QStringList loops = LogRecorder::lines().filter(QRegularExpression("^Loop-"));
        QCOMPARE(loops, columns);
    }

    void kernelRadiusChangesNothing_data()
    {
        QTest::addColumn<float>("radius");
        QTest::newRow("0.05") << 0.05f;
        QTest::newRow("0.5") << 0.5f;
        QTest::newRow("10") << 10.0f;
    }

    void kernelRadiusChangesNothing()
    {
        QFETCH(float, radius);
        const QPixmap picture = noise(QSize(60, 40), 7);
        const QImage plain = detect(picture);
        QVERIFY(!edgePixels(plain).isEmpty());
        QCOMPARE(detect(picture, [&](CannyEdgeDetector& d) { d.setGaussianKernelRadius(radius); }), plain);
    }

    // A step of 40 grey levels: the kernel sums to 0.26015, the derivative
    // taps to 0.88023, so the magnitude at the step is 40 times their product,
    // 9.1596, and the cells take 915.
    void highThresholdDecides_data()
    {
        QTest::addColumn<float>("high");
        QTest::addColumn<bool>("found");
        QTest::newRow("default 7.5") << 7.5f << true;
        QTest::newRow("9.15, rounded to 915") << 9.15f << true;
        QTest::newRow("9.154 rounds down to 915") << 9.154f << true;
        QTest::newRow("9.156 rounds up to 916") << 9.156f << false;
        QTest::newRow("50") << 50.0f << false;
    }

    void highThresholdDecides()
    {
        QFETCH(float, high);
        QFETCH(bool, found);
        const QImage edges = detect(step(QSize(40, 30), Qt::Vertical, 20, 100, 140),
                                    [&](CannyEdgeDetector& d) { d.setHighThreshold(high); });
        verifyStepEdgeOrNone(edges, found, Qt::Vertical, 20);
    }

    // Luminance is 0.299 R + 0.587 G + 0.114 B of the premultiplied colour,
    // rounded: a colour beside the grey of its luminance is no step at all,
    // beside a grey 40 levels away it is the step of highThresholdDecides.
    void luminanceOfColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("grey");
        QTest::addColumn<bool>("found");

        QTest::newRow("red beside 76") << QColor(Qt::red) << 76 << false;
        QTest::newRow("red beside 116") << QColor(Qt::red) << 116 << true;
        QTest::newRow("green beside 150") << QColor(Qt::green) << 150 << false;
        QTest::newRow("green beside 110") << QColor(Qt::green) << 110 << true;
        QTest::newRow("blue beside 29") << QColor(Qt::blue) << 29 << false;
        QTest::newRow("blue beside 69") << QColor(Qt::blue) << 69 << true;
        QTest::newRow("half-transparent white beside 128") << QColor(255, 255, 255, 128) << 128 << false;
        QTest::newRow("half-transparent white beside 168") << QColor(255, 255, 255, 128) << 168 << true;
    }

    void luminanceOfColours()
    {
        QFETCH(QColor, colour);
        QFETCH(int, grey);
        QFETCH(bool, found);

        const QImage edges = detect(step(QSize(40, 30), Qt::Vertical, 20, colour, QColor(grey, grey, grey)));
        verifyStepEdgeOrNone(edges, found, Qt::Vertical, 20);
    }

    // Normalisation maps each level v to the level below which v/255 of the
    // picture lies. Two even halves keep their levels; a small bright part
    // takes the level of the ground and its edge goes.
    void contrastNormalisation_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("found");

        QTest::newRow("even halves") << QSize(64, 48) << 32 << 30 << 200 << true;
        QTest::newRow("small bright part merges") << QSize(100, 48) << 90 << 50 << 200 << false;
        // 9 million cells: counts times 255 pass 2^31.
        QTest::newRow("3000x3000, even halves") << QSize(3000, 3000) << 1500 << 30 << 200 << true;
    }

    void contrastNormalisation()
    {
        QFETCH(QSize, size);
        QFETCH(int, at);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, found);

        const QPixmap picture = step(size, Qt::Vertical, at, first, second);
        CannyEdgeDetector detector;
        detector.setContrastNormalized(true);
        detector.setSourceImage(picture);
        detector.process();
        const QImage edges = detector.getEdgesImage();
        QCOMPARE(edges.size(), size);
        verifyStepEdgeOrNone(edges, found, Qt::Vertical, at);
        if (size.width() > 1000)
            return;
        // Without normalisation the step is always found.
        detector.setContrastNormalized(false);
        detector.process();
        verifyStepEdge(detector.getEdgesImage(), Qt::Vertical, at, kBorder);
    }

    // Hysteresis with a low threshold of 0 walks through cells of magnitude
    // 0; it still ends, draws only cells with a magnitude, and keeps every
    // strong cell.
    void lowThresholdZeroEnds_data()
    {
        QTest::addColumn<QPixmap>("picture");
        QTest::newRow("step") << step(QSize(64, 48), Qt::Vertical, 30, 0, 255);
        QTest::newRow("noise") << noise(QSize(80, 60), 1);
        QTest::newRow("noise, 1200x1200: chains of a million cells") << noise(QSize(1200, 1200), 2);
    }

    void lowThresholdZeroEnds()
    {
        QFETCH(QPixmap, picture);
        const QImage edges = detect(picture, [](CannyEdgeDetector& d) { d.setLowThreshold(0); });
        QCOMPARE(edges.size(), picture.size());
        // Only the strong cells: chains that go no further than they are.
        const QImage strong = detect(picture, [](CannyEdgeDetector& d) { d.setLowThreshold(7.5f); });
        const QVector<QPoint> strongPixels = edgePixels(strong);
        QVERIFY(!strongPixels.isEmpty());
        for (const QPoint& p : strongPixels)
            QCOMPARE(edges.pixel(p), kEdge);
        // A clean step has no weak cells, so the walk over empty cells adds
        // nothing.
        if (QTest::currentDataTag() == QLatin1String("step"))
            QCOMPARE(edges, detect(picture));
    }

    void nullPictureGivesNullResult()
    {
        CannyEdgeDetector detector;
        detector.process();
        QVERIFY(detector.getEdgesImage().isNull());

        detector.setContrastNormalized(true);
        detector.process();
        QVERIFY(detector.getEdgesImage().isNull());

        // A picture, then none: no edges of the earlier picture are left.
        detector.setSourceImage(step(QSize(40, 30), Qt::Vertical, 20, 0, 255));
        detector.process();
        QVERIFY(!edgePixels(detector.getEdgesImage()).isEmpty());
        detector.setSourceImage(QPixmap());
        detector.process();
        QVERIFY(detector.getEdgesImage().isNull());
    }

    // Each run starts from the current picture and settings alone.
    void processAgainReplacesTheResult()
    {
        CannyEdgeDetector detector;
        const QPixmap first = step(QSize(40, 30), Qt::Vertical, 20, 0, 255);
        const QPixmap second = step(QSize(50, 36), Qt::Horizontal, 18, 255, 0);
        detector.setSourceImage(first);
        detector.process();
        const QImage firstEdges = detector.getEdgesImage();
        detector.setSourceImage(second);
        detector.process();
        QCOMPARE(detector.getEdgesImage(), detect(second));
        QCOMPARE(detector.getSourceImage().size(), second.size());
        detector.setSourceImage(first);
        detector.process();
        QCOMPARE(detector.getEdgesImage(), firstEdges);
    }
};

QTEST_MAIN(TestCannyEdgeDetector)
#include "tst_cannyedgedetector.moc"
