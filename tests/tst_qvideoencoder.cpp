/*
 * Exercises QVideoEncoder from end to end. Each test creates a file, hands the encoder images or
 * timestamps, and closes it. The result is then checked by running the ffprobe and ffmpeg
 * command-line tools as child processes. Probe helpers turn their text output into maps and frame
 * lists, and decoding helpers read back the colour at the picture centre, which closeTo compares
 * within a tolerance. InspectedEncoder reads the encoder's own YUV frame, so the colour conversion
 * and the sliced conversion can be checked byte for byte. The encoder's "Frame# n" debug lines are
 * declared beforehand with expectFrameLogs.
 */
#include "filesizelimit.h"
#include "qvideoencoder.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Only for reading the converted YUV planes; the library itself is not
// linked to the test.
extern "C" {
#include <libavutil/frame.h>
}

// Lets a QImage::Format data column be stored in a row and fetched with QFETCH.
Q_DECLARE_METATYPE(QImage::Format)

namespace {

// Both are looked up on the search path, and initTestCase stops the run when either is absent.
const char *const ffmpegProgram = "ffmpeg";
const char *const ffprobeProgram = "ffprobe";

// A file name made from the current data row, without spaces or colons.
QString fileNameFor(const QString &prefix, const QString &suffix)
{
    // Each run of characters other than letters and digits becomes one '-'. With "colours" and
    // ".mp4", the row "key frame every 12 frames" gives "colours-key-frame-every-12-frames.mp4",
    // so every row writes its own file.
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    tag.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    return prefix + '-' + tag + suffix;
}

QImage filledImage(int width, int height, const QColor &colour,
                   QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Waits with no time limit. A failing run is only logged as a warning and its standard output is
// returned regardless, so the failure shows up as missing or wrong values in the checks that
// follow.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
    return process.readAllStandardOutput();
}

// What ffprobe reports about the file's container and first video stream,
// with the frames counted by decoding them.
QMap<QString, QString> probeStream(const QString &file)
{
    // The stream section gives the codec, size, rates and frame count, and the format section
    // gives the container name and duration. So "duration" here is the container's. nb_read_frames
    // is filled only because -count_frames decodes the whole stream.
    const QByteArray output = runTool(ffprobeProgram, {
        "-v", "error", "-count_frames", "-select_streams", "v:0",
        "-show_entries",
        "stream=codec_name,profile,width,height,r_frame_rate,avg_frame_rate,nb_read_frames"
        ":format=format_name,duration",
        "-of", "default=noprint_wrappers=1", file});
    QMap<QString, QString> values;
    for (const QByteArray &line : output.split('\n')) {
        // equals > 0 skips lines with no '=' and lines that start with one. Only the first '='
        // splits, so a value may itself contain '='.
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)),
                          QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return values;
}

// One decoded frame as ffprobe reports it; time stays -1 when a line carries no pts_time.
struct DecodedFrame
{
    double time = -1;
    bool key = false;
};

QVector<DecodedFrame> probeFrames(const QString &file)
{
    // compact=p=0 prints each frame as one line such as "key_frame=1|pts_time=0.040000", without
    // the section name in front.
    const QByteArray output = runTool(ffprobeProgram, {
        "-v", "error", "-select_streams", "v:0",
        "-show_entries", "frame=key_frame,pts_time", "-of", "compact=p=0", file});
    QVector<DecodedFrame> frames;
    for (const QByteArray &line : output.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        DecodedFrame frame;
        for (const QByteArray &field : line.trimmed().split('|')) {
            // mid(10) and mid(9) skip the ten characters of "key_frame=" and the nine of
            // "pts_time=".
            if (field.startsWith("key_frame="))
                frame.key = field.mid(10) == "1";
            else if (field.startsWith("pts_time="))
                frame.time = field.mid(9).toDouble();
        }
        frames.append(frame);
    }
    return frames;
}

