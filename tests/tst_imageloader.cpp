/*
 * Tests the picture import window by driving its Browse, Add and Cancel buttons while a
 * FakePrompts object answers the file chooser, then checking the path field, the preview, the
 * files made in the working folder TEMP_WORK_PATH and the ImageItem sent through
 * addImageToProject. A bitmap is expected to become a canvas-scaled working copy and a traced SVG
 * sketch, while an SVG is copied unchanged. For huge pictures, main reruns this same program with
 * kChildPicture set, and that child only runs chooseAndAddInChild so its peak memory covers one
 * import. The canvas size lives in ProjectSettings statics, so init restores the defaults before
 * each test. The working folder is shared by all tests, and each test compares a name listing
 * taken before its import with one taken after, using newFiles.
 */
#include "cannyedgesvgwriter.h"
#include "edgepass.h"
#include "fakeprompts.h"
#include "imageitem.h"
#include "imageloader.h"
#include "pathitem.h"
#include "pictures.h"
#include "pngfiles.h"
#include "pngrowreader.h"
#include "processes.h"
#include "projectsettings.h"
#include "testfiles.h"
#include "utils.h"
#include "windowplacement.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextStream>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window as the image library shows it (after a reset), its file chooser
// answered by the test.
struct Session
{
    // Declared before the window, so it exists for the whole life of w: members are constructed in
    // declaration order and destroyed in reverse.
    FakePrompts prompts;
    ImageLoader w;

    // Puts the window in its nothing-chosen state; the window test shows that Add is enabled
    // before the first reset and disabled after it.
    Session() { w.reset(); }

    // Chooses a file through "Browse".
    void browse(const QString& answer)
    {
        // The answer is queued before the click because the click opens the chooser at once and
        // takes the next answer; an empty answer acts as a cancelled chooser.
        prompts.fileAnswers << answer;
        w.findChild<QPushButton*>("browseButton")->click();
    }
};

namespace {

// Set in the environment of a run of this program that only chooses the
// named picture in a picture import window and adds it, then prints its
// own peak memory and what it made.
const char* const kChildPicture = "SCB_CHILD_PICTURE";

// The child's side: Browse answered with the picture, then Add. Prints
// "peak <MB>", "item <w>x<h>" and, for each working copy of a bitmap,
// "copy <w>x<h> <grey at a quarter of its height> <grey at three quarters>".
int chooseAndAddInChild(const QString& picture)
{
    // Registered here as in initTestCase, because this child process never runs the test object.
    qRegisterMetaType<ImageItem*>();
    FakePrompts prompts;
    prompts.fileAnswers << picture;
    ImageLoader loader;
    loader.reset();
    // Owns whatever Add hands over, so the item is deleted on return; if nothing is emitted it
    // stays null and the output line is "item none".
    std::unique_ptr<ImageItem> item;
    QObject::connect(&loader, &ImageLoader::addImageToProject,
                     [&item](ImageItem* made) { item.reset(made); });
    // Both clicks run the whole choice and import before returning, so the peak read below covers
    // decoding and tracing.
    loader.findChild<QPushButton*>("browseButton")->click();
    loader.findChild<QPushButton*>("addButton")->click();

    QTextStream out(stdout);
    // The parent reads the peak from the first line and the item from the second, so this order
    // matters.
    out << TestProcesses::peakLine() << "\n";
    out << "item "
        << (item ? QString("%1x%2").arg(item->naturalWidth).arg(item->naturalHeight) : "none")
        << "\n";
    // Every PNG in the working folder is reported, sampled in the middle column; a file QImage
    // cannot load is skipped. For the huge grey PNG the parent expects "copy 640x640 255 40".
    for (const QString& name : QDir(TEMP_WORK_PATH).entryList({"*.png"}, QDir::Files)) {
        const QImage copy(TEMP_WORK_PATH + name);
        if (copy.isNull())
            continue;
        out << QString("copy %1x%2 %3 %4\n")
                   .arg(copy.width())
                   .arg(copy.height())
                   .arg(qGray(copy.pixel(copy.width() / 2, copy.height() / 4)))
                   .arg(qGray(copy.pixel(copy.width() / 2, copy.height() * 3 / 4)));
    }
    // The parent checks this exit code; everything else it learns comes from the printed lines.
    return 0;
}

} // namespace


