/*
 * Qt Test cases that render a ProjectPane into images and check pixel colours, positions and frame
 * equality against what each case sets up. Each test sets static ProjectSettings values: the
 * canvas size and colour, and edit, preview or export mode. It builds a Slide of ImageItems read
 * from SVG files and attaches the slide to a pane. It then paints a frame by setting the pane's
 * current time and grabbing the widget. Export cases drive renderPreview and read the frames a
 * KeepingEncoder collected. cleanup restores the static settings after every test function, so no
 * test's canvas or mode carries into the next.
 */
#include "handscoordmap.h"
#include "canvasrenderer.h"
#include "imageitem.h"
#include "itemproperties.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "keepingencoder.h"
#include "slide.h"
#include "utils.h"

#include "pictures.h"
#include "pngfiles.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// 100 x 100: two red bands 8 wide along y = 20.5 and y = 80.5 from x = 10 to
// 90. Read as strokes it is a move and a line for each band, so the strokes
// are two black hairlines exactly on the bands' centre rows.
const char* kBandsSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
    "<path d='M 10 20.5 L 90 20.5 M 10 80.5 L 90 80.5' stroke='#ff0000' stroke-width='8'"
    " fill='none'/></svg>";

// The pane's default draw hand, as drawHandTipOnLastStroke asserts; its tip offset is looked up in
// HANDS_COORD_MAP.
const QString kDrawHand = QStringLiteral(":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png");
// Set as a pane's hand to paint the handless frame that drawingModesOverTime compares against a
// pane keeping its default hands.
const QString kNoHand = QStringLiteral(":/res/hands/no_such_hand.png");

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
// Red at half opacity over white, and over a black stroke.
const QColor kPink(255, 128, 128);
const QColor kMaroon(128, 0, 0);
// The colour the tests expect around the canvas rectangle, where the widget lies outside the
// canvas.
const QColor kGray(Qt::gray);

// Compares red, green and blue separately and ignores alpha: near((250, 0, 0), kRed, 8) holds
// because each channel differs by at most 5.
bool near(const QColor& actual, const QColor& expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Renders a colour for QVERIFY2 failure messages.
QString text(const QColor& c)
{
    return QString("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// src over dst, both given with their alpha.
QColor over(const QColor& dst, const QColor& src)
{
    // Only the source's alpha weighs the mix and the result is opaque; a red source of alpha 0.5
    // over white gives green qRound(0 + 127.5) = 128, that is kPink.
    const double a = src.alphaF();
    return QColor(qRound(src.red() * a + dst.red() * (1 - a)),
                  qRound(src.green() * a + dst.green() * (1 - a)),
                  qRound(src.blue() * a + dst.blue() * (1 - a)));
}

// Loose thresholds, so antialiased band edges that blend toward white fall outside and only the
// band cores count.
bool isRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Centroid of the strongly red pixels.
QPointF redCentre(const QImage& image)
{
    // Sums the coordinates of every matching pixel and divides by their count.
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixel(x, y))) {
                sx += x;
                sy += y;
                ++count;
            }
    // With no red pixel the far-off point makes any position check fail instead of matching a
    // place near the origin.
    return count ? QPointF(sx / count, sy / count) : QPointF(-1e6, -1e6);
}

// Whether every opaque pixel of the hand that falls inside the frame, with the
// hand's top-left at topLeft, shows unchanged in the frame.
bool handAt(const QImage& frame, const QImage& hand, QPoint topLeft, int* compared = nullptr)
{
    // Rows of the hand above or below the frame are skipped rather than failing the match.
    int count = 0;
    for (int y = 0; y < hand.height(); ++y) {
        const int fy = topLeft.y() + y;
        if (fy < 0 || fy >= frame.height())
            continue;
        for (int x = 0; x < hand.width(); ++x) {
            const int fx = topLeft.x() + x;
            const QRgb h = hand.pixel(x, y);
            // Partly transparent hand pixels are skipped because they blend with whatever lies
            // under the hand and would not show unchanged.
            if (fx < 0 || fx >= frame.width() || qAlpha(h) != 255)
                continue;
            // Masks off the alpha byte: frames are RGB32 while hand pixels carry their own alpha,
            // so only the colours are compared.
            if ((frame.pixel(fx, fy) & 0xffffff) != (h & 0xffffff))
                return false;
            ++count;
        }
    }
    if (compared)
        *compared = count;
    return count > 0;
}

} // namespace

// What the canvas paints: the backdrop, the edit view, every drawing mode of
// the animation at the instants that matter, the hands, the drag directions,
// and frames painted on from earlier ones against frames painted anew.
class TestProjectPaneRender : public QObject
{
    Q_OBJECT

private:
    // Holds the SVG files the tests write; background pictures go to TEMP_WORK_PATH instead.
    QTemporaryDir scratch;
    // Built lazily by the first row of largePictureDrawnAtFullSize and reused by its later rows,
    // each of which resets the item's drawing mode.
    QScopedPointer<Slide> wideSlide;
    // Set in initTestCase to the written file's path, or to an empty string if the file could not
    // be opened.
    QString bandsSvg;
    QString scribbleSvg;

    // An item read from an SVG file with its top-left at pos; the slide
    // places and times it like a newly added one, then the given timings hold.
    ImageItem* addItem(Slide& slide, const QString& svg, QPoint pos, int mode,
                       QVector<int> timings = {1000, 2000, 1000, 0})
    {
        // The default timings are before, drawing, fading and after in milliseconds; with one
        // item, {1000, 2000, 1000, 0} gives a window from 1000 to 4000.
        auto* item = new ImageItem();
        item->loadImage(svg);
        item->x = pos.x();
        item->y = pos.y();
        // Both x/y and itempos carry the position; tests that move an item change both.
        item->itempos = pos;
        item->drawingmode = mode;
        item->timebefore = timings[0];
        item->drawingtime = timings[1];
        item->fadingtime = timings[2];
        item->timeafter = timings[3];
        slide.addItem(item);
        // Recomputes the slide's schedule after each addition so that frames are painted with the
        // new item; its return value, the slide's duration, is what the playing tests loop up to.
        slide.updateTimings();
        return item;
    }

    // With the default 400 x 300 widget and a 320 x 240 canvas, withoutSlideGrayAndCanvas finds
    // the canvas at (40, 30, 320, 240).
    static void attach(ProjectPane& pane, Slide* slide, QSize size = QSize(400, 300))
    {
        pane.resize(size);
        pane.currentSlide = slide;
    }