// The colour at the centre of the picture that the real ffmpeg decodes at
// the given time.
QColor decodedCentre(const QString &file, double seconds, int width, int height)
{
    // -ss before -i seeks in the input. Exactly one frame is then written to standard output as
    // packed RGB, three bytes per pixel.
    const QByteArray rgb = runTool(ffmpegProgram, {
        "-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", file,
        "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    // A failed or short decode yields an invalid colour, which closeTo never accepts.
    if (rgb.size() != width * height * 3)
        return QColor();
    // For 640x480 the centre is row 240, column 320, at byte (240 * 640 + 320) * 3 = 461760.
    const int offset = ((height / 2) * width + width / 2) * 3;
    return QColor(quint8(rgb[offset]), quint8(rgb[offset + 1]), quint8(rgb[offset + 2]));
}

// The colour at the centre of every frame, in one run of ffmpeg.
QList<QColor> decodedCentres(const QString &file, int width, int height)
{
    // Each frame is cropped to a 2x2 block whose top-left pixel is the picture centre. Every frame
    // therefore gives 2 * 2 * 3 = 12 bytes, of which only the first pixel is kept.
    const QByteArray rgb = runTool(ffmpegProgram, {
        "-v", "error", "-i", file,
        "-vf", QString("crop=2:2:%1:%2").arg(width / 2).arg(height / 2),
        "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    QList<QColor> centres;
    // A trailing part of a block shorter than 12 bytes is ignored.
    for (int offset = 0; offset + 12 <= rgb.size(); offset += 12)
        centres << QColor(quint8(rgb[offset]), quint8(rgb[offset + 1]), quint8(rgb[offset + 2]));
    return centres;
}

// Drops the debug lines of a run of frames, from every thread.
class QuietDebug
{
public:
    // The handler is process-wide, so it also catches lines logged by the encoder's worker
    // threads. The destructor puts the previous handler back.
    QuietDebug() { forward = qInstallMessageHandler(&QuietDebug::handle); }
    ~QuietDebug() { qInstallMessageHandler(forward); }

private:
    // A handler is a plain function pointer with no object, so it reaches the previous handler
    // through the static below.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Warnings and worse are passed on, so QtTest still sees them.
        if (type != QtDebugMsg)
            forward(type, context, text);
    }
    // Shared by every QuietDebug, so only one should be alive at a time.
    static QtMessageHandler forward;
};

QtMessageHandler QuietDebug::forward = nullptr;

bool closeTo(const QColor &actual, const QColor &expected)
{
    // Per channel on 0 to 255, allowing for the small shift that lossy coding gives a flat colour.
    // An invalid colour from a failed decode always fails.
    const int tolerance = 12;
    return actual.isValid()
        && qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

void expectFrameLogs(int first, int last)
{
    // Each declared line must arrive while the test runs, or the test fails. The range is
    // inclusive, so (1, 50) declares 50 lines.
    for (int n = first; n <= last; ++n)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Frame# %1").arg(n)));
}

// Gives the tests a view of the YUV picture the converters write.
class InspectedEncoder : public QVideoEncoder
{
public:
    // Rows lie linesize bytes apart, which may be more than the plane's width, so a sample is
    // addressed through linesize.
    int sample(int plane, int x, int y) const
    {
        return yuvFrame->data[plane][y * yuvFrame->linesize[plane] + x];
    }

    // The Y, U and V planes of the image as libswscale converts it with the
    // given number of slice threads.
    QByteArray convertedPlanes(const QImage &image, int threads)
    {
        // convertImage_sws reads conversionThreads, so it has to be set before the call.
        conversionThreads = threads;
        if (!convertImage_sws(image))
            return QByteArray();
        QByteArray planes;
        for (int plane = 0; plane < 3; ++plane) {
            // U and V are half as wide and half as high as Y. A 640x480 picture therefore gives
            // 307200 + 2 * 76800 = 460800 bytes. Only the visible bytes of each row are copied,
            // which leaves row padding out of the comparison.
            const int shift = plane == 0 ? 0 : 1;
            for (int y = 0; y < int(getHeight()) >> shift; ++y)
                planes.append(reinterpret_cast<const char *>(yuvFrame->data[plane])
                                  + y * yuvFrame->linesize[plane],
                              int(getWidth()) >> shift);
        }
        return planes;
    }
};

// A picture with something in every row: a gradient, noise, and antialiased
// lines and text at slants, like a frame of a sketch.
QImage busyImage(int width, int height, quint32 seed)
{
    // The same seed always gives the same picture.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Red follows x, green follows y, and blue is noise.
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 255) / width, (y * 255) / height, int(random.bounded(256)));
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Forty antialiased lines of random colour, 1 to 6 pixels wide, between random points.
    for (int k = 0; k < 40; ++k) {
        painter.setPen(QPen(QColor::fromRgb(random.generate()), 1 + random.bounded(6)));
        painter.drawLine(QPointF(random.bounded(width), random.bounded(height)),
                         QPointF(random.bounded(width), random.bounded(height)));
    }
    painter.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, "Scribeo");
    return image;
}

} // namespace

class TestQVideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void encodesColouredFrames_data();
    void encodesColouredFrames();
    void sizeTable_data();
    void sizeTable();
    void refusesWrongImage_data();
    void refusesWrongImage();
    void closeTwice();
    void encodeBeforeCreateFile();
    void secondFileLeavesBothPlayable();
    void unwritablePath_data();
    void unwritablePath();
    void unknownExtensionFallsBackToMpeg();
    void callerTimestampsPlaceFrames();
    void convertImageFormulas_data();
    void convertImageFormulas();
    void slicedConversionMatchesWholeConversion_data();
    void slicedConversionMatchesWholeConversion();
    void imageMayChangeOnceHandedOver_data();
    void imageMayChangeOnceHandedOver();
    void failedWriteIsReported();

private:
    // Holds every file the tests write; it must be valid, which initTestCase checks first.
    QTemporaryDir dir;
};

void TestQVideoEncoder::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(ffmpegProgram).isEmpty(), "ffmpeg is needed");
    QVERIFY2(!QStandardPaths::findExecutable(ffprobeProgram).isEmpty(), "ffprobe is needed");
}

void TestQVideoEncoder::encodesColouredFrames_data()
{
    // The key-frame interval handed to createFile and checked against the decoded key frames.
    QTest::addColumn<unsigned>("gop");
    QTest::addColumn<QImage::Format>("format");

    QTest::newRow("export settings: every frame a key frame") << 1u << QImage::Format_RGB32;
    QTest::newRow("ARGB32 images") << 1u << QImage::Format_ARGB32;
    QTest::newRow("key frame every 12 frames") << 12u << QImage::Format_RGB32;
}