// The "Load Image From PC" window, driven through its buttons.
class TestImageLoader : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole test object, holding the chosen source pictures; it is
    // removed with the object.
    QTemporaryDir scratch;

    static QPushButton* button(ImageLoader& w, const char* name)
    {
        // findChild returns null when no child has that object name, which the window test checks
        // before using the result.
        return w.findChild<QPushButton*>(name);
    }
    static QLineEdit* pathEdit(ImageLoader& w) { return w.findChild<QLineEdit*>("pathEdit"); }
    static QLabel* preview(ImageLoader& w) { return w.findChild<QLabel*>("previewLabel"); }
    static QPixmap previewPixmap(ImageLoader& w)
    {
        // Returns a copy of the label's pixmap; it is null when nothing is shown, as after reset.
        return preview(w)->pixmap(Qt::ReturnByValue);
    }

    // A picture with soft gradients, shapes and grain, like a photograph.
    static QImage photograph(QSize size)
    {
        // RGB32 has no alpha, and the gradient covers every pixel before the shapes go on.
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor(90, 140, 210));
        sky.setColorAt(1, QColor(230, 200, 160));
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        // A fixed seed, so every run draws the same ellipses and edge counts and sketch files stay
        // repeatable.
        QRandomGenerator random(7);
        for (int i = 0; i < 12; ++i) {
            painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(256)));
            // Ellipse width runs from an eighth to below three eighths of the picture width; for
            // 1600 wide that is 200 to 599, each ellipse two thirds as tall.
            const int w = size.width() / 8 + random.bounded(size.width() / 4);
            painter.drawEllipse(random.bounded(size.width()), random.bounded(size.height()), w,
                                w * 2 / 3);
        }
        painter.end();
        return image;
    }

    QString writePicture(const QString& name, const QImage& image, const char* format)
    {
        const QString path = scratch.filePath(name);
        // Creates subfolders for names such as "my.pictures/garden".
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Returns an empty path when saving fails, which callers check with QVERIFY.
        return image.save(path, format) ? path : QString();
    }

    static QStringList workingFiles()
    {
        // Sorted names only, so newFiles counts only new names, not files rewritten under an old
        // name.
        return QDir(TEMP_WORK_PATH).entryList(QDir::Files, QDir::Name);
    }

    // The files that appeared in the working folder since before.
    static QStringList newFiles(const QStringList& before)
    {
        // Only names missing from the earlier listing are kept.
        QStringList made;
        for (const QString& name : workingFiles())
            if (!before.contains(name))
                made << name;
        return made;
    }

    static void setCanvas(QSize size)
    {
        // These statics are global; a change lasts until init resets them before the next test.
        ProjectSettings::nCanvasWidth = size.width();
        ProjectSettings::nCanvasHeight = size.height();
    }

    static std::unique_ptr<ImageItem> takeItem(QSignalSpy& spy)
    {
        // Anything but exactly one emission gives null, so a second emission also fails the
        // caller's QVERIFY(item).
        if (spy.count() != 1)
            return nullptr;
        // Takes ownership of the emitted item so it is deleted when the test ends.
        return std::unique_ptr<ImageItem>(spy.takeFirst().at(0).value<ImageItem*>());
    }