    // The pane paints from currentTime when grabbed; converting to RGB32 lets pixelColor checks
    // and whole-image equality ignore alpha and format.
    static QImage frameAt(ProjectPane& pane, double ms)
    {
        pane.currentTime = ms;
        return pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where an item's whole picture shows opaque in its place, with the
    // default timings: the edit view and the modes of the animation.
    static void pictureInPlaceRows()
    {
        // The times fit the default window of 1000 to 4000: 4500 is past it, 4000 ends the draw
        // mode's fading, and 3500 lies in the fading time, where fade-in is already opaque and a
        // drag has arrived.
        QTest::addColumn<int>("canvasMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("now");
        QTest::newRow("edit view") << int(MODE_EDIT) << int(STYLE_DRAW_BY_HAND) << 0.0;
        QTest::newRow("at rest after playing") << int(MODE_PREVIEW) << int(STYLE_DRAW_BY_HAND) << 4500.0;
        QTest::newRow("draw: opaque at the end of its fading") << int(MODE_PREVIEW) << int(STYLE_DRAW) << 4000.0;
        QTest::newRow("fade in: opaque") << int(MODE_PREVIEW) << int(STYLE_FADE_IN) << 3500.0;
        QTest::newRow("drag: in its place") << int(MODE_PREVIEW) << int(STYLE_DRAG) << 3500.0;
    }

    // These are static settings that outlive the pane; cleanup puts the defaults back.
    static void setCanvas(int w, int h, const QString& colour)
    {
        ProjectSettings::nCanvasWidth = w;
        ProjectSettings::nCanvasHeight = h;
        ProjectSettings::bgColor = colour;
    }

    static QString writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        // An empty return tells the caller the file could not be created; callers QVERIFY a
        // non-empty path.
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(data);
        return path;
    }

    // A drawing of many short strokes of every kind that a sketch holds.
    static QByteArray scribble()
    {
        // Each pass adds a line, a quadratic curve, a cubic curve and a move. The modular
        // arithmetic spreads points over the 120 x 80 picture without randomness, so every run
        // draws the same strokes; pass 1 starts at (42, 58). The filled rectangle gives the
        // picture an area that is not a stroke.
        QByteArray d = "M 5 5";
        for (int i = 0; i < 40; ++i) {
            const int x = 5 + (i * 37) % 110;
            const int y = 5 + (i * 53) % 70;
            d += QString(" L %1 %2 Q %3 %4 %5 %6 C %7 %8 %9 %10 %11 %12 M %13 %14")
                     .arg(x).arg(y)
                     .arg(x + 9).arg(y - 6).arg(x + 14).arg(y + 3)
                     .arg(x + 2).arg(y + 12).arg(x - 7).arg(y + 4).arg(x - 3).arg(y - 5)
                     .arg((x * 7) % 120).arg((y * 3) % 80)
                     .toLatin1();
        }
        return "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
               "<path d='" + d + "' stroke='#2040c0' stroke-width='3' fill='none'/>"
               "<rect x='30' y='20' width='50' height='30' fill='#e0a020'/></svg>";
    }

private slots:
    void initTestCase()
    {
        // Every scratch file path depends on the temporary directory existing.
        QVERIFY(scratch.isValid());
        // Clears the work folder that background files are written to, so a file left over from
        // another run cannot be read in place of the one a test writes.
        Utils::clearTemp();
        // Fills HANDS_COORD_MAP, which the hand tests read for each hand picture's tip offset.
        initHandsCoordMap();
        bandsSvg = writeFile(scratch.filePath("bands.svg"), kBandsSvg);
        scribbleSvg = writeFile(scratch.filePath("scribble.svg"), scribble());
        QVERIFY(!bandsSvg.isEmpty() && !scribbleSvg.isEmpty());
    }

    void cleanup()
    {
        // Runs after every test function, including each data row, so a test that switches to
        // preview or export leaves the next one in the edit view with the default canvas.
        ProjectSettings::m_currentMode = MODE_EDIT;
        ProjectSettings::resetCanvasDefaults();
    }

    // With no slide, the pane paints gray around the canvas and the plain canvas colour inside it,
    // in both the edit view and preview, even with a background file set.
    void withoutSlideGrayAndCanvas()
    {
        setCanvas(320, 240, "#336699");
        // A green picture is written so that its absence from the canvas is visible.
        QImage green(50, 40, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(TEMP_WORK_PATH + "bg-green.png"));
        for (int mode : {MODE_EDIT, MODE_PREVIEW}) {
            ProjectSettings::m_currentMode = mode;
            ProjectPane pane;
            pane.resize(400, 300);
            pane.backgroundFile = "bg-green.png";
            const QImage frame = frameAt(pane, 1000);
            const QRect r = pane.canvasRect();
            QCOMPARE(r, QRect(40, 30, 320, 240));
            const QColor canvas("#336699");
            QCOMPARE(frame.pixelColor(0, 0), kGray);
            // Pixels one step diagonally beyond each corner bound the canvas on all four sides.
            QCOMPARE(frame.pixelColor(r.topLeft() - QPoint(1, 1)), kGray);
            QCOMPARE(frame.pixelColor(r.bottomRight() + QPoint(1, 1)), kGray);
            // No background picture without a slide.
            QCOMPARE(frame.pixelColor(r.topLeft()), canvas);
            QCOMPARE(frame.pixelColor(r.center()), canvas);
            QCOMPARE(frame.pixelColor(r.bottomRight()), canvas);
        }
    }

    void backgroundPictureAtCanvasTopLeft_data()
    {
        // The shown size is the picture's size cut, in each dimension, to the 320 x 240 canvas:
        // 640 x 60 becomes 320 x 60.
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("shownSize");
        QTest::newRow("smaller than the canvas: as it is") << QSize(50, 40) << QSize(50, 40);
        QTest::newRow("the canvas size: as it is") << QSize(320, 240) << QSize(320, 240);
        QTest::newRow("larger than the canvas: cut at it") << QSize(400, 300) << QSize(320, 240);
        QTest::newRow("wider than the canvas: cut at its side") << QSize(640, 60) << QSize(320, 60);
        QTest::newRow("higher than the canvas: cut at its foot") << QSize(100, 480) << QSize(100, 240);
    }

    // The picture is drawn from the canvas's top-left at its own size; only
    // the part on the canvas is held.
    void backgroundPictureAtCanvasTopLeft()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, shownSize);
        setCanvas(320, 240, "#ffffff");
        // The file is named by the picture's width, so each data row writes a file of its own.
        const QString name = QString("bg-%1.png").arg(pictureSize.width());
        QImage picture(pictureSize, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(TEMP_WORK_PATH + name));