void TestQVideoEncoder::encodesColouredFrames()
{
    QFETCH(unsigned, gop);
    QFETCH(QImage::Format, format);

    const QString file = dir.filePath(fileNameFor("colours", ".mp4"));
    const QImage red = filledImage(640, 480, Qt::red, format);
    const QImage blue = filledImage(640, 480, Qt::blue, format);

    QVideoEncoder encoder;
    // The gop value and the rate of 25 frames per second are the ones probed below.
    QVERIFY(encoder.createFile(file, 640, 480, 0, gop, 25));
    QVERIFY(encoder.isOk());
    // Fifty encodeImage calls log Frame# 1 to Frame# 50.
    expectFrameLogs(1, 50);
    for (int k = 0; k < 50; ++k)
        QVERIFY(encoder.encodeImage(k < 25 ? red : blue) >= 0);
    QVERIFY(encoder.close());
    // After close the encoder no longer reports itself ok.
    QVERIFY(!encoder.isOk());

    const QMap<QString, QString> stream = probeStream(file);
    QCOMPARE(stream.value("codec_name"), QString("h264"));
    QCOMPARE(stream.value("profile"), QString("High"));
    QCOMPARE(stream.value("width"), QString("640"));
    QCOMPARE(stream.value("height"), QString("480"));
    QCOMPARE(stream.value("r_frame_rate"), QString("25/1"));
    QCOMPARE(stream.value("avg_frame_rate"), QString("25/1"));
    QVERIFY2(stream.value("format_name").contains("mp4"), qPrintable(stream.value("format_name")));
    QCOMPARE(stream.value("nb_read_frames"), QString("50"));
    // Fifty frames at 25 per second last 2.0 s.
    QCOMPARE(stream.value("duration").toDouble(), 2.0);

    const QVector<DecodedFrame> frames = probeFrames(file);
    QCOMPARE(frames.size(), 50);
    int sinceKey = 0;
    for (int k = 0; k < frames.size(); ++k) {
        // Each frame starts 1000 / 25 = 40 ms after the one before, so frame k is at k * 40 ms.
        QCOMPARE(qRound(frames[k].time * 1000), k * 40);
        sinceKey = frames[k].key ? 0 : sinceKey + 1;
        QVERIFY2(k > 0 || frames[k].key, "the first frame is a key frame");
        // sinceKey counts frames since the last key frame. With gop 12, at most 11 may follow a
        // key frame before the next one; with gop 1, every frame must be a key frame.
        QVERIFY2(sinceKey < int(gop), qPrintable(QString("frame %1 too far from a key frame").arg(k)));
    }

    // 0.5 s falls in the 25 red frames and 1.5 s in the blue ones. 1.96 s is the last frame, 49 *
    // 40 ms.
    QVERIFY(closeTo(decodedCentre(file, 0.5, 640, 480), Qt::red));
    QVERIFY(closeTo(decodedCentre(file, 1.5, 640, 480), Qt::blue));
    QVERIFY(closeTo(decodedCentre(file, 1.96, 640, 480), Qt::blue));
}

void TestQVideoEncoder::sizeTable_data()
{
    QTest::addColumn<unsigned>("width");
    QTest::addColumn<unsigned>("height");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("642x480: width not a multiple of 8") << 642u << 480u << false;
    QTest::newRow("640x484: height not a multiple of 8") << 640u << 484u << false;
    QTest::newRow("640x480") << 640u << 480u << true;
    QTest::newRow("1280x720") << 1280u << 720u << true;
    QTest::newRow("1920x1080") << 1920u << 1080u << true;
}

void TestQVideoEncoder::sizeTable()
{
    QFETCH(unsigned, width);
    QFETCH(unsigned, height);
    QFETCH(bool, accepted);

    const QString file = dir.filePath(QStringLiteral("size-%1x%2.mp4").arg(width).arg(height));
    QVideoEncoder encoder;
    // A refused size logs this exact line.
    if (!accepted)
        QTest::ignoreMessage(QtDebugMsg, "Invalid size\n");
    QCOMPARE(encoder.createFile(file, width, height, 0, 1, 25), accepted);
    QCOMPARE(encoder.isOk(), accepted);
    // The requested size is reported even when it was refused; only isSizeValid and isOk show the
    // refusal.
    QCOMPARE(encoder.getWidth(), width);
    QCOMPARE(encoder.getHeight(), height);
    QCOMPARE(encoder.isSizeValid(), accepted);
    if (!accepted) {
        // Nothing was opened, so close reports false.
        QCOMPARE(encoder.close(), false);
        return;
    }

    const QImage frame = filledImage(int(width), int(height), Qt::white);
    expectFrameLogs(1, 3);
    for (int k = 0; k < 3; ++k)
        QVERIFY(encoder.encodeImage(frame) >= 0);
    QVERIFY(encoder.close());

    const QMap<QString, QString> stream = probeStream(file);
    QCOMPARE(stream.value("width").toUInt(), width);
    QCOMPARE(stream.value("height").toUInt(), height);
    QCOMPARE(stream.value("nb_read_frames"), QString("3"));
    QVERIFY(closeTo(decodedCentre(file, 0, int(width), int(height)), Qt::white));
}

