/*
 * Checks an edge pass that reads a picture file and returns an RGB888 image of the same size, in
 * which edge pixels keep the source colour and every other pixel is white. Each slot draws its
 * picture with QPainter, saves it as a PNG in the scratch folder and passes that path to
 * EdgePass::run. It then checks the format, the size, the colours and where the non-white pixels
 * lie. It also checks that result() matches the returned image, that the returned image outlives
 * the pass, and that a file which cannot be read clears any earlier edges.
 */
#include "edgepass.h"
#include "testfiles.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// The OpenCV edge pass on real picture files: edge pixels keep their own
// colours on white.
class TestEdgePass : public QObject
{
    Q_OBJECT

private:
    // Holds every file the slots write; initTestCase fails the run if it could not be created.
    QTemporaryDir scratch;

    // Covers x 40..99 and y 30..79, since QRect's right() is left + width - 1 and bottom() is top
    // + height - 1.
    static const QRect square() { return QRect(40, 30, 60, 50); }

    // A blue square on white, as PNG so that the colours stay exact.
    QString blueSquare(const QString& name)
    {
        QImage image(140, 110, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(square(), QColor(0, 0, 255));
        const QString path = scratch.filePath(name);
        // Returns an empty path when saving fails, so callers test isEmpty before running the
        // pass.
        return image.save(path) ? path : QString();
    }

    // The left grey fills x 0..59 and the right grey fills x 60..119, so the step lies between
    // columns 59 and 60.
    QString twoGreys(const QString& name, int left, int right)
    {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(QColor(left, left, left));
        QPainter(&image).fillRect(60, 0, 60, 90, QColor(right, right, right));
        const QString path = scratch.filePath(name);
        return image.save(path) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }

    void parameters()
    {
        EdgePass pass;
        QCOMPARE(pass.lowThreshold, 30);
        QCOMPARE(pass.ratio, 3);
        QCOMPARE(pass.kernelSize, 3);
    }

    void blueSquareGivesBlueEdgePixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "square.png";
        // Checks that a path outside ASCII still reaches the file open and is not mangled on the
        // way.
        QTest::newRow("name outside ASCII") << "quadrat-\u00fc\u00df-\u56fe.png";
    }

    void blueSquareGivesBlueEdgePixels()
    {
        QFETCH(QString, name);
        const QString path = blueSquare(name);
        QVERIFY(!path.isEmpty());
        EdgePass pass;
        const QImage edges = pass.run(path);
        QCOMPARE(edges.format(), QImage::Format_RGB888);
        QCOMPARE(edges.size(), QSize(140, 110));
        int blue = 0;
        for (int y = 0; y < edges.height(); ++y) {
            for (int x = 0; x < edges.width(); ++x) {
                const QRgb c = edges.pixel(x, y);
                if (c == qRgb(255, 255, 255))
                    continue;
                QCOMPARE(QColor(c), QColor(0, 0, 255));
                ++blue;
                // On the square's border, never inside it or out in the white.
                QVERIFY(square().adjusted(-2, -2, 2, 2).contains(x, y));
                // Shrunk by 3, the inside is x 43..96 and y 33..76, which must hold no edge
                // pixels.
                QVERIFY(!square().adjusted(3, 3, -3, -3).contains(x, y));
            }
        }
        // Canny marks one side of each step: the square's own pixels along its
        // right and bottom sides, the white ones along the other two.
        QVERIFY2(blue >= 100, qPrintable(QString::number(blue)));
        // Rows 35..74 keep clear of the corners; square().right() is 99, the square's own last
        // column.
        for (int y = 35; y < 75; ++y)
            QCOMPARE(QColor(edges.pixel(square().right(), y)), QColor(0, 0, 255));
        // Columns 45..94 keep clear of the corners; square().bottom() is 79.
        for (int x = 45; x < 95; ++x)
            QCOMPARE(QColor(edges.pixel(x, square().bottom())), QColor(0, 0, 255));
        // run also keeps its output, and result() hands back the same image.
        QCOMPARE(pass.result(), edges);
    }

    void contrast_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("edge");
        QTest::newRow("one grey: no edge") << 128 << 128 << false;
        // A difference of four grey levels, which the test expects to stay below the pass's
        // thresholds.
        QTest::newRow("a faint step: below the thresholds") << 128 << 132 << false;
        QTest::newRow("a strong step: an edge") << 60 << 200 << true;
    }

    void contrast()
    {
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(bool, edge);
        const QString path = twoGreys(QString("greys-%1-%2.png").arg(left).arg(right), left, right);
        const QImage edges = EdgePass().run(path);
        QCOMPARE(edges.size(), QSize(120, 90));
        if (!edge) {
            QCOMPARE(TestFiles::countNotWhite(edges), 0);
            return;
        }
        // One line of edge pixels down the step, in the picture's own greys.
        QVERIFY(TestFiles::countNotWhite(edges) >= 90);
        for (int y = 0; y < 90; ++y) {
            bool found = false;
            // Searches a six-column window, x 57..62, around the step at 59/60, since the marked
            // side may vary.
            for (int x = 57; x <= 62; ++x)
                found |= edges.pixel(x, y) != qRgb(255, 255, 255);
            QVERIFY2(found, qPrintable(QString::number(y)));
        }
    }

    // The edge picture owns its pixels: it outlives the pass and its images,
    // which are large enough to go back to the system when freed.
    void edgePictureOutlivesThePass()
    {
        const QString path = scratch.filePath("large.png");
        QImage large(1200, 900, QImage::Format_RGB32);
        large.fill(Qt::white);
        QPainter(&large).fillRect(QRect(300, 200, 500, 400), QColor(0, 0, 255));
        QVERIFY(large.save(path));

        QImage edges;
        {
            EdgePass pass;
            edges = pass.run(path);
        }
        {
            // Runs a second pass after the first is destroyed, so it may reuse the memory the
            // first freed; the edges from the first pass must be unchanged.
            EdgePass other;
            QVERIFY(!other.run(twoGreys("greys-other.png", 10, 240)).isNull());
        }
        QCOMPARE(edges.size(), QSize(1200, 900));
        // The blue rectangle's right() is 300 + 500 - 1 = 799, its own last column, which is
        // marked as an edge; (600, 400) lies deep inside and stays white.
        QCOMPARE(QColor(edges.pixel(799, 400)), QColor(0, 0, 255));
        QCOMPARE(QColor(edges.pixel(600, 400)), QColor(Qt::white));
    }

    void unreadableFileForgetsEarlierEdges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // A null QByteArray means no file is written at all, whereas QByteArray("") below is
        // non-null, so an empty file is written; the check on isNull tells these apart.
        QTest::newRow("missing file") << "missing.png" << QByteArray();
        QTest::newRow("empty file") << "empty.png" << QByteArray("");
        QTest::newRow("not a picture") << "text.jpg" << QByteArray("just some words, no picture");
    }

    void unreadableFileForgetsEarlierEdges()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = bytes.isNull() ? scratch.filePath(name)
                                           : TestFiles::writeBytes(scratch.filePath(name), bytes);
        EdgePass pass;
        // A successful run comes first, so the null checks that follow show that the failed read
        // cleared the earlier result.
        QVERIFY(!pass.run(blueSquare("before.png")).isNull());
        QVERIFY(!pass.read(path));
        QVERIFY(pass.result().isNull());
        QVERIFY(pass.CannyThreshold().isNull());
        QVERIFY(pass.run(path).isNull());
    }
};

QTEST_MAIN(TestEdgePass)
#include "tst_edgepass.moc"