        Slide slide;
        ProjectPane pane;
        attach(pane, &slide, QSize(500, 400));
        pane.backgroundFile = name;
        const QRect r = pane.canvasRect();
        const QColor green(Qt::green);
        for (int mode : {MODE_EDIT, MODE_PREVIEW}) {
            ProjectSettings::m_currentMode = mode;
            const QImage frame = frameAt(pane, 0);
            // backgroundPicture() is what the pane holds after cutting, not the file's full size.
            QCOMPARE(pane.backgroundPicture().size(), shownSize);
            QCOMPARE(frame.pixelColor(r.topLeft()), green);
            QCOMPARE(frame.pixelColor(r.topLeft() + QPoint(shownSize.width() - 1,
                                                           shownSize.height() - 1)),
                     green);
            QCOMPARE(frame.pixelColor(r.topLeft() - QPoint(1, 0)), kGray);
            QCOMPARE(frame.pixelColor(r.topLeft() - QPoint(0, 1)), kGray);
            // The pixel just past the picture's right or bottom edge shows the white canvas where
            // the picture is smaller than the canvas, and the gray surround where the picture
            // reaches the canvas edge; for 50 x 40, (r.left() + 50, r.top()) is white.
            for (const QPoint& beyond : {r.topLeft() + QPoint(shownSize.width(), 0),
                                         r.topLeft() + QPoint(0, shownSize.height())})
                QCOMPARE(frame.pixelColor(beyond), r.contains(beyond) ? kWhite : kGray);
        }
    }

    // Qt's reader decodes each picture inside an SVG whole: one it cannot
    // read within the bound is left out, and the rest is drawn.
    void backgroundSvgPictureBounded()
    {
        setCanvas(320, 240, "#ffffff");
        // The file holds an SVG under a .jpg name; the held 320 x 240 size and the green centre
        // show it is read as an SVG.
        const QString name = "bg-svg.jpg";
        QVERIFY(!TestFiles::writeBytes(
                     TEMP_WORK_PATH + name,
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"320\" height=\"240\">"
                     "<rect width=\"320\" height=\"240\" fill=\"#00ff00\"/><image width=\"10\" "
                     "height=\"10\" xlink:href=\"data:image/bmp;base64,"
                         + TestPictures::hugeBmp().toBase64() + "\"/></svg>")
                     .isEmpty());
        Slide slide;
        ProjectPane pane;
        attach(pane, &slide, QSize(500, 400));
        pane.backgroundFile = name;
        // The warning about the embedded picture is expected here and is matched by the pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("picture bound: left out"));
        const QImage frame = frameAt(pane, 0);
        QCOMPARE(pane.backgroundPicture().size(), QSize(320, 240));
        QCOMPARE(frame.pixelColor(pane.canvasRect().center()), QColor(Qt::green));
    }

    // A file of a megabyte may hold a picture of 16000 x 16000, a gigabyte
    // decoded: the canvas holds it at no more than the canvas size.
    void hugeBackgroundHeldAtTheCanvasSize()
    {
        // A 1920 x 1080 canvas inside a 2000 x 1200 widget leaves a margin, so the pixel past its
        // bottom-right corner is gray.
        setCanvas(1920, 1080, "#ffffff");
        const QString name = "bg-huge.png";
        QVERIFY(TestPictures::writeLargePng(TEMP_WORK_PATH + name, Qt::green, QSize(16000, 16000)));
        // Keeps the file small, so the test covers a small file that decodes to a very large
        // picture.
        QVERIFY(QFileInfo(TEMP_WORK_PATH + name).size() < 2 * 1024 * 1024);

        Slide slide;
        ProjectPane pane;
        attach(pane, &slide, QSize(2000, 1200));
        pane.backgroundFile = name;
        const QImage frame = frameAt(pane, 0);
        // The held picture is cut to the canvas size rather than kept at 16000 x 16000.
        QCOMPARE(pane.backgroundPicture().size(), QSize(1920, 1080));
        const QRect r = pane.canvasRect();
        QCOMPARE(frame.pixelColor(r.topLeft()), QColor(Qt::green));
        QCOMPARE(frame.pixelColor(r.bottomRight()), QColor(Qt::green));
        QCOMPARE(frame.pixelColor(r.bottomRight() + QPoint(1, 1)), kGray);
    }

    // What the canvas shows of a background larger than it is the picture's
    // top-left part at the picture's own scale, whichever way the file is
    // decoded: red and blue halves within the canvas's size, yellow beyond
    // its side and cyan beyond its foot never reach it.
    void largeBackgroundShowsItsTopLeftPart_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<bool>("interlaced");
        // The 700 x 500 rows stay below the picture bound; 6000 x 4500 exceeds it. The 5000 x 300
        // interlaced row is wider than the canvas but also taller, so its cyan band lies below row
        // 240.
        QTest::newRow("PNG, cut after decoding") << "png" << QSize(700, 500) << false;
        QTest::newRow("JPEG, cut while decoding") << "jpg" << QSize(700, 500) << false;
        QTest::newRow("PNG past the picture bound, decoded smaller")
            << "png" << QSize(6000, 4500) << false;
        QTest::newRow("interlaced PNG past the picture bound, decoded smaller pass by pass")
            << "png" << QSize(5000, 300) << true;
    }

    void largeBackgroundShowsItsTopLeftPart()
    {
        QFETCH(QString, format);
        QFETCH(QSize, pictureSize);
        QFETCH(bool, interlaced);
        // The canvas is 320 x 240; the red and blue halves exactly fill that top-left area of the
        // picture.
        const int w = 320, h = 240;
        setCanvas(w, h, "#ffffff");
        QImage picture(pictureSize, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        {
            QPainter p(&picture);
            p.fillRect(0, 0, w / 2, h, Qt::red);
            p.fillRect(w / 2, 0, w / 2, h, Qt::blue);
            // The cyan band fills every row from the canvas height down, across the picture's full
            // width; the yellow fill is left only right of the canvas width.
            p.fillRect(0, h, pictureSize.width(), pictureSize.height() - h, Qt::cyan);
        }
        const QString name = "bg-parts." + format;
        if (interlaced)
            QVERIFY(PngFiles::writeImage(TEMP_WORK_PATH + name, picture, true));
        else
            QVERIFY(picture.save(TEMP_WORK_PATH + name, nullptr, 100));
        // Releases the source image before the pane decodes the file.
        picture = QImage();

        Slide slide;
        ProjectPane pane;
        attach(pane, &slide, QSize(500, 400));
        pane.backgroundFile = name;
        const QImage frame = frameAt(pane, 0);
        QCOMPARE(pane.backgroundPicture().size(), QSize(w, h));
        const QRect r = pane.canvasRect();
        // Positions are relative to the canvas's top-left, and failures report that position and
        // the colour seen.
        const auto expect = [&](QPoint at, const QColor& colour) {
            const QColor seen = frame.pixelColor(r.topLeft() + at);
            QVERIFY2(near(seen, colour, 24),
                     qPrintable(QString("(%1, %2): %3").arg(at.x()).arg(at.y()).arg(text(seen))));
        };
        // Samples 8 pixels inside each half's edges and the canvas border, at rows 8, 120 and 232,
        // away from any blur along the halves' boundary.
        for (int y : {8, h / 2, h - 8}) {
            expect(QPoint(8, y), Qt::red);
            expect(QPoint(w / 2 - 8, y), Qt::red);
            expect(QPoint(w / 2 + 8, y), Qt::blue);
            expect(QPoint(w - 8, y), Qt::blue);
        }
    }

    void unreadableBackgroundIsLogged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Half of a valid PNG's bytes: the file starts like a picture past the bound but ends
        // before its data does.
        QByteArray cut = PngFiles::bytes(PngFiles::Kind(), QSize(5000, 300));
        cut.truncate(cut.size() / 2);
        QTest::newRow("a PNG past the picture bound, cut short") << cut;
        QTest::newRow("no picture at all") << QByteArray("no picture in here");
    }

    // Nothing of a background that cannot be read is drawn, and the log
    // says which file it was.
    void unreadableBackgroundIsLogged()
    {
        QFETCH(QByteArray, bytes);
        setCanvas(320, 240, "#ffffff");
        const QString name = "bg-unreadable.png";
        QVERIFY(!writeFile(TEMP_WORK_PATH + name, bytes).isEmpty());
        Slide slide;
        ProjectPane pane;
        attach(pane, &slide, QSize(500, 400));
        pane.backgroundFile = name;
        // The warning must mention the background and the file's name, or the pattern does not
        // match.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("background.*" + name));
        const QImage frame = frameAt(pane, 0);
        QVERIFY(pane.backgroundPicture().isNull());
        // The canvas keeps its own colour where the background would have been.
        QCOMPARE(frame.pixelColor(pane.canvasRect().topLeft()), kWhite);
    }

    void editViewDiscsAndHolderBox()
    {
        setCanvas(320, 240, "#ffffff");
        Slide slide;
        // Each bands picture is 100 x 100, so the items' centres are (110, 110) and (270, 190),
        // where their discs lie.
        ImageItem* first = addItem(slide, bandsSvg, QPoint(60, 60), STYLE_DRAW_BY_HAND);
        addItem(slide, bandsSvg, QPoint(220, 140), STYLE_DRAW_BY_HAND);
        first->selected = true;
        ProjectPane pane;
        attach(pane, &slide);
        ProjectSettings::m_currentMode = MODE_EDIT;
        // The edit view shows every item at rest whatever the time.
        const QImage frame = frameAt(pane, 0);
        // The edit view shows items at rest whatever the time, so a frame at 2500 equals the one
        // at 0.
        QCOMPARE(frameAt(pane, 2500), frame);

        // The selected box is translucent: its colour over white is what an empty part of the box
        // shows.
        const QColor box = over(kWhite, first->selectedBoxColor);
        const QPoint c1(110, 110), c2(270, 190);
        // The discs: centred on the items, 20 pixels in radius, over the box
        // of the selected item and over white for the other.
        QVERIFY2(near(frame.pixelColor(c1 - QPoint(0, 16)), over(box, pane.discFillColor), 2),
                 qPrintable(text(frame.pixelColor(c1 - QPoint(0, 16)))));
        QVERIFY(near(frame.pixelColor(c2 - QPoint(0, 16)), over(kWhite, pane.discFillColor), 2));
        QVERIFY(near(frame.pixelColor(c2 - QPoint(16, 0)), over(kWhite, pane.discFillColor), 2));
        // A point 22 pixels from the centre, past the 20-pixel radius, shows white.
        QCOMPARE(frame.pixelColor(c2 - QPoint(0, 22)), kWhite);
        QCOMPARE(frame.pixelColor(c2 + QPoint(22, 0)), kWhite);
        // Their numbers, light on the disc, differ.
        const QColor disc1 = over(box, pane.discFillColor);
        const QColor disc2 = over(kWhite, pane.discFillColor);
        // Counts pixels in a 17 x 22 area around each centre whose red is well above the disc's.
        // light shows the second item's number is drawn; differing shows the two numbers' glyphs
        // do not coincide.
        int light = 0, differing = 0;
        for (int y = -12; y <= 9; ++y)
            for (int x = -8; x <= 8; ++x) {
                const bool light1 = frame.pixelColor(c1 + QPoint(x, y)).red() > disc1.red() + 20;
                const bool light2 = frame.pixelColor(c2 + QPoint(x, y)).red() > disc2.red() + 20;
                light += light2;
                differing += light1 != light2;
            }
        QVERIFY2(light > 10, qPrintable(QString::number(light)));
        QVERIFY2(differing > 10, qPrintable(QString::number(differing)));

        // The selected item's holder box with a handle on each corner; none
        // for the other item.
        QVERIFY(near(frame.pixelColor(70, 110), box, 2));
        QVERIFY(near(frame.pixelColor(150, 150), box, 2));
        const QColor handle = over(kWhite, first->handleColor);
        // The corners of the first item's box from (60, 60) to (160, 160); two pixels outward from
        // each corner still shows handle colour, so the handles reach past the box.
        for (const QPoint& corner : {QPoint(160, 160), QPoint(160, 60), QPoint(60, 60),
                                     QPoint(60, 160)}) {
            const QPoint outside = corner + QPoint(corner.x() > 100 ? 2 : -2,
                                                   corner.y() > 100 ? 2 : -2);
            QVERIFY2(near(frame.pixelColor(outside), handle, 3),
                     qPrintable(text(frame.pixelColor(outside))));
        }
        // (230, 190) lies inside the second item's area but between its bands; white there shows
        // the unselected item has no box.
        QCOMPARE(frame.pixelColor(230, 190), kWhite);
        // Two pixels past the second item's bottom-right corner (320, 240) is white: no handle
        // there.
        QCOMPARE(frame.pixelColor(322, 242), kWhite);
        // The pictures at rest, the selected one under its box.
        QVERIFY(near(frame.pixelColor(80, 80), over(kRed, first->selectedBoxColor), 2));
        QCOMPARE(frame.pixelColor(240, 160), kRed);
    }

    void drawingModesOverTime_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("drawingTime");
        QTest::addColumn<double>("now");
        // Pixels on the top band's centre row, beside it, and on the bottom band's row.
        QTest::addColumn<QColor>("topStroke");
        QTest::addColumn<QColor>("topBand");
        QTest::addColumn<QColor>("bottomStroke");
        QTest::addColumn<bool>("hand");

        // The window runs from 1000 to 4000: 1000 before, 2000 drawing, 1000 fading.
        const QColor W = kWhite, K = kBlack, R = kRed, P = kPink, M = kMaroon;
        QTest::newRow("by hand: before its start") << int(STYLE_DRAW_BY_HAND) << 2000 << 500.0 << W << W << W << false;
        QTest::newRow("by hand: at its start nothing is drawn yet") << int(STYLE_DRAW_BY_HAND) << 2000 << 1000.0 << W << W << W << false;
        // At 2000, half of the 2000 ms of drawing has passed; of the picture's two strokes only
        // the top band's is drawn.
        QTest::newRow("by hand: mid-draw, first band's strokes and the hand") << int(STYLE_DRAW_BY_HAND) << 2000 << 2000.0 << K << W << W << true;
        QTest::newRow("by hand: all strokes, the hand still on") << int(STYLE_DRAW_BY_HAND) << 2000 << 3000.0 << K << W << K << true;
        // At 3500, 500 of the 1000 fading ms have passed: the picture at half opacity shows maroon
        // over the black stroke and pink beside it.
        QTest::newRow("by hand: half faded picture over the strokes, no hand") << int(STYLE_DRAW_BY_HAND) << 2000 << 3500.0 << M << P << M << false;
        QTest::newRow("by hand: at its end the picture is opaque") << int(STYLE_DRAW_BY_HAND) << 2000 << 4000.0 << R << R << R << false;
        QTest::newRow("by hand: after its end the picture alone") << int(STYLE_DRAW_BY_HAND) << 2000 << 4500.0 << R << R << R << false;
        QTest::newRow("by hand, no drawing time: invisible at its start") << int(STYLE_DRAW_BY_HAND) << 0 << 1000.0 << W << W << W << false;
        // With no drawing time the fading runs from 1000 to 2000; at 1040 the picture is only 4%
        // in, so the strokes still show black and the band beside them white.
        QTest::newRow("by hand, no drawing time: all strokes at once, fading begun") << int(STYLE_DRAW_BY_HAND) << 0 << 1040.0 << K << W << K << false;
        QTest::newRow("draw: mid-draw without a hand") << int(STYLE_DRAW) << 2000 << 2000.0 << K << W << W << false;
        QTest::newRow("draw: half faded") << int(STYLE_DRAW) << 2000 << 3500.0 << M << P << M << false;
        QTest::newRow("draw: after its end") << int(STYLE_DRAW) << 2000 << 4500.0 << R << R << R << false;
        QTest::newRow("drag by hand: before its start") << int(STYLE_DRAG_BY_HAND) << 2000 << 500.0 << W << W << W << false;
        // At its start a dragged item is still a full canvas width away, so its bands are not at
        // the sampled pixels.
        QTest::newRow("drag by hand: at its start far away, no hand yet") << int(STYLE_DRAG_BY_HAND) << 2000 << 1000.0 << W << W << W << false;
        QTest::newRow("drag by hand: mid-way, still away, with the hand") << int(STYLE_DRAG_BY_HAND) << 2000 << 2000.0 << W << W << W << true;
        // The drag ends at 3000; through the fading time until 4000 the item rests in place and
        // the hand stays on.
        QTest::newRow("drag by hand: at rest, held through the fading time") << int(STYLE_DRAG_BY_HAND) << 2000 << 3500.0 << R << R << R << true;
        QTest::newRow("drag by hand: at its end the hand is gone") << int(STYLE_DRAG_BY_HAND) << 2000 << 4000.0 << R << R << R << false;
        QTest::newRow("drag by hand: after its end") << int(STYLE_DRAG_BY_HAND) << 2000 << 4500.0 << R << R << R << false;
        QTest::newRow("drag: mid-way, no hand") << int(STYLE_DRAG) << 2000 << 2000.0 << W << W << W << false;
        QTest::newRow("drag: at rest") << int(STYLE_DRAG) << 2000 << 3500.0 << R << R << R << false;
        QTest::newRow("drag, no drawing time: at rest at once") << int(STYLE_DRAG) << 0 << 1040.0 << R << R << R << false;
        QTest::newRow("fade in: before its start") << int(STYLE_FADE_IN) << 2000 << 500.0 << W << W << W << false;
        QTest::newRow("fade in: at its start") << int(STYLE_FADE_IN) << 2000 << 1000.0 << W << W << W << false;
        // Fade-in spends the drawing time turning opaque: at 2000, half of it, the picture shows
        // at half opacity over white everywhere.
        QTest::newRow("fade in: half way") << int(STYLE_FADE_IN) << 2000 << 2000.0 << P << P << P << false;
        QTest::newRow("fade in: opaque through the fading time") << int(STYLE_FADE_IN) << 2000 << 3500.0 << R << R << R << false;
        QTest::newRow("fade in: after its end") << int(STYLE_FADE_IN) << 2000 << 4500.0 << R << R << R << false;
        QTest::newRow("none: invisible while drawing") << int(STYLE_NONE) << 2000 << 2000.0 << W << W << W << false;
        QTest::newRow("none: invisible at its end") << int(STYLE_NONE) << 2000 << 4000.0 << W << W << W << false;
        QTest::newRow("none: after its end") << int(STYLE_NONE) << 2000 << 4500.0 << R << R << R << false;
        // 9 matches no STYLE_ constant used here.
        QTest::newRow("unknown mode acts as none: while drawing") << 9 << 2000 << 2000.0 << W << W << W << false;
        QTest::newRow("unknown mode acts as none: after its end") << 9 << 2000 << 4500.0 << R << R << R << false;
    }

    void drawingModesOverTime()
    {
        QFETCH(int, mode);
        QFETCH(int, drawingTime);
        QFETCH(double, now);
        QFETCH(QColor, topStroke);
        QFETCH(QColor, topBand);
        QFETCH(QColor, bottomStroke);
        QFETCH(bool, hand);

        setCanvas(320, 240, "#ffffff");
        Slide slide;
        // The item's top-left (150, 100) puts the bands from x 160 to 240 on rows 120.5 and 180.5.
        addItem(slide, bandsSvg, QPoint(150, 100), mode, {1000, drawingTime, 1000, 0});
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        ProjectPane pane;
        attach(pane, &slide);
        // This pane's hands point to a missing resource, so its frames carry no hand.
        pane.setDrawHand(kNoHand);
        pane.setDragHand(kNoHand);
        const QImage bare = frameAt(pane, now);

        // The picture's bands span x 160 to 240; the strokes lie on rows 120 and 180.
        const QColor top = bare.pixelColor(200, 120);
        const QColor band = bare.pixelColor(200, 122);
        const QColor bottom = bare.pixelColor(200, 180);
        // A tolerance of 24 allows for antialiasing and for fading that is only close to the
        // expected instant.
        QVERIFY2(near(top, topStroke, 24), qPrintable(text(top)));
        QVERIFY2(near(band, topBand, 24), qPrintable(text(band)));
        QVERIFY2(near(bottom, bottomStroke, 24), qPrintable(text(bottom)));

        // A second pane with the default hands: its frame differs from the bare one exactly when a
        // hand is painted.
        ProjectPane handed;
        attach(handed, &slide);
        QCOMPARE(frameAt(handed, now) != bare, hand);
    }

    void drawHandTipOnLastStroke_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("resize");
        QTest::addColumn<double>("now");
        QTest::addColumn<QPointF>("strokeEnd");
        QTest::addColumn<QPoint>("topLeft");

        // Halfway the strokes end at the top band's right end; all drawn, at
        // the bottom band's. An unturned, unscaled item puts the tip on the
        // stroke's end pixel: the picture's top-left is (110, 21) up-left of it.
        QTest::newRow("halfway") << 0 << 0 << 2000.0 << QPointF(90, 20.5) << QPoint(130, 99);
        QTest::newRow("all strokes") << 0 << 0 << 3000.0 << QPointF(90, 80.5) << QPoint(130, 159);
        // A null topLeft leaves the turned rows without an exact-place check; only the tip
        // distance is checked.
        QTest::newRow("turned a quarter") << 90 << 0 << 2000.0 << QPointF(90, 20.5) << QPoint();
        QTest::newRow("turned and enlarged") << 30 << 35 << 2000.0 << QPointF(90, 20.5) << QPoint();
        QTest::newRow("turned back, all strokes") << -60 << 20 << 3000.0 << QPointF(90, 80.5)
                                                  << QPoint();
    }

    void drawHandTipOnLastStroke()
    {
        QFETCH(int, rotation);
        QFETCH(int, resize);
        QFETCH(double, now);
        QFETCH(QPointF, strokeEnd);
        QFETCH(QPoint, topLeft);

        setCanvas(320, 240, "#ffffff");
        Slide slide;
        ImageItem* item = addItem(slide, bandsSvg, QPoint(150, 100), STYLE_DRAW_BY_HAND);
        item->rotation = rotation;
        item->resize = resize;
        // Applies the new rotation and resize to the item before it is painted.
        item->update(true);
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        ProjectPane pane;
        attach(pane, &slide);
        QCOMPARE(pane.drawHand, kDrawHand);
        const QImage frame = frameAt(pane, now);

        // Where the stroke's end lands: turned and scaled about the item's centre.
        const double d = std::sqrt(2.0 * 100 * 100);
        const double s = (2.0 * resize + d) / d;
        const QPointF centre(200, 150);
        // Maps a picture point relative to its centre (50, 50), then scales, turns and moves it to
        // the item's centre. Unturned and unscaled, (90, 20.5) becomes (240, 120.5).
        const QPointF tip = QTransform()
                                .translate(centre.x(), centre.y())
                                .rotate(rotation)
                                .scale(s, s)
                                .translate(-50, -50)
                                .map(strokeEnd);
        const QPoint offset = HANDS_COORD_MAP.value(kDrawHand);
        QCOMPARE(offset, QPoint(-110, -21));
        const QImage hand(kDrawHand);
        QVERIFY(!hand.isNull());

        // Find the hand in the frame near the stroke's end.
        const QPoint guess = (tip + offset).toPoint();
        QList<QPoint> found;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (handAt(frame, hand, guess + QPoint(dx, dy)))
                    found << guess + QPoint(dx, dy);
        QCOMPARE(found.size(), 1);
        // The tip shown is the found top-left minus the offset, and must lie within 1.5 pixels of
        // the computed stroke end.
        const QPointF tipShown = found.first() - offset;
        QVERIFY2(std::abs(tipShown.x() - tip.x()) <= 1.5 && std::abs(tipShown.y() - tip.y()) <= 1.5,
                 qPrintable(QString("tip at (%1, %2), stroke ends at (%3, %4)")
                                .arg(tipShown.x()).arg(tipShown.y()).arg(tip.x()).arg(tip.y())));
        if (!topLeft.isNull())
            QCOMPARE(found.first(), topLeft);
        int compared = 0;
        QVERIFY(handAt(frame, hand, found.first(), &compared));
        // More than 1000 matched opaque pixels rule out a match on a handful of pixels at the
        // frame's edge.
        QVERIFY(compared > 1000);
    }

    // A stroke may end anywhere a number in a file can put it: this file's
    // strokes reach the largest doubles. Its item plays like any other, in
    // preview and in export, hand and all; the hand, far off, shows nowhere.
    void strokesFarOutsidePlay()
    {
        setCanvas(320, 240, "#ffffff");
        // SVG reads the pairs after the first move as line points, so the path reaches coordinates
        // near the largest doubles.
        const QString svg = writeFile(
            scratch.filePath("far.svg"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M1e308 1e308 1e308 1 1 1e8\"/></svg>");
        // 84 bytes confirms that the file holds exactly the text above.
        QCOMPARE(QFileInfo(svg).size(), 84);
        Slide slide;
        ImageItem* item = addItem(slide, svg, QPoint(150, 100), STYLE_DRAW_BY_HAND, {0, 1200, 400, 0});
        QCOMPARE(item->paths.size(), 3);
        const int duration = slide.updateTimings();
        for (int mode : {int(MODE_PREVIEW), int(MODE_EXPORT)}) {
            ProjectSettings::m_currentMode = mode;
            ProjectPane pane;
            attach(pane, &slide);
            auto* encoder = new KeepingEncoder();
            pane.videoEncoder = encoder;
            int frames = 0;
            // Plays every 40 ms through the slide's end plus one frame. renderPreview hands frames
            // to the encoder in export mode, and the grab checks that the canvas corners stay
            // white.
            for (int now = 0; now <= duration + 40; now += 40, ++frames) {
                pane.renderPreview(now);
                const QImage frame = frameAt(pane, now);
                QCOMPARE(frame.pixelColor(pane.canvasRect().topLeft()), kWhite);
                QCOMPARE(frame.pixelColor(pane.canvasRect().bottomRight()), kWhite);
            }
            // The encoder receives one frame per renderPreview call in export mode and none in
            // preview.
            QCOMPARE(encoder->frames.size(), mode == MODE_EXPORT ? frames : 0);
        }
    }

    void drawHandPlaceIsHeld_data()
    {
        QTest::addColumn<QPointF>("strokeEnd");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("resize");
        // The place itself where the tip can be on the widget; elsewhere the
        // side the hand is held at, far off, along each axis (0: not checked).
        QTest::addColumn<QPoint>("place");
        // side gives the direction per axis, and 0 leaves that axis unchecked.
        QTest::addColumn<QPoint>("side");

        // The largest finite double, used with the 400-pixel resize in the row below.
        const double top = std::numeric_limits<double>::max();
        QTest::newRow("on the canvas") << QPointF(90, 20.5) << 0 << 0 << QPoint(130, 99) << QPoint();
        QTest::newRow("far right") << QPointF(1e308, 1) << 0 << 0 << QPoint() << QPoint(1, 0);
        QTest::newRow("far right and down") << QPointF(1e308, 1e308) << 0 << 0 << QPoint() << QPoint(1, 1);
        QTest::newRow("far left") << QPointF(-1e308, 1) << 0 << 0 << QPoint() << QPoint(-1, 0);
        QTest::newRow("far down, straight below the centre") << QPointF(50, 1e308) << 0 << 0 << QPoint() << QPoint(0, 1);
        // A quarter turn maps up to right, (0, -y) to (y, 0), so the far-up stroke end is held on
        // the right side.
        QTest::newRow("far up, turned a quarter") << QPointF(50, -1e308) << 90 << 0 << QPoint() << QPoint(1, 0);
        QTest::newRow("the largest doubles, enlarged") << QPointF(top, -top) << 0 << 400 << QPoint() << QPoint(1, -1);
        // 3e9 exceeds the int range but stays far below the double extremes.
        QTest::newRow("past the int range only") << QPointF(3e9, -3e9) << 0 << 0 << QPoint() << QPoint(1, -1);
    }

    // Wherever a stroke ends, the hand's place is a pixel position within the
    // reach the renderer holds it to, on the side the stroke went.
    void drawHandPlaceIsHeld()
    {
        QFETCH(QPointF, strokeEnd);
        QFETCH(int, rotation);
        QFETCH(int, resize);
        QFETCH(QPoint, place);
        QFETCH(QPoint, side);

        // Built without loading a picture, with the bands item's 100 x 100 geometry at (150, 100),
        // so the on-canvas row expects the same (130, 99) as drawHandTipOnLastStroke's halfway
        // row.
        ImageItem item;
        item.width = item.height = 100;
        item.naturalWidth = item.naturalHeight = 100;
        item.x = 150;
        item.y = 100;
        item.itempos = QPoint(150, 100);
        item.rotation = rotation;
        item.resize = resize;
        const QPoint tip = HANDS_COORD_MAP.value(kDrawHand);
        const QPoint shown = CanvasRenderer::drawHandPlace(item, strokeEnd, tip);
        const int reach = CanvasRenderer::kHandReach;
        // The reach must exceed a million pixels, so held places lie far beyond any widget and the
        // test can tell which side they are on.
        QVERIFY(reach > 1000000);
        QVERIFY2(std::abs(shown.x()) <= reach && std::abs(shown.y()) <= reach,
                 qPrintable(QString("(%1, %2)").arg(shown.x()).arg(shown.y())));
        if (!place.isNull()) {
            QCOMPARE(shown, place);
            return;
        }
        // Along a checked axis the place must lie within 1000 of the reach on that side: with
        // direction -1, x must be below -(reach - 1000).
        const auto far = [&](int coordinate, int direction) {
            return direction == 0 || coordinate * direction > reach - 1000;
        };
        QVERIFY2(far(shown.x(), side.x()) && far(shown.y(), side.y()),
                 qPrintable(QString("(%1, %2)").arg(shown.x()).arg(shown.y())));
    }

    void dragDirections_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPointF>("from");

        // Diagonal directions use unit vectors, so a diagonal drag also travels 160 pixels.
        const double h = std::sqrt(0.5);
        QTest::newRow("left") << int(DIRECTION_LEFT) << QPointF(-1, 0);
        QTest::newRow("top") << int(DIRECTION_TOP) << QPointF(0, -1);
        QTest::newRow("right") << int(DIRECTION_RIGHT) << QPointF(1, 0);
        QTest::newRow("bottom") << int(DIRECTION_BOTTOM) << QPointF(0, 1);
        QTest::newRow("top left") << int(DIRECTION_TOP_LEFT) << QPointF(-h, -h);
        QTest::newRow("top right") << int(DIRECTION_TOP_RIGHT) << QPointF(h, -h);
        QTest::newRow("bottom left") << int(DIRECTION_BOTTOM_LEFT) << QPointF(-h, h);
        QTest::newRow("bottom right") << int(DIRECTION_BOTTOM_RIGHT) << QPointF(h, h);
    }

    void dragDirections()
    {
        QFETCH(int, direction);
        QFETCH(QPointF, from);

        // The picture travels one canvas width, 160, from its direction's side.
        setCanvas(160, 120, "#ffffff");
        Slide slide;
        ImageItem* item = addItem(slide, bandsSvg, QPoint(250, 200), STYLE_DRAG);
        item->dragdirection = direction;
        ProjectSettings::m_currentMode = MODE_PREVIEW;
        ProjectPane pane;
        attach(pane, &slide, QSize(600, 500));

        // Bands from x 260 to 340 have their middle at 300; their rows 220.5 and 280.5 average
        // 250.5.
        const QPointF rest(300, 250.5);
        const QList<double> progress = {0.0, 0.5, 1.0};
        for (double t : progress) {
            // The offset shrinks linearly with progress: left at t 0.5 expects (300 - 80, 250.5) =
            // (220, 250.5). The frame times 1000, 2000 and 3000 cover the drawing time.
            const QPointF expected = rest + from * 160 * (1 - t);
            const QPointF shown = redCentre(frameAt(pane, 1000 + t * 2000));
            QVERIFY2(std::abs(shown.x() - expected.x()) <= 1.5
                         && std::abs(shown.y() - expected.y()) <= 1.5,
                     qPrintable(QString("t %1: centre at (%2, %3), expected (%4, %5)")
                                    .arg(t).arg(shown.x()).arg(shown.y())
                                    .arg(expected.x()).arg(expected.y())));
        }
        // Setting the drag direction also sets the item's dragAngle to the angle ItemProperties
        // gives for it.
        QCOMPARE(item->dragAngle, ItemProperties::angleOf(direction));
    }

    void framesGoingOnEqualFramesPaintedAnew()
    {
        setCanvas(320, 240, "#f0f0e0");
        const QString name = "bg-stripes.png";
        // Translucent stripes over the canvas colour make a cached frame that blends the
        // background twice, or not at all, differ from one painted anew.
        QImage stripes(200, 120, QImage::Format_ARGB32);
        stripes.fill(Qt::transparent);
        // The temporary painter ends with the statement, so the stripe is painted before the file
        // is saved.
        QPainter(&stripes).fillRect(0, 40, 200, 30, QColor(0, 128, 0, 100));
        QVERIFY(stripes.save(TEMP_WORK_PATH + name));

        Slide slide;
        ImageItem* scribbled = addItem(slide, scribbleSvg, QPoint(60, 50), STYLE_DRAW_BY_HAND,
                                       {0, 1200, 200, 0});
        scribbled->rotation = 17;
        scribbled->resize = 12;
        scribbled->update(true);
        // The turned and enlarged scribble has many strokes, so the cache is compared across many
        // partly drawn stages.
        QVERIFY(scribbled->paths.size() > 100);
        addItem(slide, bandsSvg, QPoint(200, 120), STYLE_DRAG_BY_HAND, {0, 400, 200, 100});
        addItem(slide, scribbleSvg, QPoint(150, 150), STYLE_DRAW, {100, 600, 300, 0});
        addItem(slide, bandsSvg, QPoint(100, 160), STYLE_FADE_IN, {0, 300, 0, 0});
        const int duration = slide.updateTimings();

        ProjectSettings::m_currentMode = MODE_PREVIEW;
        ProjectPane kept, anew;
        for (ProjectPane* pane : {&kept, &anew}) {
            attach(*pane, &slide);
            pane->backgroundFile = name;
        }
        // The second pane paints each frame anew; the first keeps whatever it caches from frame to
        // frame.
        anew.setFrameCacheEnabled(false);

        auto compareAt = [&](double now) {
            const QImage a = frameAt(kept, now);
            const QImage b = frameAt(anew, now);
            // Both frames are saved on a mismatch so the difference can be inspected.
            if (a != b) {
                a.save(scratch.filePath("kept.png"));
                b.save(scratch.filePath("anew.png"));
            }
            return a == b;
        };
        for (int now = 0; now <= duration + 80; now += 40)
            QVERIFY2(compareAt(now), qPrintable(QString("at %1 ms").arg(now)));
        // Time going back, an item moved, and a repaint at the same time.
        QVERIFY(compareAt(700));
        QVERIFY(compareAt(700));
        // Moving the item changes both position fields between frames, after which the kept pane
        // must match the one painted anew.
        scribbled->x += 7;
        scribbled->itempos.rx() += 7;
        QVERIFY(compareAt(740));
        QVERIFY(compareAt(900));
        // Reordering items and recomputing the schedule changes what plays when; the kept frames
        // must follow.
        slide.itemList.move(2, 0);
        slide.updateTimings();
        QVERIFY(compareAt(940));
        QVERIFY(compareAt(1300));
        // Resizing both widgets moves the canvas within them.
        kept.resize(420, 310);
        anew.resize(420, 310);
        QVERIFY(compareAt(1340));
    }

    void largePictureDrawnAtFullSize_data()
    {
        pictureInPlaceRows();
    }

    // A picture larger than the bound is rendered smaller and drawn at the
    // item's full size: a 5000 x 1000 item, red left half and blue right half,
    // its top edge at y 100 and its middle at x 200.
    void largePictureDrawnAtFullSize()
    {
        QFETCH(int, canvasMode);
        QFETCH(int, mode);
        QFETCH(double, now);
        setCanvas(320, 240, "#ffffff");
        // Made once: a picture at the bound is costly to render.
        if (!wideSlide) {
            const QString svg = writeFile(
                scratch.filePath("wide.svg"),
                "<svg xmlns='http://www.w3.org/2000/svg' width='5000' height='1000'>"
                "<rect width='2500' height='1000' fill='#ff0000'/>"
                "<rect x='2500' width='2500' height='1000' fill='#0000ff'/></svg>");
            wideSlide.reset(new Slide());
            // The item's left edge at -2300 puts the picture's middle, 2500 in, at x 200; its top
            // at y 100.
            addItem(*wideSlide, svg, QPoint(-2300, 100), mode);
        }
        BaseItem* item = wideSlide->itemList.first();
        // The held picture is a square of the maximum side, whatever the item's 5000 x 1000 shape.
        QCOMPARE(item->picture.size(), QSize(BaseItem::kMaxPictureSide, BaseItem::kMaxPictureSide));
        // The slide is built from the first row's mode, so each row sets its own mode here.
        item->drawingmode = mode;
        ProjectSettings::m_currentMode = canvasMode;
        ProjectPane pane;
        attach(pane, wideSlide.data());
        const QImage frame = frameAt(pane, now);
        // Row 97 is just above the item's top edge at 100 and stays white; rows 104 and 250 show
        // red left of x 200 and blue right of it, so the picture spans its full width and height.
        QCOMPARE(frame.pixelColor(170, 97), kWhite);
        QCOMPARE(frame.pixelColor(230, 97), kWhite);
        QCOMPARE(frame.pixelColor(170, 104), kRed);
        QCOMPARE(frame.pixelColor(230, 104), QColor(Qt::blue));
        QCOMPARE(frame.pixelColor(190, 250), kRed);
        QCOMPARE(frame.pixelColor(210, 250), QColor(Qt::blue));
    }

    void heldPictureDrawnAtFullSizeAndPlace_data()
    {
        pictureInPlaceRows();
    }

    // A slide whose budget holds its item's picture to a square of 60
    // pixels, against one that holds it whole (225): the frame and the
    // thumbnail show the 200 x 100 item, red left half and blue right half,
    // at its top-left (100, 100), as the whole picture shows it.
    void heldPictureDrawnAtFullSizeAndPlace()
    {
        QFETCH(int, canvasMode);
        QFETCH(int, mode);
        QFETCH(double, now);
        setCanvas(320, 240, "#ffffff");
        const QString svg = writeFile(
            scratch.filePath("halves.svg"),
            "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
            "<rect width='100' height='100' fill='#ff0000'/>"
            "<rect x='100' width='100' height='100' fill='#0000ff'/></svg>");
        Slide whole, held;
        // A budget of 60 * 60 * 4 bytes holds four bytes per pixel for a 60-pixel square.
        held.pictureBudget = 60 * 60 * 4;
        addItem(whole, svg, QPoint(100, 100), mode);
        BaseItem* item = addItem(held, svg, QPoint(100, 100), mode);
        QCOMPARE(whole.itemList.first()->picture.width(), 225);
        QCOMPARE(item->picture.width(), 60);
        // fullPictureSide still reports the side the whole picture would have, 225, while only 60
        // is held.
        QCOMPARE(item->fullPictureSide(), 225);

        // Away from the edges, which the smaller picture blurs, and from the
        // edit view's disc on the centre.
        const QPoint red[] = {{110, 110}, {110, 190}, {185, 110}};
        const QPoint blue[] = {{290, 110}, {290, 190}, {215, 190}};
        const QPoint white[] = {{94, 150}, {306, 150}, {150, 94}, {250, 206}};
        const QPoint thumbRed(36, 50), thumbBlue(80, 70);
        const QPoint thumbWhite[] = {{11, 60}, {105, 60}};
        ProjectSettings::m_currentMode = canvasMode;
        for (Slide* slide : {&whole, &held}) {
            const QString which = slide == &held ? "held" : "whole";
            ProjectPane pane;
            attach(pane, slide);
            const QImage frame = frameAt(pane, now);
            for (const QPoint& p : red)
                QVERIFY2(near(frame.pixelColor(p), kRed, 8), qPrintable(which + " " + text(frame.pixelColor(p))));
            for (const QPoint& p : blue)
                QVERIFY2(near(frame.pixelColor(p), QColor(Qt::blue), 8), qPrintable(which));
            for (const QPoint& p : white)
                QVERIFY2(frame.pixelColor(p) == kWhite, qPrintable(which + " " + text(frame.pixelColor(p))));
            // The picture's box: the same rows and columns, within the half
            // pixel of the smaller picture that its edges blur over (two
            // pixels here, three and three quarters to one of the picture).
            QRect box;
            // Any pixel whose red or green falls below 200 belongs to the red or blue picture; the
            // union of these pixels gives the picture's box.
            for (int y = 60; y < 240; ++y)
                for (int x = 60; x < 340; ++x)
                    if (frame.pixelColor(x, y).red() < 200 || frame.pixelColor(x, y).green() < 200)
                        box |= QRect(x, y, 1, 1);
            QVERIFY2(qAbs(box.left() - 100) <= 2 && qAbs(box.right() - 299) <= 2
                         && qAbs(box.top() - 100) <= 2 && qAbs(box.bottom() - 199) <= 2,
                     qPrintable(which + QString(" box %1,%2 to %3,%4").arg(box.left()).arg(box.top())
                                            .arg(box.right()).arg(box.bottom())));

            // Renders the slide's thumbnail, which must show the same halves and white margins as
            // the frame.
            pane.updateSlidePixmap();
            const QImage thumbnail = slide->thumbnail.toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(near(thumbnail.pixelColor(thumbRed), kRed, 8), qPrintable(which));
            QVERIFY2(near(thumbnail.pixelColor(thumbBlue), QColor(Qt::blue), 8), qPrintable(which));
            for (const QPoint& p : thumbWhite)
                QVERIFY2(thumbnail.pixelColor(p) == kWhite, qPrintable(which));
        }
    }

    void farReachingPictureDrawnInPlace_data()
    {
        QTest::addColumn<int>("canvasMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("strokesOnly");
        QTest::newRow("edit view, with its disc")
            << int(MODE_EDIT) << int(STYLE_DRAW_BY_HAND) << 0.0 << false;
        QTest::newRow("two of its three strokes drawn, with the hand")
            << int(MODE_PREVIEW) << int(STYLE_DRAW_BY_HAND) << 2400.0 << true;
        QTest::newRow("at rest after playing")
            << int(MODE_PREVIEW) << int(STYLE_DRAW_BY_HAND) << 4500.0 << false;
        QTest::newRow("fade in: opaque")
            << int(MODE_PREVIEW) << int(STYLE_FADE_IN) << 3500.0 << false;
        QTest::newRow("drag: in its place")
            << int(MODE_PREVIEW) << int(STYLE_DRAG) << 3500.0 << false;
    }

    // A picture that declares no size and whose triangle reaches 1.6e9
    // pixels, centred on the canvas: the triangle covers what lies right of
    // and above the item's diagonal, which its first line stroke follows.
    void farReachingPictureDrawnInPlace()
    {
        QFETCH(int, canvasMode);
        QFETCH(int, mode);
        QFETCH(double, now);
        QFETCH(bool, strokesOnly);
        setCanvas(320, 240, "#ffffff");
        const QString svg = writeFile(scratch.filePath("far.svg"),
                                      TestPictures::farReachingSvg("fill=\"#ff0000\""));
        Slide slide;
        // A probe item is read only to learn the picture's size, so that the real item can be
        // placed with its centre on (200, 150).
        ImageItem probe;
        probe.loadImage(svg);
        const QPoint centre(200, 150);
        BaseItem* item =
            addItem(slide, svg, centre - QPoint(probe.width / 2, probe.height / 2), mode);
        ProjectSettings::m_currentMode = canvasMode;
        ProjectPane pane;
        attach(pane, &slide);
        const QImage frame = frameAt(pane, now);
        QCOMPARE(item->itempos + QPoint(item->width / 2, item->height / 2), centre);

        // While only strokes show, the triangle's area stays white.
        const QColor upperRight = strokesOnly ? kWhite : kRed;
        QCOMPARE(frame.pixelColor(centre + QPoint(100, -100)), upperRight);
        QCOMPARE(frame.pixelColor(centre + QPoint(-100, 100)), kWhite);
        // The canvas's top-right corner, 3 pixels in, lies above the diagonal and shows the
        // triangle reaching it; the bottom-left stays white.
        QCOMPARE(frame.pixelColor(pane.canvasRect().topRight() + QPoint(-3, 3)), upperRight);
        QCOMPARE(frame.pixelColor(pane.canvasRect().bottomLeft() + QPoint(3, -3)), kWhite);
        if (strokesOnly) {
            // (60, 60) from the centre lies on the diagonal that the first stroke follows; red
            // falling below 160 there shows the stroke is drawn.
            const QColor onStroke = frame.pixelColor(centre + QPoint(60, 60));
            QVERIFY2(onStroke.red() < 160, qPrintable(text(onStroke)));
        }
        if (canvasMode == MODE_EDIT) {
            // The disc on the item's centre, left of its number, over the
            // picture as it shows at rest.
            const QPoint onDisc = centre - QPoint(15, 0);
            // A preview frame long after the slide ends shows the picture at rest, which the edit
            // view's translucent disc lies over.
            ProjectSettings::m_currentMode = MODE_PREVIEW;
            const QColor under = frameAt(pane, 10000).pixelColor(onDisc);
            const QColor disc = frame.pixelColor(onDisc);
            QVERIFY2(near(disc, over(under, pane.discFillColor), 3),
                     qPrintable(text(disc) + " over " + text(under)));
        }
    }

    // Frames of an export, cut from the picture kept from frame to frame,
    // also where nothing is drawn over it (before an item plays, while strokes
    // are drawn without a hand, after the last item), hold what a frame
    // painted anew holds.
    void exportFramesEqualFramesPaintedAnew()
    {
        setCanvas(320, 240, "#f0f0e0");
        Slide slide;
        // The timings leave spans where nothing is drawn: before the first item starts, between
        // items, and after the last.
        addItem(slide, scribbleSvg, QPoint(60, 50), STYLE_DRAW, {200, 800, 200, 200});
        addItem(slide, scribbleSvg, QPoint(180, 120), STYLE_DRAW_BY_HAND, {0, 600, 0, 0});
        addItem(slide, bandsSvg, QPoint(100, 110), STYLE_FADE_IN, {120, 200, 0, 280});
        const int duration = slide.updateTimings();

        // Both panes run in export mode; only the kept one has an encoder, and the other is
        // grabbed with its cache off.
        ProjectSettings::m_currentMode = MODE_EXPORT;
        ProjectPane kept, anew;
        attach(kept, &slide);
        attach(anew, &slide);
        anew.setFrameCacheEnabled(false);
        auto* encoder = new KeepingEncoder();
        kept.videoEncoder = encoder;
        QList<int> times;
        for (int now = 0; now <= duration + 40; now += 40) {
            // Each call renders one frame and hands it to the encoder, so the frame list follows
            // the times in order.
            kept.renderPreview(now);
            times << now;
        }
        QCOMPARE(encoder->frames.size(), times.size());
        for (int k = 0; k < times.size(); ++k) {
            // The frame painted anew is cut to the canvas rectangle, the part an export frame
            // holds.
            const QImage painted = frameAt(anew, times[k]).copy(anew.canvasRect());
            if (encoder->frames[k] != painted) {
                encoder->frames[k].save(scratch.filePath("exported.png"));
                painted.save(scratch.filePath("painted.png"));
            }
            QVERIFY2(encoder->frames[k] == painted, qPrintable(QString("at %1 ms").arg(times[k])));
        }
    }

    void exportFrameIsTheCanvasRectangle()
    {
        setCanvas(320, 240, "#ffffff");
        Slide slide;
        addItem(slide, scribbleSvg, QPoint(150, 100), STYLE_DRAW_BY_HAND);
        ProjectPane pane;
        attach(pane, &slide);
        // The pane is shown and exposed, so the frames come from a widget on screen.
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto* encoder = new KeepingEncoder();
        pane.videoEncoder = encoder;
        ProjectSettings::m_currentMode = MODE_EXPORT;
        // Three times inside the item's drawing window, from 1000 to 3000 with the default
        // timings.
        for (int now : {1000, 2000, 2040})
            pane.renderPreview(now);
        QCOMPARE(encoder->frames.size(), 3);
        // Grabs only the canvas rectangle of what the widget shows after the last render, to
        // compare with the last exported frame.
        const QImage shown = pane.grab(pane.canvasRect()).toImage().convertToFormat(
            QImage::Format_RGB32);
        const QImage& last = encoder->frames.last();
        QCOMPARE(last.format(), QImage::Format_RGB32);
        QCOMPARE(last.size(), QSize(320, 240));
        QCOMPARE(last, shown);
    }
};

// Creates the application and runs every private slot; the moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestProjectPaneRender)
#include "tst_projectpane_render.moc"