void TestQVideoEncoder::refusesWrongImage_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("message");

    // The trailing newline is part of the logged message.
    const QString wrongSize = "Wrong image size!\n";
    const QString wrongFormat = "Wrong image format\n";
    QTest::newRow("premultiplied ARGB32")
        << filledImage(640, 480, Qt::green, QImage::Format_ARGB32_Premultiplied) << wrongFormat;
    QTest::newRow("RGB888") << filledImage(640, 480, Qt::green, QImage::Format_RGB888) << wrongFormat;
    QTest::newRow("one pixel narrower") << filledImage(639, 480, Qt::green) << wrongSize;
    QTest::newRow("one pixel lower") << filledImage(640, 479, Qt::green) << wrongSize;
    // A null image is reported as the wrong size, not the wrong format.
    QTest::newRow("null image") << QImage() << wrongSize;
}

void TestQVideoEncoder::refusesWrongImage()
{
    QFETCH(QImage, image);
    QFETCH(QString, message);

    const QString file = dir.filePath(fileNameFor("refused", ".mp4"));
    const QImage good = filledImage(640, 480, Qt::red);

    QVideoEncoder encoder;
    QVERIFY(encoder.createFile(file, 640, 480, 0, 1, 25));
    // The three encodeImage calls log Frame# 1 to 3, the refused one included. encodeImagePts logs
    // no frame line.
    expectFrameLogs(1, 3);
    QVERIFY(encoder.encodeImage(good) >= 0);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    QCOMPARE(encoder.encodeImage(image), -1);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    // A refused image leaves the encoder open and usable.
    QCOMPARE(encoder.encodeImagePts(image, 5), -1);
    QVERIFY(encoder.isOk());
    QVERIFY(encoder.encodeImage(good) >= 0);
    QVERIFY(encoder.close());

    // Refused images leave no frame and no gap behind.
    const QVector<DecodedFrame> frames = probeFrames(file);
    QCOMPARE(frames.size(), 2);
    // The second good frame lands at 40 ms, right after the first. Timestamps follow the frames
    // written, while the Frame# numbering counts every encodeImage call.
    QCOMPARE(qRound(frames[1].time * 1000), 40);
}

void TestQVideoEncoder::closeTwice()
{
    QVideoEncoder encoder;
    // An encoder that never opened a file has nothing to close.
    QCOMPARE(encoder.close(), false);
    QVERIFY(encoder.createFile(dir.filePath("close-twice.mp4"), 640, 480, 0, 1, 25));
    QCOMPARE(encoder.close(), true);
    // The first close finished the file, so the second finds nothing open.
    QCOMPARE(encoder.close(), false);
    QVERIFY(!encoder.isOk());
}

void TestQVideoEncoder::encodeBeforeCreateFile()
{
    QVideoEncoder encoder;
    const QImage frame = filledImage(640, 480, Qt::red);
    // The refused call still logs Frame# 1.
    expectFrameLogs(1, 1);
    QCOMPARE(encoder.encodeImage(frame), -1);
    QCOMPARE(encoder.encodeImagePts(frame, 0), -1);
    QVERIFY(!encoder.isOk());
    QCOMPARE(encoder.close(), false);
}

