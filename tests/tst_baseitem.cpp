/*
 * Tests BaseItem by setting its public fields, such as size, rotation, resize and their live
 * deltas, then calling update and checking the corners, scale and rendered picture against values
 * worked out by hand. A scratch temporary directory holds the media files: the SVG written in
 * initTestCase, whose path is kept in quarters, and the files that single tests write. Hit tests
 * rely on isInside recording handleGrabbed and grabPoint, and the drag test grabs a handle that
 * way before calling setDragDeltas. Picture reading goes through static helpers fed crafted files.
 * Dialog tests round-trip values through ItemProperties and its saveProperties signal, and stroke
 * tests draw PathItem pieces on a 60 x 60 white canvas.
 */
#include "baseitem.h"
#include "decoderpictures.h"
#include "pathitem.h"
#include "pictures.h"
#include "testfiles.h"
#include "utils.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <cmath>

// Item geometry, hit tests, the holder box, the rendered picture, the common
// XML elements, the property dialog link and the drawing of single strokes.
class TestBaseItem : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed, so fixture files never outlive
    // the run.
    QTemporaryDir scratch;
    // Empty until initTestCase fills it in; every rendering row loads this file.
    QString quarters; // 40 x 30: red left half, blue right half, green 6 x 6 top-left

    // Compares all four channels, alpha included, within a tolerance that absorbs blending and
    // antialiasing rounding. For example, an expected (205, 205, 255) accepts an actual (203, 206,
    // 255) but not (200, 205, 255).
    static bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
    {
        return std::abs(actual.red() - expected.red()) <= tolerance
               && std::abs(actual.green() - expected.green()) <= tolerance
               && std::abs(actual.blue() - expected.blue()) <= tolerance
               && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    }

    // Serves as the QVERIFY2 failure message, so a failed pixel check prints the colour that was
    // actually found.
    static QString colorText(const QColor& c)
    {
        return QString("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    }

    // Counts pixels that differ from opaque white; on an RGB32 image alpha is always 0xff, so
    // comparing against qRgb(255, 255, 255) is exact. A result of 0 proves nothing was drawn.
    static int nonWhitePixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    }

    // Sets the current and natural sizes to the same values, so the item sits at scale 1 and its
    // corners come only from size, position and rotation.
    static void placeItem(BaseItem& item, QSize size, QPoint pos, int rotation)
    {
        item.width = size.width();
        item.height = size.height();
        item.naturalWidth = size.width();
        item.naturalHeight = size.height();
        item.itempos = pos;
        item.rotation = rotation;
        // Passing false refreshes the geometry without building a picture, which the corners test
        // confirms.
        item.update(false);
    }

private slots:
    // Runs once before every other slot; a failed QVERIFY here stops the whole run, since later
    // tests need the fixture.
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        Utils::clearTemp();
        quarters = scratch.filePath("quarters.svg");
        QFile file(quarters);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Red and blue halves of 20 x 30 each, with the green 6 x 6 square drawn last so it lies
        // on top of the red. The QFile closes at the end of this scope, which flushes the bytes
        // before any test reads them.
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                   "<rect width='20' height='30' fill='#ff0000'/>"
                   "<rect x='20' width='20' height='30' fill='#0000ff'/>"
                   "<rect width='6' height='6' fill='#00ff00'/></svg>");
    }

    // Checks the defaults a fresh item starts with: four zero corners, no media or paths, and a
    // hidden properties dialog.
    void newItemState()
    {
        BaseItem item;
        QCOMPARE(item.scale, 1.0f);
        QCOMPARE(item.corners, QVector<QPoint>(4));
        QCOMPARE(item.handleColor, QColor(0, 0, 255, 130));
        QCOMPARE(item.boxColor, QColor(150, 150, 150, 25));
        QCOMPARE(item.selectedBoxColor, QColor(0, 0, 255, 50));
        QCOMPARE(item.drawingmode, int(STYLE_DRAW_BY_HAND));
        QCOMPARE(item.dragdirection, int(DIRECTION_BOTTOM_RIGHT));
        QVERIFY(item.picture.isNull() && item.videoFrame.isNull() && item.paths.isEmpty());
        QVERIFY(item.properties().isHidden());
        // A second item built with the first as its constructor argument still starts with the
        // same default drag direction.
        BaseItem other(&item);
        QCOMPARE(other.dragdirection, int(DIRECTION_BOTTOM_RIGHT));
    }

    // Corners are relative to the item's centre, with y pointing down, and come in the order
    // bottom-right, top-right, top-left, bottom-left. At 45 degrees the 200 x 100 box has a
    // half-diagonal of 111.8 and its bottom-right corner lies at 26.57 + 45 = 71.57 degrees,
    // giving (35.4, 106.1), which is truncated to (35, 106).
    void corners_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("rotationDelta");
        QTest::addColumn<int>("resize");
        QTest::addColumn<int>("resizeDelta");
        QTest::addColumn<QVector<QPoint>>("expected");

        QTest::newRow("upright: bottom-right, top-right, top-left, bottom-left")
            << QSize(200, 100) << 0 << 0 << 0 << 0
            << QVector<QPoint>{{100, 50}, {100, -50}, {-100, -50}, {-100, 50}};
        // Turning clockwise on screen moves the bottom-right corner down and to the left, toward
        // the positive y axis.
        QTest::newRow("45 degrees turn clockwise")
            << QSize(200, 100) << 45 << 0 << 0 << 0
            << QVector<QPoint>{{35, 106}, {106, 35}, {-35, -106}, {-106, -35}};
        // Floating error leaves 100 as 99.99..., and truncation turns that into 99, so the
        // expected values are not symmetric.
        QTest::newRow("90 degrees, every coordinate truncated toward zero")
            << QSize(200, 100) << 90 << 0 << 0 << 0
            << QVector<QPoint>{{-50, 99}, {49, 100}, {50, -99}, {-49, -100}};
        QTest::newRow("minus 90 degrees")
            << QSize(200, 100) << -90 << 0 << 0 << 0
            << QVector<QPoint>{{49, -100}, {-50, -99}, {-49, 100}, {50, 99}};
        // The rotation is 30 + 15 = 45 and the half-diagonal is 111.8 + 10 + 5 = 126.8. At 71.57
        // degrees this gives (40.1, 120.3), so (40, 120).
        QTest::newRow("live deltas add to the committed values")
            << QSize(200, 100) << 30 << 15 << 10 << 5
            << QVector<QPoint>{{40, 120}, {120, 40}, {-40, -120}, {-120, -40}};
        // 50000 squared is 2.5e9, which is above the largest 32-bit int, so this row fails if the
        // diagonal is squared in int.
        QTest::newRow("large picture: the diagonal does not overflow")
            << QSize(50000, 50000) << 0 << 0 << 0 << 0
            << QVector<QPoint>{{25000, 25000}, {25000, -25000}, {-25000, -25000}, {-25000, 25000}};
        // With no size, every corner falls on the centre, whatever the rotation.
        QTest::newRow("zero size: all corners at the centre")
            << QSize(0, 0) << 30 << 0 << 0 << 0 << QVector<QPoint>(4);
    }

    // Only width and height are set, not the natural size, so the corners depend on these fields
    // alone.
    void corners()
    {
        QFETCH(QSize, size);
        QFETCH(int, rotation);
        QFETCH(int, rotationDelta);
        QFETCH(int, resize);
        QFETCH(int, resizeDelta);
        QFETCH(QVector<QPoint>, expected);

        BaseItem item;
        item.width = size.width();
        item.height = size.height();
        item.rotation = rotation;
        item.rotationDelta = rotationDelta;
        item.resize = resize;
        item.resizeDelta = resizeDelta;
        item.update(false);
        QCOMPARE(item.corners, expected);
        QVERIFY(item.picture.isNull()); // false: no rendering
    }

    // Each corner carries a 14 pixel handle square running from 6 pixels before the corner to 7
    // pixels after it, on both axes. grabPoint is the square's top-left, corner minus (6, 6). For
    // the bottom-right corner (300, 200), the square covers 294 to 307, so a point at 307 is on
    // the handle and one at 308 is off it. A point is a hit if it lies on a handle or inside the
    // turned box.
    void hitTest_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPoint>("itempos");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<bool>("grabbed");
        QTest::addColumn<QPoint>("grabPoint");

        // 200 x 100 at (100, 100): centre (200, 150), bottom-right corner (300, 200).
        const QSize box(200, 100);
        const QPoint pos(100, 100);
        // A corner at (300, 200) plus 7 on each axis is the last pixel of the handle; grabPoint is
        // (300 - 6, 200 - 6).
        QTest::newRow("7 right of and below a corner: on the handle")
            << box << 0 << pos << QPoint(307, 207) << true << true << QPoint(294, 194);
        QTest::newRow("8 right of and below: off the handle and outside")
            << box << 0 << pos << QPoint(308, 208) << false << false << QPoint();
        QTest::newRow("8 right, level with the corner: outside")
            << box << 0 << pos << QPoint(308, 200) << false << false << QPoint();
        QTest::newRow("6 left of and above: on the handle")
            << box << 0 << pos << QPoint(294, 194) << true << true << QPoint(294, 194);
        // (293, 193) lies one pixel short of the handle square, yet inside the box itself, so it
        // is a hit without a grab.
        QTest::newRow("7 left of and above: inside the box, off the handle")
            << box << 0 << pos << QPoint(293, 193) << true << false << QPoint();
        QTest::newRow("top-left handle from outside the box")
            << box << 0 << pos << QPoint(95, 95) << true << true << QPoint(94, 94);
        QTest::newRow("top-right handle")
            << box << 0 << pos << QPoint(305, 96) << true << true << QPoint(294, 94);
        QTest::newRow("body") << box << 0 << pos << QPoint(200, 150) << true << false << QPoint();
        QTest::newRow("above the box") << box << 0 << pos << QPoint(200, 90) << false << false
                                       << QPoint();

        // Turned 45 degrees, the corners lie at (235, 256), (306, 185), (165, 44), (94, 115).
        QTest::newRow("turned: handle on the moved corner")
            << box << 45 << pos << QPoint(242, 263) << true << true << QPoint(229, 250);
        // (120, 195) lies within the upright box from (100, 100) to (300, 200), but outside the
        // turned one, so the test shows the hit test follows the rotation.
        QTest::newRow("turned: inside the upright box but outside the turned one")
            << box << 45 << pos << QPoint(120, 195) << false << false << QPoint();
        QTest::newRow("turned: near the old corner, now outside")
            << box << 45 << pos << QPoint(298, 198) << false << false << QPoint();
        QTest::newRow("turned: body") << box << 45 << pos << QPoint(200, 150) << true << false
                                      << QPoint();

        // Centre (2, 2) lies on all four handles; the bottom-right corner (4, 4) comes first,
        // giving grabPoint 4 - 6 = -2 on both axes.
        QTest::newRow("overlapping handles: the first corner in order wins")
            << QSize(4, 4) << 0 << QPoint(0, 0) << QPoint(2, 2) << true << true << QPoint(-2, -2);
        // The corners sit at (50, 50), so the handles cover 44 to 57; (56, 44) is inside and (58,
        // 50) is beyond.
        QTest::newRow("zero size: hit on the handles at its centre")
            << QSize(0, 0) << 0 << QPoint(50, 50) << QPoint(56, 44) << true << true
            << QPoint(44, 44);
        QTest::newRow("zero size: nothing beyond the handles")
            << QSize(0, 0) << 0 << QPoint(50, 50) << QPoint(58, 50) << false << false << QPoint();
        // Centre x = -301 + 100.5 = -200.5, taken as -201: the top-left corner
        // lies at (-301, 1) and its handle reaches x = -307.
        QTest::newRow("left of the widget: halves round away from zero")
            << QSize(201, 100) << 0 << QPoint(-301, 0) << QPoint(-307, 0) << true << true
            << QPoint(-307, -5);
    }

    // isInside both answers the hit and records the grab. grabPoint is compared only when a handle
    // was grabbed, because otherwise it is not reset to a known value. hit must give the same
    // answer as isInside in every row.
    void hitTest()
    {
        QFETCH(QSize, size);
        QFETCH(int, rotation);
        QFETCH(QPoint, itempos);
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        QFETCH(bool, grabbed);
        QFETCH(QPoint, grabPoint);

        BaseItem item;
        placeItem(item, size, itempos, rotation);
        QCOMPARE(item.isInside(point), hit);
        QCOMPARE(item.handleGrabbed, grabbed);
        if (grabbed)
            QCOMPARE(item.grabPoint, grabPoint);
        QCOMPARE(item.hit(point), hit);
    }

    // The grab is not sticky: a later isInside on the body, away from every handle, clears
    // handleGrabbed.
    void secondHitOffTheHandlesClearsTheGrab()
    {
        BaseItem item;
        placeItem(item, QSize(200, 100), QPoint(100, 100), 0);
        QVERIFY(item.isInside(QPoint(306, 206)));
        QVERIFY(item.handleGrabbed);
        QVERIFY(item.isInside(QPoint(150, 150)));
        QVERIFY(!item.handleGrabbed);
    }

    // The selected box at (20, 20) to (220, 120) is filled with selectedBoxColor and gets handles.
    // Over white, alpha 50 of blue gives 255 - 50 = 205 for red and green, and the handle's alpha
    // 130 gives 125. (240, 140) lies beyond the handle's reach of 220 + 7.
    void holderBox()
    {
        BaseItem item;
        placeItem(item, QSize(200, 100), QPoint(20, 20), 0);
        QImage canvas(300, 200, QImage::Format_RGB32);

        item.selected = true;
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            // The fill still shows with no brush set, so the colours checked come from the
            // method's own brush.
            painter.setBrush(Qt::NoBrush);
            item.renderHolderBox(painter);
            // After drawing, the painter is left with a boxColor pen even while the item is
            // selected.
            QCOMPARE(painter.pen().color(), item.boxColor);
        }
        // Box (20, 20)-(220, 120); its bottom-right handle is centred on (220, 120).
        QVERIFY2(near(canvas.pixelColor(120, 70), QColor(205, 205, 255)),
                 qPrintable(colorText(canvas.pixelColor(120, 70))));
        // (222, 122) lies outside the box but on the bottom-right handle, so only the handle
        // colour is blended there.
        QVERIFY2(near(canvas.pixelColor(222, 122), QColor(125, 125, 255)),
                 qPrintable(colorText(canvas.pixelColor(222, 122))));
        QVERIFY2(near(canvas.pixelColor(18, 18), QColor(125, 125, 255)),
                 qPrintable(colorText(canvas.pixelColor(18, 18))));
        QCOMPARE(canvas.pixelColor(240, 140), QColor(Qt::white));

        // Unselected, the box uses boxColor and draws no handles. Grey 150 at alpha 25 over white
        // gives 255 - 105 x 25 / 255, about 245.
        item.selected = false;
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            item.renderHolderBox(painter);
        }
        QVERIFY2(near(canvas.pixelColor(120, 70), QColor(245, 245, 245)),
                 qPrintable(colorText(canvas.pixelColor(120, 70))));
        QCOMPARE(canvas.pixelColor(222, 122), QColor(Qt::white));
    }

    // A 200 x 40 box at (50, 130) has its centre at (150, 150). Turned 90 degrees it covers x 130
    // to 170 and y 50 to 250, so (60, 150), which lies inside the upright box, must stay white.
    void holderBoxFollowsTheRotation()
    {
        BaseItem item;
        placeItem(item, QSize(200, 40), QPoint(50, 130), 90);
        item.selected = true;
        QImage canvas(300, 300, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        item.renderHolderBox(painter);
        painter.end();
        // Centre (150, 150); turned upright the box runs from y 50 to y 250.
        QVERIFY(near(canvas.pixelColor(150, 60), QColor(205, 205, 255)));
        QCOMPARE(canvas.pixelColor(60, 150), QColor(Qt::white));
    }

    // Scale is (25 + resize + resizeDelta) / 25, where 25 is half the diagonal. For example,
    // resize 25 gives 2.0 and a side of int(100 + 2) = 102, and resize -10 gives 0.6 and a side of
    // 32. The picture is drawn centred in the square, so every turn fits; the "clear" point lies
    // in a transparent corner. At natural size the 40 x 30 image starts at (6, 11), so (16, 26)
    // maps to (10, 15), which is in the red half.
    void rendering_data()
    {
        QTest::addColumn<int>("resize");
        QTest::addColumn<int>("resizeDelta");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("rotationDelta");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("side");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("blue");
        QTest::addColumn<QPoint>("green");
        QTest::addColumn<QPoint>("clear");

        // 40 x 30, diagonal 50: the square is int(50 x scale + 2) pixels.
        QTest::newRow("natural size, upright") << 0 << 0 << 0 << 0 << 1.0f << 52 << QPoint(16, 26)
                                               << QPoint(36, 26) << QPoint(9, 14) << QPoint(26, 4);
        QTest::newRow("resize of half the diagonal doubles")
            << 25 << 0 << 0 << 0 << 2.0f << 102 << QPoint(31, 51) << QPoint(71, 51)
            << QPoint(17, 27) << QPoint(51, 10);
        QTest::newRow("resize delta counts as resize")
            << 20 << 5 << 0 << 0 << 2.0f << 102 << QPoint(31, 51) << QPoint(71, 51)
            << QPoint(17, 27) << QPoint(51, 10);
        // Turning clockwise by 90 degrees moves the left half to the top and carries the green
        // top-left square to the top-right, at (38, 9).
        QTest::newRow("90 degrees: left half on top") << 0 << 0 << 90 << 0 << 1.0f << 52
                                                      << QPoint(26, 16) << QPoint(26, 36)
                                                      << QPoint(38, 9) << QPoint(4, 26);
        QTest::newRow("rotation delta counts as rotation")
            << 0 << 0 << 60 << 30 << 1.0f << 52 << QPoint(26, 16) << QPoint(26, 36)
            << QPoint(38, 9) << QPoint(4, 26);
        // Half a turn swaps the red and blue halves and moves the green square to the
        // bottom-right.
        QTest::newRow("doubled and half turned") << 25 << 0 << 180 << 0 << 2.0f << 102
                                                 << QPoint(71, 51) << QPoint(31, 51)
                                                 << QPoint(85, 75) << QPoint(51, 92);
        QTest::newRow("shrunk to 60 percent, turned -90")
            << -10 << 0 << -90 << 0 << 0.6f << 32 << QPoint(16, 22) << QPoint(16, 10)
            << QPoint(8, 26) << QPoint(3, 16);
    }

    // loadImage takes the width and natural height from the SVG. update(true) then builds the
    // picture. The sample points lie away from colour edges, so blending there cannot push a
    // channel past the tolerance.
    void rendering()
    {
        QFETCH(int, resize);
        QFETCH(int, resizeDelta);
        QFETCH(int, rotation);
        QFETCH(int, rotationDelta);
        QFETCH(float, scale);
        QFETCH(int, side);
        QFETCH(QPoint, red);
        QFETCH(QPoint, blue);
        QFETCH(QPoint, green);
        QFETCH(QPoint, clear);

        BaseItem item;
        item.loadImage(quarters);
        QCOMPARE(item.width, 40);
        QCOMPARE(item.naturalHeight, 30.0);
        item.resize = resize;
        item.resizeDelta = resizeDelta;
        item.rotation = rotation;
        item.rotationDelta = rotationDelta;
        item.update(true);

        // Compared exactly; each row's resize was picked so the ratio comes out to the listed
        // float.
        QCOMPARE(item.scale, scale);
        QCOMPARE(item.picture.size(), QSize(side, side));
        const QImage image = item.picture.toImage();
        QVERIFY2(near(image.pixelColor(red), Qt::red),
                 qPrintable(colorText(image.pixelColor(red))));
        QVERIFY2(near(image.pixelColor(blue), Qt::blue),
                 qPrintable(colorText(image.pixelColor(blue))));
        QVERIFY2(near(image.pixelColor(green), Qt::green),
                 qPrintable(colorText(image.pixelColor(green))));
        // The transparent padding of the square must have alpha 0, not white.
        QCOMPARE(image.pixelColor(clear).alpha(), 0);
    }

    // Makes a 20 x 10 frame whose left 10 columns are red and the rest blue. At natural size a
    // point 20 pixels from the centre would fall outside the picture, so finding red and blue
    // there shows the media was drawn scaled.
    void bitmapMediaIsDrawnScaled()
    {
        QImage frame(20, 10, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                frame.setPixel(x, y, qRgb(255, 0, 0));
        const QString path = scratch.filePath("frame.png");
        QVERIFY(frame.save(path));

        BaseItem item;
        item.loadVideoFrame(path, ".png");
        // The diagonal is sqrt(500) = 22.36 and half of it is 11.18. int(33.5) = 33 gives a scale
        // of (11.18 + 33) / 11.18, about 3.95.
        item.resize = int(std::sqrt(500.0) / 2 * 3); // about four times the size
        item.update(true);
        const QImage image = item.picture.toImage();
        const int side = image.width();
        const QPoint centre(side / 2, side / 2);
        QVERIFY(near(image.pixelColor(centre - QPoint(20, 0)), Qt::red));
        QVERIFY(near(image.pixelColor(centre + QPoint(20, 0)), Qt::blue));
    }

    // The size an item takes from its media is the picture Qt's reader
    // makes of the file, not the size it reports.
    void pictureSizeIsThePictureRead_data()
    {
        // Each row pairs a crafted file whose header or directory gives a misleading size with the
        // dimensions of the image the reader produces.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("GIF: a screen that Qt reports as its frame's 1 x 1")
            << DecoderPictures::gif(QSize(3000, 3000), QRect(0, 0, 1, 1)) << QSize(3000, 3000);
        QTest::newRow("icon: a PNG its directory says is 16 x 16")
            << DecoderPictures::iconOfPngs({TestPictures::pngBytes(Qt::red, QSize(600, 500))})
            << QSize(600, 500);
        QTest::newRow("BMP: stored top down, reported of a negative height")
            << DecoderPictures::bmp(64, -48) << QSize(64, 48);
        QTest::newRow("progressive JPEG")
            << DecoderPictures::greyJpeg(QSize(20000, 10000), DecoderPictures::JpegScans::Progressive)
            << QSize(20000, 10000);
    }

    // All rows write to the same "sized" path, each row overwriting the file left by the one
    // before it.
    void pictureSizeIsThePictureRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        const QString path = TestFiles::writeBytes(scratch.filePath("sized"), file);
        QCOMPARE(BaseItem::pictureSize(path), size);
    }

    // One reading never takes more than a picture at the bound takes in the
    // costliest layout read here; a picture that cannot be read so is not
    // read at all, with a warning.
    void readingWithinTheBound_data()
    {
        using DecoderPictures::JpegScans;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("read");
        // The bound side, used both as the size asked for and as the size expected back.
        const QSize atBound(4096, 4096);
        const QSize thumbnail(120, 120);
        // An empty size marks a row where no picture may be read at all.
        const QSize refused(0, 0);
        const QVector<DecoderPictures::JpegChannel> cmyk(4);
        // 800 MB of coefficients, whatever size it is asked at.
        QTest::newRow("progressive grey JPEG of 20000 x 20000, as a thumbnail")
            << DecoderPictures::greyJpeg(QSize(20000, 20000), JpegScans::Progressive) << thumbnail
            << refused;
        QTest::newRow("progressive grey JPEG of 6000 x 6000, at the bound")
            << DecoderPictures::greyJpeg(QSize(6000, 6000), JpegScans::Progressive) << atBound
            << atBound;
        QTest::newRow("progressive JPEG of four channels at the bound")
            << DecoderPictures::greyJpeg(atBound, JpegScans::Progressive, cmyk) << atBound << atBound;
        // 4104 is one 8 pixel block more than 4096, so this file is just past what the bound
        // allows.
        QTest::newRow("progressive JPEG of four channels, a block wider than the bound")
            << DecoderPictures::greyJpeg(QSize(4104, 4096), JpegScans::Progressive, cmyk)
            << QSize(4096, 4088) << refused;
        QTest::newRow("baseline JPEG of 20000 x 20000, at the bound: decoded at a quarter")
            << DecoderPictures::greyJpeg(QSize(20000, 20000), JpegScans::Interleaved, cmyk.mid(1))
            << atBound << atBound;
        // An eighth is 8188 x 8188 pixels, 256 MiB.
        QTest::newRow("baseline JPEG of 65500 x 65500, as a thumbnail")
            << DecoderPictures::greyJpeg(QSize(65500, 65500), JpegScans::Interleaved, cmyk.mid(1))
            << thumbnail << refused;
        QTest::newRow("GIF whose screen is 16000 x 16000, at the bound")
            << DecoderPictures::gif(QSize(16000, 16000), QRect(0, 0, 1, 1)) << atBound << refused;
        QTest::newRow("icon holding a PNG of 8000 x 8000, as a thumbnail")
            << DecoderPictures::iconOfPngs({TestPictures::pngBytes(Qt::red, QSize(8000, 8000))})
            << thumbnail << refused;
        QTest::newRow("BMP of 4000 x 16000 stored top down, as a thumbnail")
            << DecoderPictures::bmp(4000, -16000) << thumbnail << refused;
    }

    // For refused rows, ignoreMessage makes the warning mandatory: QtTest fails the test if that
    // message is not emitted. When the read succeeds, the result must have exactly the size asked
    // for.
    void readingWithinTheBound()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, asked);
        QFETCH(QSize, read);
        const QString path = TestFiles::writeBytes(scratch.filePath("bounded"), file);
        if (read.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Picture too large to read"));
        QCOMPARE(BaseItem::readScaledPicture(path, asked).size(), read);
    }

    // A progressive photograph of an ordinary size reads as Qt reads it,
    // and an item draws it as it draws the same pixels from a PNG.
    void ordinaryProgressivePhotographReadsAsBefore()
    {
        // A gradient on two channels and an XOR pattern on the third give detailed content, so any
        // difference between two ways of decoding shows up in the comparison.
        QImage photo(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 1919, y * 255 / 1079, (x ^ y) & 0xff));
        const QString jpeg = scratch.filePath("photo.jpg");
        // A progressive scan at quality 90 is written through Qt's own writer.
        QImageWriter writer(jpeg, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(90);
        QVERIFY(writer.write(photo));
        // A progressive frame header.
        QVERIFY(TestFiles::readAll(jpeg).contains(QByteArray("\xff\xc2", 2)));

        // The reference image, decoded directly by Qt's reader.
        const QImage decoded = QImageReader(jpeg).read();
        QCOMPARE(decoded.size(), QSize(1920, 1080));
        // Converted to the reader's format, so the comparison covers the pixels and not the
        // storage format.
        QCOMPARE(BaseItem::boundedPicture(jpeg).toImage().convertToFormat(decoded.format()), decoded);
        QImageReader scaled(jpeg);
        scaled.setScaledSize(QSize(192, 108));
        // The scaled read must match Qt's reader given the same scaled size, pixel for pixel.
        QCOMPARE(BaseItem::readScaledPicture(jpeg, QSize(192, 108)), scaled.read());

        const QString png = scratch.filePath("photo.png");
        // PNG is lossless, so the PNG holds exactly the decoded JPEG pixels.
        QVERIFY(decoded.save(png));
        BaseItem fromJpeg;
        // The ".png" second argument does not stop the JPEG from loading, as the non-null picture
        // shows.
        fromJpeg.loadVideoFrame(jpeg, ".png");
        BaseItem fromPng;
        fromPng.loadVideoFrame(png, ".png");
        QCOMPARE(fromJpeg.naturalWidth, 1920.0);
        QVERIFY(!fromJpeg.picture.isNull());
        QCOMPARE(fromJpeg.picture.toImage(), fromPng.picture.toImage());
    }

    // getXML writes sixteen elements in a fixed order, with enums as their integers: STYLE_DRAG as
    // 3 and DIRECTION_RIGHT as 2. The fields set below the existing comment must not appear. No
    // start-document call is made, so the output has no XML declaration and no root element.
    void commonXmlElements()
    {
        BaseItem item;
        item.itemindex = 3;
        item.x = -15;
        item.y = 20;
        item.width = 200;
        item.height = 100;
        item.rotation = 30;
        item.timebefore = 100;
        item.drawingtime = 3000;
        item.timeafter = 500;
        item.fadingtime = 700;
        item.svgpath = "element-1700000000.svg";
        item.resize = -4;
        item.itempos = QPoint(-15, 20);
        item.drawingmode = STYLE_DRAG;
        item.dragdirection = DIRECTION_RIGHT;
        // Never written:
        item.scale = 3;
        item.naturalWidth = 99;
        item.dragAngle = 90;
        item.startTime = 1234;
        item.rotationDelta = 7;
        item.resizeDelta = 8;
        item.selected = true;
        item.paths.append(std::make_shared<const Strokes::Segments>(
            Strokes::Segments{PathItem(PATH_MOVE_TO, {1, 2})}));

        // Without auto-formatting the writer adds no whitespace, so the string can be compared
        // exactly.
        QString xml;
        QXmlStreamWriter writer(&xml);
        item.getXML(writer);
        QCOMPARE(xml, QString("<itemindex>3</itemindex><x>-15</x><y>20</y><width>200</width>"
                              "<height>100</height><rotation>30</rotation>"
                              "<timebefore>100</timebefore><drawingtime>3000</drawingtime>"
                              "<timeafter>500</timeafter><fadingtime>700</fadingtime>"
                              "<svgpath>element-1700000000.svg</svgpath><resize>-4</resize>"
                              "<itemposx>-15</itemposx><itemposy>20</itemposy>"
                              "<drawingmode>3</drawingmode><dragdirection>2</dragdirection>"));
    }

    // A timebefore of 200000 shows as 180000 on the slider, and Save writes that clamped value
    // back into the item. TOP_LEFT saves a dragAngle of -45.
    void propertiesShowAndSaveTheItemsValues()
    {
        BaseItem item;
        item.timebefore = 200000;
        item.drawingtime = 3000;
        item.fadingtime = 500;
        item.timeafter = 700;
        item.drawingmode = STYLE_FADE_IN;
        item.dragdirection = DIRECTION_TOP_LEFT;
        // Opening loads the item's values into the dialog's widgets and shows it.
        item.openProperties();
        ItemProperties& dialog = item.properties();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.beforeSlider.value(), 180000);
        QCOMPARE(dialog.drawingSlider.value(), 3000);
        QCOMPARE(dialog.fadingSlider.value(), 500);
        QCOMPARE(dialog.afterSlider.value(), 700);
        // An item read from a project shows its own mode, not the dialog's last one.
        QCOMPARE(dialog.styleList.currentIndex(), int(STYLE_FADE_IN));
        QCOMPARE(dialog.directionList.currentIndex(), int(DIRECTION_TOP_LEFT));

        // Emitting the signal stands in for pressing Save: the dialog hides and its values are
        // copied into the item.
        emit dialog.saveProperties();
        QVERIFY(dialog.isHidden());
        QCOMPARE(item.timebefore, 180000);
        QCOMPARE(item.drawingtime, 3000);
        QCOMPARE(item.fadingtime, 500);
        QCOMPARE(item.timeafter, 700);
        QCOMPARE(item.drawingmode, int(STYLE_FADE_IN));
        QCOMPARE(item.dragdirection, int(DIRECTION_TOP_LEFT));
        QCOMPARE(item.dragAngle, -45);
    }

    // -1, 6, 8 and the int extremes lie outside the lists; the row names put 6 and 8 just past the
    // last mode and direction. An out-of-range mode falls back to STYLE_DRAW_BY_HAND, and an
    // out-of-range direction to DIRECTION_BOTTOM_RIGHT. A value still in range is kept.
    void propertiesNeverSaveAValueOutsideTheLists_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("savedMode");
        QTest::addColumn<int>("savedDirection");
        QTest::newRow("mode -1") << -1 << int(DIRECTION_LEFT) << int(STYLE_DRAW_BY_HAND)
                                 << int(DIRECTION_LEFT);
        QTest::newRow("mode past the last") << 6 << int(DIRECTION_TOP) << int(STYLE_DRAW_BY_HAND)
                                            << int(DIRECTION_TOP);
        QTest::newRow("direction -1") << int(STYLE_DRAG) << -1 << int(STYLE_DRAG)
                                      << int(DIRECTION_BOTTOM_RIGHT);
        QTest::newRow("direction past the last") << int(STYLE_NONE) << 8 << int(STYLE_NONE)
                                                 << int(DIRECTION_BOTTOM_RIGHT);
        QTest::newRow("both far out") << std::numeric_limits<int>::min()
                                      << std::numeric_limits<int>::max()
                                      << int(STYLE_DRAW_BY_HAND) << int(DIRECTION_BOTTOM_RIGHT);
    }

    // An item read with a mode or direction that no list holds opens on the
    // first mode and the default direction, so Save stores a value the lists know.
    void propertiesNeverSaveAValueOutsideTheLists()
    {
        QFETCH(int, mode);
        QFETCH(int, direction);
        QFETCH(int, savedMode);
        QFETCH(int, savedDirection);
        BaseItem item;
        // Leaves other choices in the dialog, so the test shows that opening replaces them instead
        // of keeping stale ones.
        item.properties().setStyle(STYLE_FADE_IN, DIRECTION_TOP_LEFT); // used before
        item.drawingmode = mode;
        item.dragdirection = direction;
        item.openProperties();
        QCOMPARE(item.properties().styleList.currentIndex(), savedMode);
        QCOMPARE(item.properties().directionList.currentIndex(), savedDirection);
        emit item.properties().saveProperties();
        QCOMPARE(item.drawingmode, savedMode);
        QCOMPARE(item.dragdirection, savedDirection);
        // The saved angle is looked up in the dialog's directionAngles for the saved direction.
        QCOMPARE(item.dragAngle, item.properties().directionAngles.value(savedDirection));
    }

    // Changes made to the widgets after opening are the ones saved; DIRECTION_RIGHT gives a
    // dragAngle of 90.
    void propertiesSaveTheUsersChoice()
    {
        BaseItem item;
        item.openProperties();
        ItemProperties& dialog = item.properties();
        dialog.styleList.setCurrentIndex(STYLE_DRAG);
        dialog.directionList.setCurrentIndex(DIRECTION_RIGHT);
        dialog.fadingSlider.setValue(1500);
        emit dialog.saveProperties();
        QCOMPARE(item.drawingmode, int(STYLE_DRAG));
        QCOMPARE(item.dragdirection, int(DIRECTION_RIGHT));
        QCOMPARE(item.dragAngle, 90);
        QCOMPARE(item.fadingtime, 1500);
    }

    // The grab point (294, 194) plus the drag (30, 15) is the pointer (324, 209) in the size row.
    // That drag is about 33.5 pixels long and is expected as a resizeDelta of 34. In the rotation
    // row the pointer lies straight below the centre and the expected turn is 64. Mode 3 leaves
    // both deltas at 0.
    void dragDeltas_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rotationDelta");
        QTest::addColumn<int>("resizeDelta");

        // Centre (200, 150); the bottom-right handle's square starts at (294, 194).
        QTest::newRow("size only: half-diagonal grows by the drag")
            << QPointF(324, 209) << 30 << 15 << 2 << 0 << 34;
        QTest::newRow("rotation only: pointer straight below the centre")
            << QPointF(200, 300) << 0 << 0 << 1 << 64 << 0;
        QTest::newRow("both kept") << QPointF(200, 300) << 30 << 15 << 3 << 0 << 0;
    }

    // isInside at the corner grabs the bottom-right handle first. No update is called afterwards,
    // so setDragDeltas itself must refresh the corners. They must match an item whose committed
    // rotation and resize equal the deltas.
    void dragDeltas()
    {
        QFETCH(QPointF, pointer);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, mode);
        QFETCH(int, rotationDelta);
        QFETCH(int, resizeDelta);

        BaseItem item;
        placeItem(item, QSize(200, 100), QPoint(100, 100), 0);
        QVERIFY(item.isInside(QPoint(300, 200)));
        QCOMPARE(item.grabPoint, QPoint(294, 194));
        item.setDragDeltas(pointer, dx, dy, mode);
        QCOMPARE(item.rotationDelta, rotationDelta);
        QCOMPARE(item.resizeDelta, resizeDelta);
        BaseItem expected;
        placeItem(expected, QSize(200, 100), QPoint(100, 100), rotationDelta);
        expected.resize = resizeDelta;
        expected.update(false);
        QCOMPARE(item.corners, expected.corners);
    }

    // An inked x of -1 means the canvas must stay entirely white, and next is the point draw must
    // return. At t = 0.5 the cubic from (10, 50) through (10, 10) and (50, 10) to (50, 50) passes
    // through (30, 20). The quadratic through (30, 10) passes through (30, 30).
    void drawStroke_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVector<double>>("numbers");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("next");
        QTest::addColumn<QPoint>("inked");
        QTest::addColumn<QPoint>("blank");

        QTest::newRow("move draws nothing") << int(PATH_MOVE_TO) << QVector<double>{30, 30}
                                            << QPointF(0, 0) << QPointF(30, 30) << QPoint(-1, -1)
                                            << QPoint(15, 15);
        QTest::newRow("line from the start point")
            << int(PATH_LINE_TO) << QVector<double>{50, 10} << QPointF(10, 10) << QPointF(50, 10)
            << QPoint(30, 10) << QPoint(30, 30);
        QTest::newRow("cubic through its controls")
            << int(PATH_CUBIC_TO) << QVector<double>{10, 10, 50, 10, 50, 50} << QPointF(10, 50)
            << QPointF(50, 50) << QPoint(30, 20) << QPoint(30, 50);
        QTest::newRow("quadratic through its control")
            << int(PATH_QUAD_TO) << QVector<double>{30, 10, 50, 50} << QPointF(10, 50)
            << QPointF(50, 50) << QPoint(30, 30) << QPoint(30, 50);
        // The arc's fifth and sixth numbers, (40, 45), are returned as its end, though nothing is
        // drawn.
        QTest::newRow("arc draws nothing, returns its end")
            << int(PATH_ARC_TO) << QVector<double>{20, 20, 0, 0, 1, 40, 45} << QPointF(0, 0)
            << QPointF(40, 45) << QPoint(-1, -1) << QPoint(20, 20);
    }

    // std::copy writes into the existing values without resizing them, so stroke.values must
    // already hold at least seven slots, as many as the arc row needs.
    void drawStroke()
    {
        QFETCH(int, kind);
        QFETCH(QVector<double>, numbers);
        QFETCH(QPointF, start);
        QFETCH(QPointF, next);
        QFETCH(QPoint, inked);
        QFETCH(QPoint, blank);

        PathItem stroke;
        stroke.kind = kind;
        std::copy(numbers.begin(), numbers.end(), stroke.values.begin());
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A 3 pixel pen centred on a whole coordinate covers that pixel row fully, so the inked
        // pixel is pure black.
        painter.setPen(QPen(Qt::black, 3));
        QCOMPARE(stroke.draw(painter, start), next);
        painter.end();

        // With nothing meant to be drawn, every pixel is checked, not only one sample.
        if (inked.x() < 0)
            QCOMPARE(nonWhitePixels(image), 0);
        else
            QCOMPARE(image.pixelColor(inked), QColor(Qt::black));
        QCOMPARE(image.pixelColor(blank), QColor(Qt::white));
    }

    // Each draw returns its end point, which becomes the next start. The move to (10, 10) draws no
    // line from (0, 0). The arc draws nothing but hands (50, 50) to the last line, which then runs
    // to (10, 50).
    void strokesChainFromEachOthersEnd()
    {
        const PathItem strokes[] = {PathItem(PATH_MOVE_TO, {10, 10}),
                                    PathItem(PATH_LINE_TO, {50, 10}),
                                    PathItem(PATH_ARC_TO, {20, 20, 0, 0, 1, 50, 50}),
                                    PathItem(PATH_LINE_TO, {10, 50})};
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 3));
        QPointF last(0, 0);
        for (const PathItem& stroke : strokes)
            last = stroke.draw(painter, last);
        painter.end();

        QCOMPARE(last, QPointF(10, 50));
        QCOMPARE(image.pixelColor(30, 10), QColor(Qt::black)); // the line after the move
        QCOMPARE(image.pixelColor(30, 50), QColor(Qt::black)); // the line after the arc
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));   // no line to the move
        QCOMPARE(image.pixelColor(50, 30), QColor(Qt::white)); // no arc
    }
};

// Creates the application object the dialog tests need and runs each private slot in order.
QTEST_MAIN(TestBaseItem)
#include "tst_baseitem.moc"
