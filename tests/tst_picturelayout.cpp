/*
 * Checks what PictureLayout reports for picture files against what Qt's own reader makes of them.
 * Each test writes a file, or fills a buffer, with bytes built by DecoderPictures, TestPictures or
 * Qt's writer, then asks PictureLayout::of for a layout. The first test compares the layout's size
 * with the size Qt really decodes. Others compare bytesToRead with worked byte counts, expect
 * headers cut short or lengths past the file's end to give no valid layout, and check that a
 * reader stays readable after its layout is taken.
 */
#include "decoderpictures.h"
#include "picturelayout.h"
#include "pictures.h"
#include "testfiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <limits>
#include <zlib.h>

using DecoderPictures::JpegChannel;
using DecoderPictures::JpegScans;

// What Qt's decoders make of a picture file and take for it, told from the
// headers: checked against what Qt's reader really returns, for every
// format it reads here, on files small enough to decode.
class TestPictureLayout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;

    QString write(const QByteArray& bytes)
    {
        // Each data row gets a file named by its tag, so rows never share a file; a '/' in a tag
        // would otherwise be read as a directory separator.
        const QString path = scratch.filePath(QString(QTest::currentDataTag()).replace('/', '_'));
        return TestFiles::writeBytes(path, bytes);
    }

    // A picture written by Qt's own writer for the format.
    static QByteArray written(const QSize& size, const char* format, QImage::Format pixels,
                              bool progressive = false)
    {
        // The picture is filled white so it is written from defined pixels.
        QImage image(size, pixels);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setProgressiveScanWrite(progressive);
        // A failed write gives an empty array, which sizeIsThePictureTheDecoderMakes rejects
        // before it reads anything.
        return writer.write(image) ? bytes : QByteArray();
    }

    static QByteArray png(const QSize& size)
    {
        return TestPictures::pngBytes(Qt::darkCyan, size);
    }

    // A PNG's signature and header chunk alone, declaring any size.
    static QByteArray pngHeader(const QSize& size)
    {
        // The 13 bytes of IHDR data: width and height big-endian, then bit depth 8 and colour type
        // 6. Compression, filter and interlace are left 0. No pixel or end chunk follows, so the
        // declared size can be anything, even sides no real file could hold.
        QByteArray header(13, '\0');
        qToBigEndian(quint32(size.width()), header.data());
        qToBigEndian(quint32(size.height()), header.data() + 4);
        header[8] = 8; // bits per sample
        header[9] = 6; // RGBA
        const QByteArray typed = "IHDR" + header;
        QByteArray chunk(4, '\0');
        qToBigEndian(quint32(header.size()), chunk.data());
        QByteArray sum(4, '\0');
        // The chunk's check sum is zlib's CRC-32 over the type and data together, not the length,
        // which is why "IHDR" is joined to the data first.
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                   uInt(typed.size()))),
                     sum.data());
        // The 8-byte PNG signature, then the length, the typed data and the check sum, in the
        // order a PNG chunk is stored.
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk + typed + sum;
    }

    // Three channels: the first with factors 2, 2 and the other two with 1, 1, the layout the row
    // names call 4:2:0.
    static const QVector<JpegChannel> ycbcr420() { return {{2, 2}, {1, 1}, {1, 1}}; }

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }

    void sizeIsThePictureTheDecoderMakes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        const QSize s(64, 48);
        QTest::newRow("GIF: a screen larger than its one frame")
            << DecoderPictures::gif(QSize(300, 200), QRect(0, 0, 1, 1)) << QSize(300, 200);
        QTest::newRow("GIF: a frame larger than the screen is fitted into it")
            << DecoderPictures::gif(QSize(50, 40), QRect(0, 0, 300, 300)) << QSize(50, 40);
        // A zero screen is sized to reach the first frame's far corner: 10 + 30 wide and 20 + 40
        // high gives 40 x 60.
        QTest::newRow("GIF: a screen of no size reaches as far as the first frame")
            << DecoderPictures::gif(QSize(0, 0), QRect(10, 20, 30, 40)) << QSize(40, 60);
        QTest::newRow("GIF: a frame to be restored")
            << DecoderPictures::gif(s, QRect(0, 0, 64, 48), true) << s;
        QTest::newRow("JPEG: progressive grey")
            << DecoderPictures::greyJpeg(s, JpegScans::Progressive) << s;
        QTest::newRow("JPEG: progressive, three channels, 4:2:0")
            << DecoderPictures::greyJpeg(s, JpegScans::Progressive, ycbcr420()) << s;
        QTest::newRow("JPEG: one scan a channel")
            << DecoderPictures::greyJpeg(s, JpegScans::OneAChannel, ycbcr420()) << s;
        // With 4:2:0 a unit is 16 x 16 pixels, so 61 x 45 leaves partial units on the right and
        // bottom edges.
        QTest::newRow("JPEG: baseline, 4:2:0, of a size no whole unit")
            << DecoderPictures::greyJpeg(QSize(61, 45), JpegScans::Interleaved, ycbcr420())
            << QSize(61, 45);
        QTest::newRow("JPEG: progressive, written by Qt")
            << written(s, "jpeg", QImage::Format_RGB32, true) << s;
        QTest::newRow("icon: the first entry's PNG, larger than the directory says")
            << DecoderPictures::iconOfPngs({png(QSize(300, 200)), png(QSize(16, 16))})
            << QSize(300, 200);
        QTest::newRow("icon: of several entries, the first is read")
            << DecoderPictures::iconOfPngs({png(QSize(16, 16)), png(QSize(300, 200))})
            << QSize(16, 16);
        QTest::newRow("cursor: a PNG larger than the directory says")
            << DecoderPictures::iconOfPngs({png(QSize(300, 200))}, true) << QSize(300, 200);
        QTest::newRow("icon: a bitmap, of its entry's size")
            << written(QSize(32, 32), "ico", QImage::Format_ARGB32) << QSize(32, 32);
        // Read by the sizes of its own header, whatever its entry declares.
        QTest::newRow("icon: a bitmap whose entry declares 944 MB")
            << DecoderPictures::withEntryBytes(written(QSize(32, 32), "ico", QImage::Format_ARGB32),
                                               944u << 20)
            << QSize(32, 32);
        QTest::newRow("BMP: stored top down, the height given negative")
            << DecoderPictures::bmp(64, -48) << s;
        QTest::newRow("BMP: stored bottom up") << DecoderPictures::bmp(64, 48) << s;
        QTest::newRow("PNG") << png(s) << s;
        QTest::newRow("PNG: chunks of its own after the pixels")
            << TestPictures::withPngChunk(png(s), TestPictures::pngChunk("tEXt", "k\0v"), false) << s;
        QTest::newRow("PNG: without the check sum of its end chunk") << png(s).chopped(4) << s;
        QTest::newRow("PNG: 16 bits a sample")
            << written(s, "png", QImage::Format_RGBA64) << s;
        QTest::newRow("PBM") << written(s, "pbm", QImage::Format_Mono) << s;
        QTest::newRow("PGM") << written(s, "pgm", QImage::Format_Grayscale8) << s;
        QTest::newRow("PPM") << written(s, "ppm", QImage::Format_RGB32) << s;
        QTest::newRow("XBM") << written(s, "xbm", QImage::Format_Mono) << s;
        QTest::newRow("XPM") << written(s, "xpm", QImage::Format_RGB32) << s;
        QTest::newRow("SVG")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\"/>")
            << s;
    }

    // The layout must be valid and of the expected size, and a reader of its own must then decode
    // a picture of that same size.
    void sizeIsThePictureTheDecoderMakes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QVERIFY(!file.isEmpty());
        const QString path = write(file);
        QImageReader reader(path);
        const PictureLayout layout = PictureLayout::of(reader);
        QVERIFY(layout.isValid());
        QCOMPARE(layout.size, size);
        QCOMPARE(QImageReader(path).read().size(), size);
    }

    // Every format this machine's Qt decodes has a row above.
    void everyFormatReadHereIsLookedAt()
    {
        // A format Qt reads that is missing from the list fails with its own name as the message.
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        const QList<QByteArray> known{"bmp", "cur", "gif", "ico", "jpeg", "jpg", "pbm",
                                      "pgm", "png", "ppm", "svg", "svgz", "xbm", "xpm"};
        for (const QByteArray& format : formats)
            QVERIFY2(known.contains(format), format.constData());
    }

    void bytesToRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QRect>("part");
        QTest::addColumn<qint64>("bytes");
        const QSize big(20000, 20000);
        const QSize atBound(4096, 4096);
        const QSize thumbnail(120, 120);
        const qint64 mb = 1000000;
        // 2500 x 2500 blocks of 64 coefficients of two bytes.
        const qint64 greyCoefficients = 800 * mb;
        // The picture is 20000 x 20000 grey at one byte a pixel, 400 MB, on top of the
        // coefficients.
        QTest::newRow("progressive grey JPEG: coefficients, then the picture")
            << DecoderPictures::greyJpeg(big, JpegScans::Progressive) << QSize() << QRect()
            << greyCoefficients + 400 * mb;
        // Read at a quarter, 5000 x 5000 grey, made 4096 x 4096 RGB.
        QTest::newRow("progressive grey JPEG read at the bound: the coefficients stay")
            << DecoderPictures::greyJpeg(big, JpegScans::Progressive) << atBound << QRect()
            << greyCoefficients + 25 * mb + 4096 * 4096 * 4LL;
        // An eighth of 20000 is 2500, so the grey picture is 2500 * 2500 bytes and the thumbnail
        // 120 * 120 * 4.
        QTest::newRow("progressive grey JPEG as a thumbnail: the coefficients stay")
            << DecoderPictures::greyJpeg(big, JpegScans::Progressive) << thumbnail << QRect()
            << greyCoefficients + 2500 * 2500 + 120 * 120 * 4LL;
        QTest::newRow("arithmetic coded progressive JPEG, as progressive")
            << DecoderPictures::greyJpeg(big, JpegScans::Progressive, {JpegChannel()}, 0xca)
            << thumbnail << QRect() << greyCoefficients + 2500 * 2500 + 120 * 120 * 4LL;
        // No coefficients are counted for a baseline file. A quarter of 20000 is 5000, decoded at
        // four bytes a pixel, followed by the 4096 x 4096 result.
        QTest::newRow("baseline JPEG read at the bound: decoded at a quarter")
            << DecoderPictures::greyJpeg(big, JpegScans::Interleaved, ycbcr420()) << atBound
            << QRect() << 5000 * 5000 * 4LL + 4096 * 4096 * 4LL;
        QTest::newRow("baseline JPEG as a thumbnail: decoded at an eighth")
            << DecoderPictures::greyJpeg(big, JpegScans::Interleaved, ycbcr420()) << thumbnail
            << QRect() << 2500 * 2500 * 4LL + 120 * 120 * 4LL;
        QTest::newRow("arithmetic coded baseline JPEG, as baseline")
            << DecoderPictures::greyJpeg(big, JpegScans::Interleaved, ycbcr420(), 0xc9)
            << thumbnail << QRect() << 2500 * 2500 * 4LL + 120 * 120 * 4LL;
        // Only the cut part, 1280 x 720 at four bytes, is counted; nothing for the whole picture.
        QTest::newRow("baseline JPEG, a part cut while decoding")
            << DecoderPictures::greyJpeg(big, JpegScans::Interleaved, ycbcr420()) << QSize()
            << QRect(0, 0, 1280, 720) << 1280 * 720 * 4LL;
        // Luma 2500 x 2500 blocks, each chroma 1250 x 1250.
        QTest::newRow("JPEG of one scan a channel, 4:2:0: every channel's coefficients")
            << DecoderPictures::greyJpeg(big, JpegScans::OneAChannel, ycbcr420()) << atBound
            << QRect() << (2500 * 2500 + 2 * 1250 * 1250) * 128LL + 5000 * 5000 * 4LL
                              + 4096 * 4096 * 4LL;
        // 13 x 13 luma units of 2 x 2 blocks, chroma rounded to whole units.
        QTest::newRow("progressive JPEG of a size no whole unit: blocks rounded up")
            << DecoderPictures::greyJpeg(QSize(200, 200), JpegScans::Progressive, ycbcr420())
            << QSize() << QRect() << (26 * 26 + 2 * 13 * 13) * 128LL + 200 * 200 * 4LL;
        // The count follows the 16000 x 16000 screen, not the one-pixel frame.
        QTest::newRow("GIF: the whole screen, whatever its frame")
            << DecoderPictures::gif(QSize(16000, 16000), QRect(0, 0, 1, 1)) << thumbnail
            << QRect() << 16000 * 16000 * 4LL + 120 * 120 * 4LL;
        // The 8000 x 3000 frame is counted as 4000 x 3000, its width held to the screen's.
        QTest::newRow("GIF: and a frame kept to be restored")
            << DecoderPictures::gif(QSize(4000, 4000), QRect(0, 0, 8000, 3000), true) << QSize()
            << QRect() << 4000 * 4000 * 4LL + 4000 * 3000 * 4LL;
        QTest::newRow("GIF: a part, cut after decoding")
            << DecoderPictures::gif(QSize(4000, 4000), QRect(0, 0, 1, 1)) << QSize()
            << QRect(0, 0, 1280, 720) << 4000 * 4000 * 4LL + 1280 * 720 * 4LL;
        // Sixteen-bit samples give eight bytes a pixel, with no separate result counted when no
        // scale or part is asked.
        QTest::newRow("PNG of 16 bits a sample: 64-bit pixels")
            << written(QSize(64, 48), "png", QImage::Format_RGBA64) << QSize() << QRect()
            << 64 * 48 * 8LL;
        QTest::newRow("icon holding a PNG: the PNG whole")
            << DecoderPictures::iconOfPngs({png(QSize(600, 500))}) << thumbnail << QRect()
            << 600 * 500 * 4LL + 120 * 120 * 4LL;
        QTest::newRow("BMP stored top down")
            << DecoderPictures::bmp(8000, -8000) << QSize() << QRect() << 8000 * 8000 * 4LL;
        // Sides no PNG may pass: their bytes pass what 64 bits hold.
        QTest::newRow("PNG header of two billion pixels a side: more than any reading")
            << pngHeader(QSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()))
            << thumbnail << QRect() << std::numeric_limits<qint64>::max();
        // An SVG is counted only at the size asked, 4096 x 4096 x 4, whatever size it declares.
        QTest::newRow("SVG: drawn at the size asked")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" "
                          "height=\"20000\"/>")
            << atBound << QRect() << 4096 * 4096 * 4LL;
    }

    void bytesToRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, scaled);
        QFETCH(QRect, part);
        QFETCH(qint64, bytes);
        QImageReader reader(write(file));
        QCOMPARE(PictureLayout::of(reader).bytesToRead(scaled, part), bytes);
    }

    void headersCutShortTellNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray jpeg = DecoderPictures::greyJpeg(QSize(64, 48), JpegScans::Progressive);
        const QByteArray gif = DecoderPictures::gif(QSize(64, 48), QRect(0, 0, 1, 1));
        // The JPEG is cut where its first scan begins, so a frame is present but no scan.
        QTest::newRow("JPEG before its first scan") << jpeg.left(jpeg.indexOf("\xff\xda"));
        QTest::newRow("JPEG before its frame") << jpeg.left(jpeg.indexOf("\xff\xc2"));
        // The header up to the first scan is followed by everything from the frame again, so the
        // frame appears twice.
        QTest::newRow("JPEG of a second frame")
            << jpeg.left(jpeg.indexOf("\xff\xda")) + jpeg.mid(jpeg.indexOf("\xff\xc2"));
        QTest::newRow("JPEG lossless, which libjpeg refuses")
            << DecoderPictures::greyJpeg(QSize(64, 48), JpegScans::Interleaved, {JpegChannel()},
                                         0xc3);
        QTest::newRow("GIF before its first frame") << gif.left(19);
        QTest::newRow("GIF of no frame") << gif.left(19) + ';';
        // Signature 8, chunk length 4 and type 4 make 16 bytes, so 20 bytes keep the width but
        // lose the height.
        QTest::newRow("PNG before its size") << png(QSize(64, 48)).left(20);
        // The 14-byte file header plus 6 bytes of the info header stop inside the width field.
        QTest::newRow("BMP before its size") << DecoderPictures::bmp(64, 48).left(20);
    }

    void headersCutShortTellNothing()
    {
        QFETCH(QByteArray, file);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray tag = QTest::currentDataTag();
        // The format is the tag's first word in lower case, "JPEG" giving "jpeg", so each tag here
        // must start with its format's name.
        const QByteArray format = tag.left(tag.indexOf(' ')).toLower();
        QVERIFY(!PictureLayout::of(buffer, format, QSize(64, 48)).isValid());
    }

    void lengthsPastTheFileAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        using DecoderPictures::iconOfPngs;
        using DecoderPictures::withEntryBytes;
        using TestPictures::pngChunk;
        using TestPictures::withPngChunk;
        const QByteArray small = png(QSize(1, 1));
        const QByteArray icon = iconOfPngs({small});
        // Qt's icon reader reads its PNG into memory of the declared size.
        QTest::newRow("icon: its PNG entry declares 944 MB")
            << withEntryBytes(icon, 944u << 20);
        QTest::newRow("icon: its PNG entry declares a byte more than the file holds")
            << withEntryBytes(icon, quint32(small.size() + 1));
        QTest::newRow("cursor: its PNG entry declares 944 MB")
            << withEntryBytes(iconOfPngs({small}, true), 944u << 20);
        // libpng reads a text chunk into memory of the declared length.
        const QByteArray text = pngChunk("tEXt", QByteArray("k\0v", 3), 0x7fffffff);
        QTest::newRow("PNG: a text chunk before the pixels declares 2 GB")
            << withPngChunk(small, text, true);
        QTest::newRow("PNG: a text chunk after the pixels declares 2 GB")
            << withPngChunk(small, text, false);
        QTest::newRow("PNG: a chunk of no known kind declares a byte past the file")
            << withPngChunk(small, pngChunk("abCd", "x", 1 + 4 + 12 + 1), false);
        QTest::newRow("icon: its PNG's text chunk runs past the entry")
            << iconOfPngs({withPngChunk(small, text, true), small});
        // Chops off the 12-byte end chunk, the pixel chunk's 4-byte check sum and 5 bytes of
        // compressed pixels.
        QTest::newRow("PNG: cut short inside its pixels") << png(QSize(64, 48)).chopped(12 + 4 + 5);
    }

    // A length declared past the end of its file makes a decoder reserve it
    // whole; Qt reads no picture of such a file.
    void lengthsPastTheFileAreRefused()
    {
        QFETCH(QByteArray, file);
        const QString path = write(file);
        QImageReader reader(path);
        QVERIFY(!PictureLayout::of(reader).isValid());
    }

    // Pictures embedded in documents are looked at in memory. Qt's reader
    // reports a screen much larger than the frame as the frame's size.
    void aBufferIsLookedAtAsAFileAndStillRead()
    {
        // The buffer is not opened here; the reader works on it as given.
        QByteArray gif = DecoderPictures::gif(QSize(3000, 3000), QRect(0, 0, 1, 1));
        QBuffer buffer(&gif);
        QImageReader reader(&buffer);
        QCOMPARE(reader.size(), QSize(1, 1));
        // The same reader is used for the layout and then for the read, so the layout must leave
        // it able to decode the picture afterwards.
        QCOMPARE(PictureLayout::of(reader).size, QSize(3000, 3000));
        QCOMPARE(reader.read().size(), QSize(3000, 3000));
    }
};

QTEST_MAIN(TestPictureLayout)
#include "tst_picturelayout.moc"