void TestQVideoEncoder::secondFileLeavesBothPlayable()
{
    const QString first = dir.filePath("first.mp4");
    const QString second = dir.filePath("second.mp4");

    QVideoEncoder encoder;
    QVERIFY(encoder.createFile(first, 640, 480, 0, 1, 25));
    expectFrameLogs(1, 10);
    for (int k = 0; k < 10; ++k)
        QVERIFY(encoder.encodeImage(filledImage(640, 480, Qt::red)) >= 0);

    // The first file is finished by the second createFile, and the frame
    // numbers start again from 1.
    QVERIFY(encoder.createFile(second, 1280, 720, 0, 1, 25));
    // The numbering restarts at 1 for the second file.
    expectFrameLogs(1, 15);
    for (int k = 0; k < 15; ++k)
        QVERIFY(encoder.encodeImage(filledImage(1280, 720, Qt::blue)) >= 0);
    QVERIFY(encoder.close());

    const QMap<QString, QString> a = probeStream(first);
    QCOMPARE(a.value("nb_read_frames"), QString("10"));
    // Ten frames last 0.4 s; the fifteen frames of the second file last 0.6 s.
    QCOMPARE(a.value("duration").toDouble(), 0.4);
    QVERIFY(closeTo(decodedCentre(first, 0.2, 640, 480), Qt::red));

    const QMap<QString, QString> b = probeStream(second);
    QCOMPARE(b.value("width"), QString("1280"));
    QCOMPARE(b.value("nb_read_frames"), QString("15"));
    QCOMPARE(b.value("duration").toDouble(), 0.6);
    QVERIFY(closeTo(decodedCentre(second, 0.3, 1280, 720), Qt::blue));
}

void TestQVideoEncoder::unwritablePath_data()
{
    QTest::addColumn<QString>("file");

    // A data function runs once, before any row of its test, so this folder exists by the time the
    // second row runs.
    QVERIFY(QDir(dir.path()).mkdir("taken.mp4"));
    QTest::newRow("folder that does not exist") << dir.filePath("missing/clip.mp4");
    QTest::newRow("name of an existing folder") << dir.filePath("taken.mp4");
}

void TestQVideoEncoder::unwritablePath()
{
    QFETCH(QString, file);

    QVideoEncoder encoder;
    // Only the start of the debug line is matched; whatever follows the newline is left free.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Could not open '%s'\n "));
    QCOMPARE(encoder.createFile(file, 640, 480, 0, 1, 25), false);
    QVERIFY(!encoder.isOk());
    // Even with no file open, encodeImage logs its frame line before refusing.
    expectFrameLogs(1, 1);
    QCOMPARE(encoder.encodeImage(filledImage(640, 480, Qt::red)), -1);
    QCOMPARE(encoder.close(), false);

    // The encoder is still usable for a file that can be written.
    QVERIFY(encoder.createFile(dir.filePath("after-unwritable.mp4"), 640, 480, 0, 1, 25));
    QVERIFY(encoder.close());
}

void TestQVideoEncoder::unknownExtensionFallsBackToMpeg()
{
    const QString file = dir.filePath("fallback.unknownext");

    QVideoEncoder encoder;
    // Falling back to MPEG logs this exact line.
    QTest::ignoreMessage(QtDebugMsg,
                         "Could not deduce output format from file extension: using MPEG.\n");
    QVERIFY(encoder.createFile(file, 640, 480, 0, 1, 25));
    expectFrameLogs(1, 10);
    for (int k = 0; k < 10; ++k)
        QVERIFY(encoder.encodeImage(filledImage(640, 480, k < 5 ? Qt::red : Qt::blue)) >= 0);
    QVERIFY(encoder.close());

    const QMap<QString, QString> stream = probeStream(file);
    QCOMPARE(stream.value("format_name"), QString("mpeg"));
    QCOMPARE(stream.value("codec_name"), QString("mpeg1video"));
    QCOMPARE(stream.value("nb_read_frames"), QString("10"));
    // 0.36 s is the last frame, 9 * 40 ms, one of the five blue ones.
    QVERIFY(closeTo(decodedCentre(file, 0.36, 640, 480), Qt::blue));
}

void TestQVideoEncoder::callerTimestampsPlaceFrames()
{
    const QString file = dir.filePath("timestamps.mp4");
    const QImage frame = filledImage(640, 480, Qt::white);

    QVideoEncoder encoder;
    QVERIFY(encoder.createFile(file, 640, 480, 0, 1, 25));
    // Timestamps count frames of 1/25 s: 10 is 400 ms, leaving a gap after 80 ms. These calls log
    // no Frame# lines.
    for (unsigned pts : {0u, 1u, 2u, 10u, 11u})
        QVERIFY(encoder.encodeImagePts(frame, pts) >= 0);
    // Without a timestamp of its own, the next frame follows the last one.
    expectFrameLogs(1, 1);
    // This frame takes the timestamp after 11, which is 12, at 480 ms.
    QVERIFY(encoder.encodeImage(frame) >= 0);
    QVERIFY(encoder.close());

    QVector<int> milliseconds;
    for (const DecodedFrame &decoded : probeFrames(file))
        milliseconds.append(qRound(decoded.time * 1000));
    QCOMPARE(milliseconds, (QVector<int>{0, 40, 80, 400, 440, 480}));
}