private slots:
    void initTestCase()
    {
        // Every source picture is written here, so nothing works without it.
        QVERIFY(scratch.isValid());
        // QSignalSpy keeps signal arguments as QVariant, which needs ImageItem* registered.
        qRegisterMetaType<ImageItem*>();
        // Also called again by the test that removes the working folder, to bring it back.
        Utils::clearTemp();
    }

    // Runs before every test function and data row, so a canvas set by one test never reaches
    // another.
    void init() { ProjectSettings::resetCanvasDefaults(); }

    void hugePictureIsReadWithinBoundedMemory_data()
    {
        // The item column is the expected "item" line, "none" when Add makes nothing; an empty
        // copy column skips the copy check.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("copy");
        // Read whole, the first took 1.6 GB and the second 2.0 GB.
        QTest::newRow("an SVG of 126 bytes declaring 20000 x 20000")
            << "declared.svg" << "20000x20000" << QString();
        // Square: as wide as the canvas, the same picture.
        QTest::newRow("a grey PNG of 20000 x 20000")
            << "huge.png" << "640x640" << "copy 640x640 255 40";
        // Qt's reader would decode it whole (1.6 GB): it is not read at all.
        QTest::newRow("an XBM of 75 bytes named .png declaring 20000 x 20000")
            << "xbm.png" << "none" << QString();
    }

    // Each file declares 20000 x 20000, but only the measured peak of the child shows how much it
    // was really decoded.
    void hugePictureIsReadWithinBoundedMemory()
    {
        QFETCH(QString, name);
        QFETCH(QString, item);
        QFETCH(QString, copy);
        const QString path = scratch.filePath(name);
        // The kind of file is chosen from its name.
        if (name.endsWith(".svg")) {
            QVERIFY(!TestFiles::writeBytes(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "width=\"20000\" height=\"20000\"><rect "
                                           "width=\"20000\" height=\"20000\" fill=\"#2040a0\"/></svg>")
                          .isEmpty());
        } else if (name.startsWith("xbm")) {
            QVERIFY(!TestFiles::writeBytes(path, TestPictures::hugeXbm()).isEmpty());
        } else {
            QVERIFY(TestPictures::writeHugePng(path, 20000, 255, 40));
        }
        // Qt's reader reports the declared size from the header, proving each file claims 20000 x
        // 20000 before it is imported.
        QCOMPARE(QImageReader(path).size(), QSize(20000, 20000));

        // The peak is measured in a process of its own, which does nothing else.
        const TestProcesses::MeasuredRun run = TestProcesses::measureInChild({{kChildPicture, path}});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        const QStringList& lines = run.lines;
        const int peakMb = run.peakMb();
        // A peak of zero means no peak line was parsed; the child's lines are shown joined with
        // '|'.
        QVERIFY2(peakMb > 0, qPrintable(lines.join('|')));
        // The bound is whatever peakLimitMb gives for 300.
        QVERIFY2(peakMb < TestProcesses::peakLimitMb(300), qPrintable(QString("peak %1 MB").arg(peakMb)));
        qInfo("%s: peak %d MB", qPrintable(name), peakMb);
        // Index 1, since the peak line comes first.
        QCOMPARE(lines.value(1), "item " + item);
        // Only the PNG row names a copy line; the SVG and XBM rows have none to check.
        if (!copy.isEmpty())
            QVERIFY2(lines.contains(copy), qPrintable(lines.join('|')));
    }

    void pngRowsReadIntoASmallerPicture_data()
    {
        // Each row saves the same blocks from a different QImage format, so the PNG is written in
        // grey, palette, RGB, RGBA and 16-bit forms.
        QTest::addColumn<int>("format");
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
        QTest::newRow("palette") << int(QImage::Format_Indexed8);
        QTest::newRow("colour") << int(QImage::Format_RGB888);
        QTest::newRow("colour with alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("16-bit colour") << int(QImage::Format_RGBA64);
    }

    void pngRowsReadIntoASmallerPicture()
    {
        QFETCH(int, format);
        // Blocks of 10 x 10 pixels in four colours (grey ones for grey).
        QImage blocks(40, 30, QImage::Format_ARGB32);
        const QList<QRgb> colours{qRgb(250, 250, 250), qRgb(30, 30, 30), qRgb(200, 40, 40),
                                  qRgba(40, 90, 200, 255)};
        for (int y = 0; y < blocks.height(); ++y)
            for (int x = 0; x < blocks.width(); ++x)
                blocks.setPixel(x, y, colours.at((x / 10 + y / 10) % 4));
        const QImage original = blocks.convertToFormat(QImage::Format(format));
        const QString path = scratch.filePath(QString("blocks%1.png").arg(format));
        QVERIFY(original.save(path, "PNG"));
        // The expected picture is the file as Qt reads it back, so grey and palette rows are
        // compared against what the file really holds.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);

        // At its own size every pixel is the file's.
        QCOMPARE(PngRowReader::readScaled(path, QSize(40, 30)).convertToFormat(QImage::Format_ARGB32),
                 expected);
        // A tenth of the size: one pixel for each block.
        const QImage small =
            PngRowReader::readScaled(path, QSize(4, 3)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(small.size(), QSize(4, 3));
        // Blocks are uniform, so each small pixel must equal its block's centre: small (1, 2) is
        // compared with (15, 25), colour index 3.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(small.pixel(x, y), expected.pixel(x * 10 + 5, y * 10 + 5));
        // An empty target size gives a null image, as does a missing file below.
        QVERIFY(PngRowReader::readScaled(path, QSize()).isNull());
        QVERIFY(PngRowReader::readScaled(scratch.filePath("none.png"), QSize(4, 3)).isNull());
    }

    void window()
    {
        ImageLoader w;
        QCOMPARE(w.windowTitle(), QString("Load Image From PC"));
        QCOMPARE(w.minimumSize(), QSize(700, 500));
        QCOMPARE(w.maximumSize(), QSize(700, 500));
        // Compared before show, so the window places itself centred at construction.
        QCOMPARE(w.pos(), WindowPlacement::centredTopLeft(WindowPlacement::desktopRect(), w.size()));
        QCOMPARE(w.windowModality(), Qt::ApplicationModal);
        QVERIFY(w.windowFlags() & Qt::Dialog);
        QVERIFY(w.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        QVERIFY(!w.windowIcon().isNull());

        // Exactly these controls: no threshold controls for the user.
        QCOMPARE(w.findChildren<QPushButton*>().size(), 3);
        QCOMPARE(w.findChildren<QLineEdit*>().size(), 1);
        QCOMPARE(w.findChildren<QLabel*>().size(), 1);
        const QList<QPair<const char*, QString>> buttons{
            {"browseButton", "Browse"}, {"addButton", "Add"}, {"cancelButton", "Cancel"}};
        for (const auto& b : buttons) {
            QVERIFY2(button(w, b.first), b.first);
            QCOMPARE(button(w, b.first)->text(), b.second);
            QVERIFY2(!button(w, b.first)->icon().isNull(), b.first);
        }
        // These resource paths must exist in the built resources, not only be named in the code.
        for (const char* icon : {":/res/16.open.png", ":/res/16.add.png", ":/res/16.delete.png",
                                 ":/res/16.replace.png", ":/res/icon.png"})
            QVERIFY2(QFile::exists(icon), icon);
        QVERIFY(pathEdit(w)->isReadOnly());
        QVERIFY(preview(w)->hasScaledContents());

        // Laid out top to bottom: path row, preview, buttons.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(pathEdit(w)->geometry().bottom() < preview(w)->geometry().top());
        QVERIFY(preview(w)->geometry().bottom() < button(w, "addButton")->geometry().top());
        QVERIFY(preview(w)->height() > 350);
        w.close();

        // Enabled until the first reset, yet with nothing chosen Add makes nothing.
        QVERIFY(button(w, "addButton")->isEnabled());
        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        QCOMPARE(added.count(), 0);
        w.reset();
        // After reset, Add stays disabled until a picture is chosen.
        QVERIFY(!button(w, "addButton")->isEnabled());
    }

    void scaledSize_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("expected");
        // The rows fit a picture at least as wide as tall by width and a taller one by height,
        // truncating the other side; 3000 x 2000 on 640 x 480 gives 2000 * 640 / 3000 = 426.67, so
        // 426.
        const QSize vga(640, 480), hd(1280, 720), fullHd(1920, 1080);
        QTest::newRow("landscape fitted") << vga << QSize(1600, 1200) << QSize(640, 480);
        QTest::newRow("portrait: height fitted") << vga << QSize(600, 1200) << QSize(240, 480);
        QTest::newRow("square: width fitted, taller than the canvas")
            << vga << QSize(1000, 1000) << QSize(640, 640);
        QTest::newRow("small picture enlarged") << vga << QSize(320, 240) << QSize(640, 480);
        QTest::newRow("3:2 truncated") << vga << QSize(3000, 2000) << QSize(640, 426);
        QTest::newRow("one side fitted, the other beyond the canvas")
            << hd << QSize(800, 700) << QSize(1280, 1120);
        // Here the fitted side itself comes out one below the canvas, 1919 instead of 1920, and
        // the row pins that exact result.
        QTest::newRow("truncation gives one pixel less") << fullHd << QSize(4000, 3000)
                                                         << QSize(1919, 1440);
        // No width or no height gives an invalid QSize.
        QTest::newRow("no picture") << vga << QSize(0, 0) << QSize();
        QTest::newRow("no width") << vga << QSize(0, 300) << QSize();
        // A portrait sliver is fitted by height: its width 1 * 480 / 1000 truncates to 0 and its
        // height to 479, a size that is not QSize() yet has no width.
        QTest::newRow("a sliver scales to no width") << vga << QSize(1, 1000) << QSize(0, 479);
    }

    void scaledSize()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, picture);
        QFETCH(QSize, expected);
        QCOMPARE(ImageLoader::scaledSize(picture, canvas), expected);
    }

    void workingSuffix_data()
    {
        // The suffix is taken after the last dot of the file name only, dot included, case kept; a
        // dot in a folder gives none.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("lower case") << "/home/u/Pictures/beach.jpg" << ".jpg";
        QTest::newRow("case kept") << "/home/u/Pictures/BEACH.JPG" << ".JPG";
        QTest::newRow("last dot") << "/home/u/Pictures/beach.old.png" << ".png";
        QTest::newRow("dot in a folder only") << "/home/u/my.pictures/beach" << "";
    }

    void workingSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, suffix);
        QCOMPARE(ImageLoader::workingSuffix(chosen), suffix);
    }

    void bitmapBecomesSketchItem_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("scaled");
        // The small JPEG is wider than tall, so it is fitted by width: 320 x 240 on a 1280-wide
        // canvas gives 1280 x 960.
        QTest::newRow("landscape JPEG") << QSize(640, 480) << QSize(1600, 1200) << "beach.jpg"
                                        << "JPEG" << QSize(640, 480);
        QTest::newRow("portrait PNG, upper-case suffix") << QSize(640, 480) << QSize(600, 1200)
                                                         << "TOWER.PNG" << "PNG" << QSize(240, 480);
        QTest::newRow("small .jpeg enlarged on a wide canvas")
            << QSize(1280, 720) << QSize(320, 240) << "small.jpeg" << "JPEG" << QSize(1280, 960);
        QTest::newRow("folder with a dot, name without suffix")
            << QSize(640, 480) << QSize(800, 600) << "my.pictures/garden" << "PNG"
            << QSize(640, 480);
    }

    void bitmapBecomesSketchItem()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, picture);
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QSize, scaled);
        const QString chosen = writePicture(name, photograph(picture), qPrintable(format));
        QVERIFY(!chosen.isEmpty());
        // Set before Browse, since the scale is fixed when the picture is chosen (see
        // canvasSizeOfTheChoiceCounts).
        setCanvas(canvas);

        Session s;
        ImageLoader& w = s.w;
        w.show();
        const QStringList before = workingFiles();
        s.browse(chosen);

        // Exactly one prompt; FakePrompts records its text as the start folder and the filter
        // joined by '|'.
        QCOMPARE(s.prompts.asked.size(), 1);
        QCOMPARE(s.prompts.asked[0].title, QString("Choose Image"));
        QCOMPARE(s.prompts.asked[0].text,
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     + "|Image Files (*.jpg *.jpeg *.png *.svg)");
        QCOMPARE(pathEdit(w)->text(), chosen);
        QVERIFY(button(w, "addButton")->isEnabled());

        // The working copy: the canvas-sized picture, suffix as chosen.
        const QStringList copies = newFiles(before);
        QCOMPARE(copies.size(), 1);
        const QString suffix = ImageLoader::workingSuffix(chosen);
        // Same dot count as the suffix, so no dot from the chosen name or folder reaches the
        // copy's name; "my.pictures/garden" gives a copy with no dot at all.
        QVERIFY2(copies[0].startsWith("element-") && copies[0].endsWith(suffix)
                     && copies[0].count('.') == suffix.count('.'),
                 qPrintable(copies[0]));
        QImageReader copy(TEMP_WORK_PATH + copies[0]);
        QCOMPARE(copy.size(), scaled);
        // The reader's format, upper-cased, must match the format the source was saved in.
        QCOMPARE(QString(copy.format()).toUpper(), format);

        // The preview shows the edges: white, with the picture's colours on them.
        const QImage shown = previewPixmap(w).toImage();
        QCOMPARE(shown.size(), scaled);
        const int edges = TestFiles::countNotWhite(shown);
        // Between 200 and a fifth of the area: edges were traced, but the preview is neither blank
        // nor the filled picture.
        QVERIFY2(edges > 200 && edges < shown.width() * shown.height() / 5,
                 qPrintable(QString::number(edges)));

        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        const std::unique_ptr<ImageItem> item = takeItem(added);
        QVERIFY(item);
        // A successful Add hides the window.
        QVERIFY(!w.isVisible());
        QCOMPARE(QSize(item->width, item->height), scaled);
        QVERIFY(item->svgpath.startsWith("element-") && item->svgpath.endsWith(".svg"));
        // A bare name, resolved against the working folder as the read below does.
        QVERIFY(Utils::isBareFileName(item->svgpath));
        QVERIFY(!item->picture.isNull());
        QVERIFY(item->paths.size() > 100);
        // Each polyline starts with a move, and every point lies inside the scaled picture.
        QCOMPARE(item->paths.first()->kind, int(PATH_MOVE_TO));
        int moves = 0;
        for (const PathItem* p : qAsConst(item->paths)) {
            QVERIFY(p->kind == PATH_MOVE_TO || p->kind == PATH_LINE_TO);
            QVERIFY(p->values[0] >= 0 && p->values[0] < scaled.width());
            QVERIFY(p->values[1] >= 0 && p->values[1] < scaled.height());
            moves += p->kind == PATH_MOVE_TO;
        }
        // Each polyline is kept only from 11 line points on.
        QVERIFY(item->paths.size() >= moves * 12);
        const QByteArray svg = TestFiles::readAll(TEMP_WORK_PATH + item->svgpath);
        QVERIFY(svg.startsWith("<svg version=\"1.1\" baseProfile=\"tiny\""));
        QVERIFY(svg.contains(QString("viewBox=\"0 0 %1 %2\"")
                                 .arg(scaled.width())
                                 .arg(scaled.height())
                                 .toLatin1()));
    }

    // The picture that the sketch embeds is made while the preview shows; the
    // file is the one that tracing the working copy at "Add" would write, for
    // the last choice only.
    void sketchEmbedsTheLastChoice()
    {
        const QString first = writePicture("first.jpg", photograph(QSize(1600, 1200)), "JPEG");
        const QString second = writePicture("second.png", photograph(QSize(600, 1200)), "PNG");
        Session s;
        ImageLoader& w = s.w;
        s.browse(first);
        // Taken after the first choice, so the only new file is the working copy of the second.
        const QStringList before = workingFiles();
        s.browse(second);
        const QStringList copies = newFiles(before);
        QCOMPARE(copies.size(), 1);
        const QString workingCopy = TEMP_WORK_PATH + copies[0];

        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        const std::unique_ptr<ImageItem> item = takeItem(added);
        QVERIFY(item);
        // The second picture's size, 600 x 1200 fitted by height on the default canvas.
        QCOMPARE(QSize(item->width, item->height), QSize(240, 480));

        const QString direct = scratch.filePath("direct.svg");
        // Tracing the working copy directly with EdgePass and CannyEdgeSVGWriter must give the
        // same bytes as the item's sketch, so Add used the last choice only.
        QVERIFY(CannyEdgeSVGWriter().save(QImageReader(workingCopy).read(),
                                          EdgePass().run(workingCopy), direct));
        QCOMPARE(TestFiles::readAll(TEMP_WORK_PATH + item->svgpath), TestFiles::readAll(direct));
    }

    void svgIsImportedUnchanged()
    {
        const QByteArray drawing =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"90\">"
            "<polyline points=\"10 10 50 40 110 20\" fill=\"none\" stroke=\"#a03020\"/>"
            "<rect x=\"20\" y=\"50\" width=\"30\" height=\"20\" fill=\"#2040a0\"/></svg>\n";
        // Upper-case suffix on purpose: the copy keeps ".SVG" while the item's file ends in
        // ".svg".
        const QString chosen = TestFiles::writeBytes(scratch.filePath("Drawing.SVG"), drawing);
        // A large canvas, yet the preview and item stay 120 x 90: an SVG is not scaled to the
        // canvas.
        setCanvas(QSize(1920, 1080));

        Session s;
        ImageLoader& w = s.w;
        const QStringList before = workingFiles();
        s.browse(chosen);
        QVERIFY(button(w, "addButton")->isEnabled());
        QCOMPARE(previewPixmap(w).size(), QSize(120, 90));
        const QStringList copies = newFiles(before);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies[0].endsWith(".SVG"));
        // The working copy is byte for byte the chosen file.
        QCOMPARE(TestFiles::readAll(TEMP_WORK_PATH + copies[0]), drawing);

        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        const std::unique_ptr<ImageItem> item = takeItem(added);
        QVERIFY(item);
        QVERIFY(item->svgpath.endsWith(".svg"));
        QCOMPARE(TestFiles::readAll(TEMP_WORK_PATH + item->svgpath), drawing);
        QCOMPARE(QSize(item->width, item->height), QSize(120, 90));
        // Polyline: a move and two lines; rect: a move and three lines.
        QCOMPARE(item->paths.size(), 7);
        // No sketch of it was made.
        for (const QString& name : newFiles(before))
            QVERIFY2(name == copies[0] || name == item->svgpath, qPrintable(name));
    }

    void unreadableBitmapDisablesAdd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unreadable");
        // Four rows must warn; the sliver reads but scales to no width, so it disables Add
        // silently.
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("no picture in here") << true;
        QTest::newRow("empty file") << "empty.png" << QByteArray("") << true;
        // A null byte array means no file is written, unlike the empty but non-null array above,
        // which writes an empty file.
        QTest::newRow("missing file") << "missing.png" << QByteArray() << true;
        QByteArray cut = PngFiles::bytes(PngFiles::Kind(), QSize(5000, 300));
        // Half the bytes of a 5000 x 300 PNG, so its header reads but its rows stop early.
        cut.truncate(cut.size() / 2);
        QTest::newRow("a PNG past the picture bound, cut short") << "cut.png" << cut << true;
        QTest::newRow("a sliver that scales to no width")
            << "sliver.png" << TestPictures::pngBytes(Qt::red, QSize(1, 1000)) << false;
    }

    // A picture that cannot be read is named in a warning; one that reads
    // but scales to nothing is not.
    void unreadableBitmapDisablesAdd()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unreadable);
        const QString good = writePicture("good.jpg", photograph(QSize(800, 600)), "JPEG");
        const QString bad = bytes.isNull() ? scratch.filePath(name)
                                           : TestFiles::writeBytes(scratch.filePath(name), bytes);

        Session s;
        ImageLoader& w = s.w;
        // A good choice first, so a later disabled Add shows that the bad choice dropped it.
        s.browse(good);
        QVERIFY(button(w, "addButton")->isEnabled());
        QCOMPARE(s.prompts.count("warning"), 0);
        s.browse(bad);
        // The path field still shows the bad choice.
        QCOMPARE(pathEdit(w)->text(), bad);
        QVERIFY(!button(w, "addButton")->isEnabled());
        QCOMPARE(s.prompts.count("warning"), unreadable ? 1 : 0);
        if (unreadable) {
            QCOMPARE(s.prompts.asked.last().title, QString("Load Image From PC"));
            QCOMPARE(s.prompts.asked.last().text,
                     QString("The picture %1 could not be read.").arg(bad));
        }

        // Not even a direct call traces the earlier picture again.
        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        // Invoked by name, bypassing the disabled button; it returns true only if the slot exists
        // and ran.
        QVERIFY(QMetaObject::invokeMethod(&w, "OnAdd"));
        QCOMPARE(added.count(), 0);
    }

    // Read pass by pass into the picture that items are held at: red on the
    // left, blue on the right.
    void largeInterlacedPngIsTaken()
    {
        // Red left half and blue right half, so samples in each half tell whether the rows were
        // placed correctly.
        QImage halves(5000, 300, QImage::Format_RGB32);
        halves.fill(Qt::red);
        QPainter(&halves).fillRect(2500, 0, 2500, 300, Qt::blue);
        const QString chosen = scratch.filePath("interlaced.png");
        // Written interlaced, as the test name says, to make the import read the rows pass by
        // pass.
        QVERIFY(PngFiles::writeImage(chosen, halves, true));
        // Drops this test's copy of the pixels before the import.
        halves = QImage();

        Session s;
        ImageLoader& w = s.w;
        const QStringList before = workingFiles();
        s.browse(chosen);
        QCOMPARE(s.prompts.count("warning"), 0);
        QVERIFY(button(w, "addButton")->isEnabled());
        const QStringList copies = newFiles(before);
        QCOMPARE(copies.size(), 1);
        const QImage copy(TEMP_WORK_PATH + copies[0]);
        // Wider than tall, so fitted by width: 300 * 640 / 5000 = 38.4, truncated to 38.
        QCOMPARE(copy.size(), QSize(640, 38));
        // x 160 and 480 are the middles of the left and right halves; y 19 is the middle row.
        QCOMPARE(copy.pixelColor(160, 19), QColor(Qt::red));
        QCOMPARE(copy.pixelColor(480, 19), QColor(Qt::blue));

        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        const std::unique_ptr<ImageItem> item = takeItem(added);
        QVERIFY(item);
        QCOMPARE(QSize(item->width, item->height), QSize(640, 38));
    }

    void cancelledChoiceKeepsWhatWasShown()
    {
        const QString chosen = writePicture("kept.png", photograph(QSize(640, 480)), "PNG");
        Session s;
        ImageLoader& w = s.w;
        s.browse(chosen);
        const QImage shown = previewPixmap(w).toImage();
        QVERIFY(button(w, "addButton")->isEnabled());

        // An empty answer is a cancelled chooser: Add goes off while the path and preview stay as
        // they were.
        s.browse(QString());
        QVERIFY(!button(w, "addButton")->isEnabled());
        QCOMPARE(pathEdit(w)->text(), chosen);
        QCOMPARE(previewPixmap(w).toImage(), shown);

        // Only reset clears the path and preview.
        w.reset();
        QCOMPARE(pathEdit(w)->text(), QString());
        QVERIFY(previewPixmap(w).isNull());
    }

    void cancelLeavesNoItem()
    {
        const QString chosen = writePicture("cancelled.png", photograph(QSize(640, 480)), "PNG");
        Session s;
        ImageLoader& w = s.w;
        w.show();
        const QStringList before = workingFiles();
        s.browse(chosen);
        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "cancelButton")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(added.count(), 0);
        // The working copy made at Browse is left behind even though nothing is added.
        QCOMPARE(newFiles(before).size(), 1);
    }

    void canvasSizeOfTheChoiceCounts()
    {
        const QString chosen = writePicture("choice.jpg", photograph(QSize(1600, 1200)), "JPEG");
        Session s;
        ImageLoader& w = s.w;
        s.browse(chosen);
        // Changed after the choice but before Add; the item keeps the 640 x 480 fitted to the
        // default canvas at Browse time.
        setCanvas(QSize(1920, 1080));
        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        const std::unique_ptr<ImageItem> item = takeItem(added);
        QVERIFY(item);
        QCOMPARE(QSize(item->width, item->height), QSize(640, 480));
    }

    void sketchThatCannotBeWrittenMakesNoItem()
    {
        const QString chosen = writePicture("lost.png", photograph(QSize(640, 480)), "PNG");
        Session s;
        ImageLoader& w = s.w;
        w.show();
        s.browse(chosen);
        // Without the working folder the sketch cannot be written at Add.
        QVERIFY(Utils::removeDir(TEMP_WORK_PATH));
        QSignalSpy added(&w, &ImageLoader::addImageToProject);
        button(w, "addButton")->click();
        // Put back before any check, so a failing check cannot leave later tests without the
        // folder.
        Utils::clearTemp();
        QCOMPARE(added.count(), 0);
        // On failure the window stays open and emits nothing.
        QVERIFY(w.isVisible());
    }
};

int main(int argc, char** argv)
{
    // A QApplication because the window and its controls are widgets.
    QApplication app(argc, argv);
    // Fixes the DPI so layout sizes do not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // In the child run, only the import is done and measured; the test object is never created.
    if (qEnvironmentVariableIsSet(kChildPicture))
        return chooseAndAddInChild(qEnvironmentVariable(kChildPicture));
    TestImageLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_imageloader.moc"
