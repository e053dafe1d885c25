#include "imageitem.h"
#include "pathitem.h"
#include "media.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "utils.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

// The asset libraries that the build lays out beside the program.
class TestLibraryContent : public QObject
{
    Q_OBJECT

    static QString library(const QString& kind) { return SCB_APP_DIR "/LIBRARY/" + kind; }

    static QStringList filesBelow(const QString& folder, const QStringList& filters)
    {
        QStringList files;
        QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    static QSet<QString> foldersOf(const QStringList& files)
    {
        QSet<QString> folders;
        for (const QString& f : files)
            folders.insert(QFileInfo(f).path());
        return folders;
    }

    // "codec|rate|channels|seconds" of the first sound stream and the file,
    // as ffprobe reads them.
    static QStringList soundStream(const QString& path)
    {
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=codec_name,sample_rate,channels:format=duration", "-of",
                            "compact=print_section=0:nokey=1", path});
        p.closeWriteChannel();
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified().split(QRegExp("[| ]"));
    }

private slots:
    void initTestCase()
    {
        Utils::clearTemp();
    }

    void everyLibraryPictureGivesStrokes()
    {
        const QStringList pictures = filesBelow(library("IMAGE"), {"*.svg"});
        QVERIFY2(pictures.size() >= 300, qPrintable(QString::number(pictures.size())));
        QVERIFY(foldersOf(pictures).size() >= 15);
        // Topic folders hold folders of their own.
        QVERIFY(QFileInfo(library("IMAGE/Animals/Bugs")).isDir());

        // Read by the program's stroke reader, as a click in the library has
        // it read; the picture is not rendered (the build's own check did
        // that), only its size is taken, so the whole library reads quickly.
        QStringList failed;
        for (const QString& file : pictures) {
            const QSize size = QSvgRenderer(file).defaultSize();
            ImageItem item;
            item.svgpath = Utils::getSecondsName("element-", ".svg");
            QVERIFY(QFile::copy(file, TEMP_WORK_PATH + item.svgpath));
            item.picture = QPixmap(1, 1); // the reader reads the strokes of a loaded picture
            item.parseSVG();
            const bool fits = size.width() > 0 && size.width() <= 640 && size.height() > 0
                              && size.height() <= 480;
            int drawn = 0;
            for (const PathItem* p : qAsConst(item.paths))
                drawn += p->kind != PATH_MOVE_TO && p->kind != PATH_ARC_TO;
            if (!fits || drawn == 0)
                failed << QFileInfo(file).fileName();
            QFile::remove(TEMP_WORK_PATH + item.svgpath);
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(", ")));
    }

    void backgroundsAreOurOwnJpegs()
    {
        const QStringList backgrounds = filesBelow(library("BACKGROUND"), {"*.jpg", "*.jpeg"});
        QCOMPARE(backgrounds.size(), 12);
        QCOMPARE(foldersOf(backgrounds).size(), 4);
        QSet<quint64> distinct;
        for (const QString& file : backgrounds) {
            const QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image.size(), QSize(1920, 1080));
            const QImage small = image.scaled(8, 8).convertToFormat(QImage::Format_RGB32);
            quint64 key = 0;
            for (int i = 0; i < 64; ++i)
                key = key * 31 + small.pixel(i % 8, i / 8);
            distinct.insert(key);
        }
        QCOMPARE(distinct.size(), 12);
    }

    void backgroundsCoverEveryCanvas_data()
    {
        QTest::addColumn<QString>("file");
        const QString folder = library("BACKGROUND");
        for (const QString& file : filesBelow(folder, {"*.jpg", "*.jpeg"}))
            QTest::newRow(qPrintable(QDir(folder).relativeFilePath(file))) << file;
    }

    // A background is drawn at its own size from the canvas's top-left: on
    // every canvas the settings offer, the largest included, the canvas
    // shows the picture's top-left part out to its right and bottom edges,
    // and none of the white canvas colour beside or below it.
    void backgroundsCoverEveryCanvas()
    {
        QFETCH(QString, file);
        const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!picture.isNull());
        Slide slide;
        ProjectPane pane;
        pane.currentSlide = &slide;
        pane.setBackground(file);
        for (const QSize& canvas : {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)}) {
            ProjectSettings::nCanvasWidth = canvas.width();
            ProjectSettings::nCanvasHeight = canvas.height();
            ProjectSettings::bgColor = "#FFFFFF";
            pane.resize(canvas + QSize(20, 20));
            const QImage frame = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect r = pane.canvasRect();
            QCOMPARE(r.size(), canvas);
            // The last column and the last row of the canvas.
            QVector<QPoint> edge;
            for (int y = 0; y < canvas.height(); ++y)
                edge << QPoint(canvas.width() - 1, y);
            for (int x = 0; x < canvas.width(); ++x)
                edge << QPoint(x, canvas.height() - 1);
            int differing = 0;
            int white = 0;
            for (const QPoint& p : qAsConst(edge)) {
                const QRgb shown = frame.pixel(r.topLeft() + p);
                differing += !picture.valid(p) || shown != picture.pixel(p);
                white += shown == qRgb(255, 255, 255);
            }
            QVERIFY2(differing == 0,
                     qPrintable(QString("%1x%2 canvas: %3 edge pixels are not the picture's, "
                                        "%4 of them white")
                                    .arg(canvas.width())
                                    .arg(canvas.height())
                                    .arg(differing)
                                    .arg(white)));
        }
        ProjectSettings::resetCanvasDefaults();
    }

    void musicIsShortStereoMp3()
    {
        const QStringList pieces = filesBelow(library("AUDIO"), {"*.mp3"});
        QVERIFY2(pieces.size() >= 3, qPrintable(QString::number(pieces.size())));
        for (const QString& file : pieces) {
            const QStringList stream = soundStream(file);
            QCOMPARE(stream.size(), 4);
            QCOMPARE(stream.mid(0, 3), QStringList({"mp3", "44100", "2"}));
            const double seconds = stream.at(3).toDouble();
            QVERIFY2(seconds > 15 && seconds < 40, qPrintable(QString::number(seconds)));
            // Heard, and not clipped.
            const double peak = TestMedia::maxAmplitude(file);
            QVERIFY2(peak > 0.3 && peak < 1.0, qPrintable(QString::number(peak)));
        }
    }
};

QTEST_MAIN(TestLibraryContent)
#include "tst_librarycontent.moc"