void TestQVideoEncoder::convertImageFormulas_data()
{
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::addColumn<int>("leftY");
    QTest::addColumn<int>("rightY");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");

    // Studio-range BT.601 values of the primaries.
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::white) << 235 << 235 << 128 << 128;
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::black) << 16 << 16 << 128 << 128;
    QTest::newRow("red") << QColor(Qt::red) << QColor(Qt::red) << 81 << 81 << 90 << 240;
    QTest::newRow("green") << QColor(Qt::green) << QColor(Qt::green) << 145 << 145 << 54 << 34;
    QTest::newRow("blue") << QColor(Qt::blue) << QColor(Qt::blue) << 41 << 41 << 240 << 110;
    // Chroma from the rounded mean of each 2x2 block: R = B = (2 * 255 + 2) >> 2 = 128.
    QTest::newRow("red and blue columns") << QColor(Qt::red) << QColor(Qt::blue)
                                          << 81 << 41 << 165 << 175;
}

void TestQVideoEncoder::convertImageFormulas()
{
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QFETCH(int, leftY);
    QFETCH(int, rightY);
    QFETCH(int, u);
    QFETCH(int, v);

    // Even columns take the left colour and odd ones the right, so every 2x2 chroma block holds
    // two of each.
    const int width = 16;
    const int height = 8;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x % 2 == 0 ? left : right);

    InspectedEncoder encoder;
    QVERIFY(encoder.createFile(dir.filePath("convert.mp4"), width, height, 0, 1, 25));
    // The result is read straight from the YUV frame through sample.
    QVERIFY(encoder.convertImage(image));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(encoder.sample(0, x, y), x % 2 == 0 ? leftY : rightY);
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            QCOMPARE(encoder.sample(1, x, y), u);
            QCOMPARE(encoder.sample(2, x, y), v);
        }
    }

    // convertImage refuses the premultiplied format with the same message as encodeImage.
    QTest::ignoreMessage(QtDebugMsg, "Wrong image format\n");
    QVERIFY(!encoder.convertImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    QVERIFY(encoder.close());
}

void TestQVideoEncoder::slicedConversionMatchesWholeConversion_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("threads");

    // Eight rows shared among eight threads, with the chroma planes only four rows high.
    QTest::newRow("16x8, fewer rows than threads") << 16 << 8 << 8;
    QTest::newRow("640x480 in 3 slices") << 640 << 480 << 3;
    QTest::newRow("1280x720 in 8 slices") << 1280 << 720 << 8;
    QTest::newRow("1920x1080 in 7 slices") << 1920 << 1080 << 7;
}

void TestQVideoEncoder::slicedConversionMatchesWholeConversion()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, threads);

    InspectedEncoder encoder;
    QVERIFY(encoder.createFile(dir.filePath(fileNameFor("sliced", ".mp4")), unsigned(width),
                               unsigned(height), 0, 1, 25));
    const QImage image = busyImage(width, height, 11);
    const QByteArray whole = encoder.convertedPlanes(image, 1);
    // 4:2:0 sizes: for 640x480, 640 * 480 * 3 / 2 = 460800 bytes.
    QCOMPARE(whole.size(), width * height * 3 / 2);
    const QByteArray sliced = encoder.convertedPlanes(image, threads);
    // The planes must match byte for byte, not just within a tolerance.
    QVERIFY2(sliced == whole, "slices convert the picture differently");
    // The context for one thread is made again after the sliced one.
    QVERIFY(encoder.convertedPlanes(image, 1) == whole);
    QVERIFY(encoder.close());
}

