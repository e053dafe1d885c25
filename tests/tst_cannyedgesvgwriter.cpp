/*
 * Tests how a white picture with coloured edge pixels is traced into sketch SVG files that also
 * carry the source picture. Each test builds an edge picture from point lists made by `row` and
 * `column`, saves it through `CannyEdgeSVGWriter` or its static helpers, and pulls the path data
 * and the base64 PNG back out of the file with regular expressions. Expected path strings are
 * built with `lineTo`, so they follow the writer's exact text format. The files go into the
 * `scratch` directory, and each gets a new name from `newPath`. `initTestCase` must run first: it
 * checks that the directory exists and clears the program's temp area.
 */
#include "baseitem.h"
#include "cannyedgesvgwriter.h"
#include "pathitem.h"
#include "testfiles.h"
#include "utils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

using Points = QVector<QPoint>;
// Registering `Points` with the meta-type system lets it serve as a data column through
// `QTest::addColumn<Points>` and `QFETCH`.
Q_DECLARE_METATYPE(Points)

// Edge pictures traced into sketch SVG files: which pixels become which
// polylines, and the file that holds them and the source picture.
class TestCannyEdgeSVGWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    // This counter is incremented before use, so the first file is sketch-1.svg and no test reads
    // a file left by another.
    int fileCount = 0;

    QString newPath() { return scratch.filePath(QString("sketch-%1.svg").arg(++fileCount)); }

    // Both ends are inclusive, so `row(2, 11, 5)` gives the 10 points (2,5) to (11,5); `column`
    // works the same way.
    static Points row(int x0, int x1, int y)
    {
        Points p;
        for (int x = x0; x <= x1; ++x)
            p << QPoint(x, y);
        return p;
    }

    static Points column(int x, int y0, int y1)
    {
        Points p;
        for (int y = y0; y <= y1; ++y)
            p << QPoint(x, y);
        return p;
    }

    // "L" points along a row or a column, first to last.
    static QString lineTo(QPoint from, QPoint to)
    {
        // Each axis steps by -1, 0 or 1, so `from` and `to` must share a row, a column or a
        // diagonal for the loop to reach `to`. For example, `lineTo({2, 5}, {4, 5})` gives "L2 5
        // L3 5 L4 5 ", with both ends included and a trailing space as in the writer's output.
        QString text;
        const QPoint step(to.x() > from.x() ? 1 : to.x() < from.x() ? -1 : 0,
                          to.y() > from.y() ? 1 : to.y() < from.y() ? -1 : 0);
        for (QPoint p = from;; p += step) {
            text += QString("L%1 %2 ").arg(p.x()).arg(p.y());
            if (p == to)
                break;
        }
        return text;
    }

    // White with the given pixels in an edge colour, as the edge pass makes it.
    static QImage edgePicture(QSize size, const Points& points, QColor colour = QColor(120, 40, 20))
    {
        // `Format_RGB888` has no alpha channel, so each pixel is either pure white or the given
        // colour.
        QImage image(size, QImage::Format_RGB888);
        image.fill(Qt::white);
        for (const QPoint& p : points)
            image.setPixelColor(p, colour);
        return image;
    }

    // Each channel depends on x, y or both, so a shifted or altered embedded picture does not
    // compare equal. For example, (1, 2) is qRgb(40, 120, 75).
    static QImage sourcePicture(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256));
        return image;
    }

    static QString pathData(const QByteArray& svg)
    {
        // This takes the first match only. "(no path)" keeps a missing path element apart from
        // empty path data, which compares as "".
        const auto m = QRegularExpression(" d=\"([^\"]*)\"/>").match(QString::fromUtf8(svg));
        return m.hasMatch() ? m.captured(1) : QString("(no path)");
    }

    static QImage embeddedPicture(const QByteArray& svg)
    {
        const auto m = QRegularExpression("xlink:href=\"data:image/png;base64,([^\"]*)\"")
                           .match(QString::fromUtf8(svg));
        if (!m.hasMatch())
            return QImage();
        // A missing data URI or undecodable bytes give a null image, which `nullPictures` relies
        // on.
        return QImage::fromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG");
    }

    static bool samePixels(const QImage& a, const QImage& b)
    {
        // Both images are converted to RGB32 because a PNG read back may come in another format
        // than the picture that was written.
        return a.size() == b.size()
               && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Utils::clearTemp();
    }

    void traces_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Points>("pixels");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("expected");
        const QColor dark(120, 40, 20);

        QTest::newRow("all white") << QSize(30, 20) << Points() << dark << "";
        // A path starts with M at its first pixel and repeats that pixel as its first L, then has
        // one L per pixel. So 10 pixels give 11 L points and are kept, while the 9 pixels of the
        // next row give 10 and are dropped.
        QTest::newRow("10-pixel line: 11 line points, kept")
            << QSize(30, 12) << row(2, 11, 5) << dark
            << "M2 5 L2 5 " + lineTo({2, 5}, {11, 5});
        QTest::newRow("9-pixel line: 10 line points, dropped")
            << QSize(30, 12) << row(2, 10, 5) << dark << "";
        // Here the walk turns down the 10-pixel column at x 10, and pixels 11 to 20 of the row
        // appear nowhere. In the next row the branch is 3 pixels long, and the rest of the row
        // follows it in the same polyline, with no new M.
        QTest::newRow("T: the far end of the row is lost")
            << QSize(30, 20) << row(2, 20, 5) + column(10, 6, 15) << dark
            << "M2 5 L2 5 " + lineTo({2, 5}, {10, 5}) + lineTo({10, 6}, {10, 15});
        QTest::newRow("short branch: the row goes on after it")
            << QSize(30, 20) << row(2, 20, 5) + column(10, 6, 8) << dark
            << "M2 5 L2 5 " + lineTo({2, 5}, {10, 5}) + lineTo({10, 6}, {10, 8})
                   + lineTo({11, 5}, {20, 5});
        // The two outermost rows and columns on each side never start a polyline, even when they
        // hold long lines.
        QTest::newRow("outer rows and columns alone start nothing")
            << QSize(30, 30)
            << row(2, 27, 0) + row(2, 27, 1) + row(2, 27, 28) + row(2, 27, 29) + column(0, 2, 27)
                   + column(1, 2, 27) + column(28, 2, 27) + column(29, 2, 27)
            << dark << "";
        // The polyline starts at x 2, visits the outer pixel at x 1, and then runs along the row
        // again from x 2.
        QTest::newRow("outer column reached from inside")
            << QSize(30, 12) << row(1, 12, 5) << dark
            << "M2 5 L2 5 L1 5 " + lineTo({2, 5}, {12, 5});
        QTest::newRow("outer rows reached from inside")
            << QSize(12, 30) << column(5, 0, 12) << dark
            << "M5 2 L5 2 L5 1 L5 0 " + lineTo({5, 2}, {5, 12});
        // With two outer rows on each side, a picture 4 high has no row left to start from; one 5
        // high has row 2 only.
        QTest::newRow("4 pixels high: nothing") << QSize(40, 4) << row(0, 39, 2) << dark << "";
        QTest::newRow("5 pixels high: traced")
            << QSize(40, 5) << row(2, 20, 2) << dark << "M2 2 L2 2 " + lineTo({2, 2}, {20, 2});
        // Only exact white counts as background; (255, 255, 254) is already an edge.
        QTest::newRow("pure white edge pixels are background")
            << QSize(30, 12) << row(2, 20, 5) << QColor(255, 255, 255) << "";
        QTest::newRow("nearly white edge pixels are edges")
            << QSize(30, 12) << row(2, 11, 5) << QColor(255, 255, 254)
            << "M2 5 L2 5 " + lineTo({2, 5}, {11, 5});
        // The row-3 polyline comes before the row-12 one, and each starts with its own M.
        QTest::newRow("two polylines follow one another")
            << QSize(30, 20) << row(2, 13, 3) + row(4, 16, 12) << dark
            << "M2 3 L2 3 " + lineTo({2, 3}, {13, 3}) + "M4 12 L4 12 " + lineTo({4, 12}, {16, 12});
    }

    void traces()
    {
        QFETCH(QSize, size);
        QFETCH(Points, pixels);
        QFETCH(QColor, colour);
        QFETCH(QString, expected);
        const QString file = newPath();
        const QImage edges = edgePicture(size, pixels, colour);
        CannyEdgeSVGWriter writer;
        QVERIFY(writer.save(sourcePicture(size), edges, file));
        // Every case writes its own file, so the path read back belongs to this case alone.
        QCOMPARE(pathData(TestFiles::readAll(file)), expected);
        // The caller's edge picture is not consumed.
        QCOMPARE(edges, edgePicture(size, pixels, colour));
    }

    void fileIsExactlyTheSketchFormat()
    {
        const QImage source = sourcePicture(QSize(30, 12));
        const QString file = newPath();
        CannyEdgeSVGWriter writer;
        QVERIFY(writer.save(source, edgePicture(QSize(30, 12), row(2, 11, 5)), file));
        const QByteArray svg = TestFiles::readAll(file);

        // The sizes in the svg element come from the source picture. The path and the image
        // element are separated by a newline, and the image data follows directly after the base64
        // prefix.
        const QByteArray head =
            "<svg version=\"1.1\" baseProfile=\"tiny\" id=\"Layer_1\" x=\"0px\" y=\"0px\" "
            "width=\"30px\" height=\"12px\" viewBox=\"0 0 30 12\" "
            "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"> "
            "<path fill=\"none\" stroke=\"#000000\" stroke-opacity=\"1\" stroke-width=\"1\" "
            "d=\"M2 5 L2 5 L2 5 L3 5 L4 5 L5 5 L6 5 L7 5 L8 5 L9 5 L10 5 L11 5 \"/>\n"
            "<image width=\"30\" height=\"12\" xlink:href=\"data:image/png;base64,";
        const QByteArray tail = "\"/></svg>\n";
        QVERIFY2(svg.startsWith(head), svg.left(head.size()).constData());
        QVERIFY(svg.endsWith(tail));
        // The base64 text is whatever lies between the fixed head and tail. It must use only
        // base64 characters and decode to the source pixels.
        const QByteArray base64 = svg.mid(head.size(), svg.size() - head.size() - tail.size());
        QVERIFY(!base64.isEmpty());
        QVERIFY(QRegularExpression("^[A-Za-z0-9+/]+={0,2}$").match(QString(base64)).hasMatch());
        QVERIFY(samePixels(QImage::fromData(QByteArray::fromBase64(base64), "PNG"), source));
    }

    // However the source picture reaches the writer, given or read from its
    // file, at once or embedded ahead on another thread, the file is the
    // same: the picture is its PNG at the default settings.
    void sameFileHoweverThePictureComes_data()
    {
        // `way` selects one of the four routes in the switch below. Routes 2 and 3 take their file
        // name from `writeSketch` instead of from `newPath`.
        QTest::addColumn<int>("way");
        QTest::newRow("source picture given") << 0;
        QTest::newRow("source picture embedded ahead") << 1;
        QTest::newRow("picture file read while the edges are traced") << 2;
        QTest::newRow("picture file embedded ahead on the pool") << 3;
    }

    void sameFileHoweverThePictureComes()
    {
        QFETCH(int, way);
        const QSize size(160, 90);
        const QString sourceFile = scratch.filePath("embedded.png");
        // The picture is saved and read back, so the image given to the writer and the one it
        // reads from the file hold the same pixels. `expected` then embeds `source` encoded as PNG
        // with `QImage::save` defaults.
        QVERIFY(sourcePicture(size).save(sourceFile));
        const QImage source = QImageReader(sourceFile).read();
        const QImage edges = edgePicture(size, row(2, 40, 5) + column(50, 10, 80));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(source.save(&buffer, "PNG"));
        const QByteArray expected =
            "<svg version=\"1.1\" baseProfile=\"tiny\" id=\"Layer_1\" x=\"0px\" y=\"0px\" "
            "width=\"160px\" height=\"90px\" viewBox=\"0 0 160 90\" "
            "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"> "
            "<path fill=\"none\" stroke=\"#000000\" stroke-opacity=\"1\" stroke-width=\"1\" d=\""
            + ("M2 5 L2 5 " + lineTo({2, 5}, {40, 5}) + "M50 10 L50 10 " + lineTo({50, 10}, {50, 80}))
                  .toLatin1()
            + "\"/>\n<image width=\"160\" height=\"90\" xlink:href=\"data:image/png;base64,"
            + png.toBase64() + "\"/></svg>\n";

        QString file = newPath();
        switch (way) {
        case 0:
            QVERIFY(CannyEdgeSVGWriter().save(source, edges, file));
            break;
        case 1:
            QVERIFY(CannyEdgeSVGWriter().save(CannyEdgeSVGWriter::embed(source), edges, file));
            break;
        case 2:
            file = CannyEdgeSVGWriter::writeSketch(sourceFile, edges);
            break;
        default:
            // `embedFile` runs on the global thread pool, and `result()` blocks until it finishes;
            // its result goes straight to `writeSketch`.
            file = CannyEdgeSVGWriter::writeSketch(
                QtConcurrent::run(&CannyEdgeSVGWriter::embedFile, sourceFile).result(), edges);
            break;
        }
        QCOMPARE(TestFiles::readAll(file), expected);
    }

    // What the program makes of its own file: strokes from the path, and the
    // source picture on screen.
    void fileReadsBackAsStrokesAndPicture()
    {
        const QSize size(40, 24);
        const QImage source = sourcePicture(size);
        const QString file = newPath();
        CannyEdgeSVGWriter writer;
        QVERIFY(writer.save(source, edgePicture(size, row(2, 13, 3) + row(4, 16, 12)), file));

        BaseItem item;
        item.loadImage(file);
        QString strokes;
        // Any other path kind is written as "?", so it fails the comparison.
        for (const PathItem* p : qAsConst(item.paths))
            strokes += QString("%1%2 %3 ")
                           .arg(p->kind == PATH_MOVE_TO ? "M" : p->kind == PATH_LINE_TO ? "L" : "?")
                           .arg(p->values[0])
                           .arg(p->values[1]);
        QCOMPARE(strokes, "M2 3 L2 3 " + lineTo({2, 3}, {13, 3}) + "M4 12 L4 12 "
                              + lineTo({4, 12}, {16, 12}));
        // The item's size is taken from the file and must match the source picture.
        QCOMPARE(QSize(item.width, item.height), size);

        // The picture is drawn after the path and covers it: what shows is the
        // source, strokes included.
        QSvgRenderer renderer(file);
        QVERIFY(renderer.isValid());
        // Starting from white and comparing with the source shows that the embedded picture covers
        // the drawn strokes entirely.
        QImage shown(size, QImage::Format_RGB32);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        renderer.render(&painter);
        painter.end();
        QVERIFY(samePixels(shown, source));
    }

    void nullPictures_data()
    {
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("withEdges");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("path");
        // `size` is the expected image width attribute. Without edges the path data is empty but
        // the picture is still embedded; without a source the width is 0 and the PNG decodes to a
        // null image.
        QTest::newRow("no edge picture: empty path, picture kept") << true << false << "30" << "";
        QTest::newRow("no source picture: size 0, paths kept")
            << false << true << "0" << "M2 5 L2 5 " + lineTo({2, 5}, {11, 5});
    }

    void nullPictures()
    {
        QFETCH(bool, withSource);
        QFETCH(bool, withEdges);
        QFETCH(QString, size);
        QFETCH(QString, path);
        const QString file = newPath();
        CannyEdgeSVGWriter writer;
        QVERIFY(writer.save(withSource ? sourcePicture(QSize(30, 12)) : QImage(),
                            withEdges ? edgePicture(QSize(30, 12), row(2, 11, 5)) : QImage(), file));
        const QByteArray svg = TestFiles::readAll(file);
        QVERIFY(svg.contains(QString("<image width=\"%1\" ").arg(size).toLatin1()));
        QCOMPARE(pathData(svg), path);
        QCOMPARE(embeddedPicture(svg).isNull(), !withSource);
    }

    void eachSaveStartsWithEmptyPaths()
    {
        CannyEdgeSVGWriter writer;
        const QString first = newPath();
        const QString second = newPath();
        QVERIFY(writer.save(sourcePicture(QSize(30, 12)), edgePicture(QSize(30, 12), row(2, 11, 5)),
                            first));
        QVERIFY(writer.save(sourcePicture(QSize(30, 12)), edgePicture(QSize(30, 12), row(3, 14, 8)),
                            second));
        // Only the second row appears, so nothing from the first save carries into the second
        // file.
        QCOMPARE(pathData(TestFiles::readAll(second)), "M3 8 L3 8 " + lineTo({3, 8}, {14, 8}));
    }

    void overwritesALongerFile()
    {
        const QString file = newPath();
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // These 200000 bytes are longer than any sketch written here. If the file were not
            // truncated, 'x' runs would remain after "</svg>".
            old.write(QByteArray(200000, 'x'));
        }
        CannyEdgeSVGWriter writer;
        QVERIFY(writer.save(sourcePicture(QSize(30, 12)), edgePicture(QSize(30, 12), row(2, 11, 5)),
                            file));
        const QByteArray svg = TestFiles::readAll(file);
        QVERIFY(svg.size() < 4000);
        QVERIFY(svg.startsWith("<svg "));
        QVERIFY(svg.endsWith("</svg>\n"));
        // This builds "xxxx", which valid SVG output here never contains.
        QVERIFY(!svg.contains('x' + QByteArray("xxx")));
    }

    void reportsAFileThatCannotBeWritten()
    {
        CannyEdgeSVGWriter writer;
        // A missing folder makes `save` return false and leaves no file behind.
        QVERIFY(!writer.save(sourcePicture(QSize(30, 12)), edgePicture(QSize(30, 12), row(2, 11, 5)),
                             scratch.filePath("no-such-folder/sketch.svg")));
        QVERIFY(!QFile::exists(scratch.filePath("no-such-folder/sketch.svg")));
    }

    // A closed contour of thousands of pixels is one chain; the walk must not
    // need a call frame per pixel.
    void largeCircleOnASmallStack()
    {
        const int radius = 1000;
        // The circle's centre sits 5 pixels in from the radius on each side, which keeps the ring
        // clear of the two outer rows and columns that start nothing.
        const QSize size(2 * radius + 11, 2 * radius + 11);
        QImage edges(size, QImage::Format_RGB888);
        edges.fill(Qt::white);
        {
            QPainter painter(&edges);
            // A pen width of 0 draws a cosmetic one-pixel ring.
            painter.setPen(QPen(Qt::black, 0));
            painter.drawEllipse(QPoint(radius + 5, radius + 5), radius, radius);
        }
        // This counts the non-white ring pixels. A circle of radius 1000 has a circumference near
        // 6283, so more than 5000 pixels is expected.
        int ring = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ring += edges.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(ring > 5000, qPrintable(QString::number(ring)));

        const QString file = newPath();
        bool written = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            CannyEdgeSVGWriter writer;
            written = writer.save(QImage(), edges, file);
        }));
        // A 64 KiB stack cannot hold one call frame per pixel for thousands of pixels, so a
        // recursive walk would crash the thread.
        thread->setStackSize(64 * 1024);
        thread->start();
        // The wait is bounded at 60 s so that a hung walk fails the test instead of blocking it.
        QVERIFY(thread->wait(60000));
        QVERIFY(written);

        const QString d = pathData(TestFiles::readAll(file));
        // A single M means the whole ring was traced as one chain.
        QCOMPARE(d.count('M'), 1);
        // Splitting on M and L leaves "x y " pairs. Each pair must name a ring pixel, and together
        // they must cover more than 95% of the ring.
        const QStringList points = d.split(QRegularExpression("[ML]"), Qt::SkipEmptyParts);
        // Nearly every pixel of the ring, each at a ring pixel.
        QVERIFY2(points.size() > ring * 95 / 100,
                 qPrintable(QString("%1 of %2").arg(points.size()).arg(ring)));
        for (const QString& point : points) {
            const QStringList xy = point.split(' ', Qt::SkipEmptyParts);
            QCOMPARE(xy.size(), 2);
            QVERIFY(edges.pixel(xy[0].toInt(), xy[1].toInt()) != qRgb(255, 255, 255));
        }
    }

    void sketchFilesTakeNamesOfTheirOwn()
    {
        const QString source = scratch.filePath("source.png");
        QVERIFY(sourcePicture(QSize(30, 12)).save(source));
        const QImage edges = edgePicture(QSize(30, 12), row(2, 11, 5));
        // Two calls with the same input must give two distinct file names under `TEMP_WORK_PATH`.
        const QString first = CannyEdgeSVGWriter::writeSketch(source, edges);
        const QString second = CannyEdgeSVGWriter::writeSketch(source, edges);
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        QVERIFY(first != second);
        for (const QString& file : {first, second}) {
            QVERIFY(file.startsWith(TEMP_WORK_PATH + "element-"));
            QVERIFY(file.endsWith(".svg"));
            const QByteArray svg = TestFiles::readAll(file);
            QCOMPARE(pathData(svg), "M2 5 L2 5 " + lineTo({2, 5}, {11, 5}));
            QVERIFY(samePixels(embeddedPicture(svg), sourcePicture(QSize(30, 12))));
        }
    }

    void sketchThatCannotBeWrittenGivesNoName()
    {
        const QString source = scratch.filePath("source2.png");
        QVERIFY(sourcePicture(QSize(30, 12)).save(source));
        // With the temp work folder removed the sketch cannot be written, and `writeSketch` must
        // then return an empty name.
        QVERIFY(Utils::removeDir(TEMP_WORK_PATH));
        const QString file =
            CannyEdgeSVGWriter::writeSketch(source, edgePicture(QSize(30, 12), row(2, 11, 5)));
        // `clearTemp` runs before `QCOMPARE`, which returns early on failure, so it runs whatever
        // the result.
        Utils::clearTemp();
        QCOMPARE(file, QString());
    }
};

// The moc include is needed because the `Q_OBJECT` class is declared in this .cpp file.
QTEST_MAIN(TestCannyEdgeSVGWriter)
#include "tst_cannyedgesvgwriter.moc"