void TestQVideoEncoder::imageMayChangeOnceHandedOver_data()
{
    QTest::addColumn<bool>("view");
    QTest::addColumn<int>("margin");

    // With view set, the frame wraps the canvas memory. A margin of 24 makes it a window into a
    // larger picture whose rows are wider than the frame.
    QTest::newRow("an image of its own") << false << 0;
    QTest::newRow("an image over memory the caller reuses") << true << 0;
    QTest::newRow("the middle of a larger picture") << true << 24;
}

// The canvas draws its next frame into the same memory as soon as it has
// handed one over: the film holds each frame as it was when handed over.
void TestQVideoEncoder::imageMayChangeOnceHandedOver()
{
    QFETCH(bool, view);
    QFETCH(int, margin);

    const int width = 320;
    const int height = 240;
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta,
                                   Qt::cyan, Qt::white, Qt::black};
    // Larger by the margin on every side.
    QImage canvas(width + 2 * margin, height + 2 * margin, QImage::Format_RGB32);
    QImage own(width, height, QImage::Format_RGB32);

    const QString file = dir.filePath(fileNameFor("reused", ".mp4"));
    QVideoEncoder encoder;
    QVERIFY(encoder.createFile(file, width, height, 0, 1, 25));
    expectFrameLogs(1, colours.size());
    for (const QColor &colour : colours) {
        canvas.fill(colour);
        own.fill(colour);
        // constScanLine(margin) is the window's first row, and margin * 4 skips margin RGB32
        // pixels of four bytes each. Passing bytesPerLine keeps the canvas stride. This QImage
        // constructor uses the memory without copying it, so refilling the canvas changes what the
        // frame shows.
        const QImage frame = view ? QImage(canvas.constScanLine(margin) + margin * 4, width,
                                           height, canvas.bytesPerLine(), QImage::Format_RGB32)
                                  : own;
        QVERIFY(encoder.encodeImage(frame) >= 0);
    }
    // A frame the encoder still read from the shared memory after encodeImage returned would now
    // decode grey instead of its colour.
    canvas.fill(Qt::gray);
    own.fill(Qt::gray);
    QVERIFY(encoder.close());

    // One centre colour per decoded frame, in order.
    const QList<QColor> centres = decodedCentres(file, width, height);
    QCOMPARE(centres.size(), colours.size());
    for (int k = 0; k < colours.size(); ++k)
        QVERIFY2(closeTo(centres[k], colours[k]), qPrintable(QString("frame %1").arg(k)));
}

void TestQVideoEncoder::failedWriteIsReported()
{
    const QString file = dir.filePath("full-disk.mp4");
    QVideoEncoder encoder;
    // Starts true, so the check below passes only if close really returned false.
    int refused = 0;
    bool closed = true;
    {
        // Frames of noise are large: the film soon outgrows the limit.
        FileSizeLimit limit(100 * 1024);
        // The test fails rather than run on without a limit in place.
        QVERIFY(limit.isSet());
        QVERIFY(encoder.createFile(file, 640, 480, 0, 1, 25));
        // No expectFrameLogs here. How many frames are written before the limit bites is not
        // fixed, so the Frame# lines are dropped instead.
        QuietDebug quiet;
        for (int k = 0; k < 40; ++k) {
            // A new seed for each frame means each frame differs from the last.
            if (encoder.encodeImage(busyImage(640, 480, quint32(k))) < 0)
                ++refused;
        }
        // The limit and the quiet handler end at the closing brace, so the checks below run with
        // neither in place.
        closed = encoder.close();
    }
    QVERIFY2(refused > 0, "a frame that could not be written goes unreported");
    // close also reports that the file could not be written out.
    QCOMPARE(closed, false);
    QVERIFY(!encoder.isOk());
}

QTEST_MAIN(TestQVideoEncoder)
#include "tst_qvideoencoder.moc"
