/*
 * Checks that PngRowReader::readScaled decodes every kind of PNG that PngFiles can write to the
 * same pixels as Qt's reader, or to what the file means where Qt misreads it. It also checks that
 * an interlaced file reads the same as its plain twin at sizes other than the file's own, and that
 * a damaged file gives a null picture. kindName turns each kind into a row tag, and
 * firstDifference reports the first pixel at which two pictures disagree.
 */
#include "pngfiles.h"
#include "pngrowreader.h"
#include "testfiles.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Registering the type lets PngFiles::Kind be used as a QTest data column.
Q_DECLARE_METATYPE(PngFiles::Kind)

namespace {

QString kindName(const PngFiles::Kind& kind)
{
    QString type;
    // Any colour type besides the four named ones is called RGBA.
    switch (kind.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        type = "grey";
        break;
    case PNG_COLOR_TYPE_PALETTE:
        type = "palette";
        break;
    case PNG_COLOR_TYPE_RGB:
        type = "RGB";
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        type = "grey with alpha";
        break;
    default:
        type = "RGBA";
        break;
    }
    QString name = QString("%1 %2-bit").arg(type).arg(kind.bitDepth);
    if (kind.paletteSize > 0)
        name += ", indices beyond a palette of " + QString::number(kind.paletteSize);
    if (kind.transparency)
        name += kind.colourType == PNG_COLOR_TYPE_PALETTE ? ", alphas" : ", a transparent colour";
    if (kind.interlaced)
        name += ", interlaced";
    return name;
}

// Qt's reader lays the rows of a 16-bit RGB picture with a transparent
// colour out as if they held alpha, and shows its colours shifted: such a
// picture is compared with what the file says, each 16-bit level at the
// nearest 8-bit one and the pixels of the transparent colour transparent.
bool qtMisreads(const PngFiles::Kind& kind)
{
    // Only 16-bit RGB with a transparent colour is compared against fileMeaning; every other kind
    // is compared against Qt's own reader.
    return kind.colourType == PNG_COLOR_TYPE_RGB && kind.bitDepth == 16 && kind.transparency;
}

QImage fileMeaning(const PngFiles::Kind& kind, const QSize& size)
{
    QImage picture(size, QImage::Format_ARGB32);
    // Divides by 257 and rounds, giving each 16-bit level the nearest 8-bit one: 65535 gives 255,
    // 32896 gives 128 and 128 gives 0.
    const auto level = [](unsigned v) { return int(std::lround(v / 257.0)); };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            unsigned c[3];
            bool transparent = kind.transparency;
            for (int i = 0; i < 3; ++i) {
                c[i] = PngFiles::sample(x, y, i, kind.bitDepth);
                // A pixel is transparent only if the kind has transparency and all three samples
                // equal the transparent colour's.
                transparent = transparent && c[i] == PngFiles::transparentSample(i, kind.bitDepth);
            }
            picture.setPixel(x, y, qRgba(level(c[0]), level(c[1]), level(c[2]), transparent ? 0 : 255));
        }
    }
    return picture;
}

QString firstDifference(const QImage& actual, const QImage& expected)
{
    // On a size mismatch only the actual size is reported. An empty result means the pictures
    // agree.
    if (actual.size() != expected.size())
        return QString("size %1x%2").arg(actual.width()).arg(actual.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QString("(%1, %2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QChar('0'))
                    .arg(expected.pixel(x, y), 8, 16, QChar('0'));
    return QString();
}

} // namespace

// The PNG row reader: the same pixels as Qt's reader for every kind of PNG,
// interlaced files read pass by pass into the smaller picture.
class TestPngRowReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;

    QString write(const QString& name, const PngFiles::Kind& kind, const QSize& size)
    {
        const QString path = scratch.filePath(name);
        // An empty path means the write failed, which each caller checks before reading.
        return PngFiles::write(path, kind, size) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }

    void samePixelsAsQt_data()
    {
        QTest::addColumn<PngFiles::Kind>("kind");
        QTest::addColumn<QSize>("size");
        // Odd sizes: the last block of an interlaced picture is partly empty.
        const QSize size(37, 23);
        for (const bool interlaced : {false, true}) {
            for (PngFiles::Kind kind : PngFiles::everyDepth()) {
                kind.interlaced = interlaced;
                const bool palette = kind.colourType == PNG_COLOR_TYPE_PALETTE;
                // For a palette kind this mask test is false, so the transparency row below is
                // made for palettes too, and the palette rows that follow start with alphas.
                const bool alpha = kind.colourType & PNG_COLOR_MASK_ALPHA;
                QTest::newRow(qPrintable(kindName(kind))) << kind << size;
                if (!alpha) {
                    kind.transparency = true;
                    QTest::newRow(qPrintable(kindName(kind))) << kind << size;
                }
                if (palette) {
                    // Half the entries plus one leaves higher indices pointing past the palette:
                    // 4-bit gives 16 / 2 + 1 = 9. For 1-bit this gives 2, the whole range, so it
                    // is set to 1.
                    kind.paletteSize = (1 << kind.bitDepth) / 2 + 1;
                    if (kind.bitDepth == 1)
                        kind.paletteSize = 1;
                    QTest::newRow(qPrintable(kindName(kind))) << kind << size;
                    // The same short palette is then tried with no transparency.
                    kind.transparency = false;
                    QTest::newRow(qPrintable(kindName(kind))) << kind << size;
                }
            }
        }
        // Pictures smaller than one block of eight pixels leave passes empty.
        for (const QSize& small : {QSize(1, 1), QSize(3, 2), QSize(9, 1), QSize(1, 6)}) {
            // Other fields keep the Kind's defaults. The RGBA row below reuses this kind, so it is
            // interlaced too.
            PngFiles::Kind kind;
            kind.colourType = PNG_COLOR_TYPE_PALETTE;
            kind.bitDepth = 4;
            kind.interlaced = true;
            QTest::newRow(qPrintable(QString("%1 of %2x%3").arg(kindName(kind)).arg(small.width()).arg(small.height())))
                << kind << small;
            kind.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
            kind.bitDepth = 8;
            QTest::newRow(qPrintable(QString("%1 of %2x%3").arg(kindName(kind)).arg(small.width()).arg(small.height())))
                << kind << small;
        }
    }

    // At a size that both readers read whole, every pixel is the one Qt's
    // reader gives: 16-bit levels rounded, transparent pixels in Qt's
    // colours, indices beyond the palette as Qt shows them.
    void samePixelsAsQt()
    {
        QFETCH(PngFiles::Kind, kind);
        QFETCH(QSize, size);
        const QString path = write("kind.png", kind, size);
        QVERIFY(!path.isEmpty());
        // The reference is built first and must have the asked size, so a fault in it is not
        // reported as a fault of the row reader.
        const QImage expected = qtMisreads(kind)
                                    ? fileMeaning(kind, size)
                                    : QImage(path).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(expected.size(), size);
        const QImage read =
            PngRowReader::readScaled(path, size).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!read.isNull());
        const QString difference = firstDifference(read, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void interlacedReadsAsPlain_data()
    {
        QTest::addColumn<PngFiles::Kind>("kind");
        QTest::addColumn<QSize>("fileSize");
        QTest::addColumn<QSize>("size");
        PngFiles::Kind rgb;
        // The default Kind, which the row names call RGB. 300 * 4096 / 5000 = 245.76, taken as 245
        // rows.
        QTest::newRow("RGB 5000x300 at the bound of items") << rgb << QSize(5000, 300)
                                                            << QSize(4096, 245);
        QTest::newRow("RGB 5000x300 as a thumbnail") << rgb << QSize(5000, 300) << QSize(120, 120);
        PngFiles::Kind grey;
        grey.colourType = PNG_COLOR_TYPE_GRAY;
        grey.bitDepth = 2;
        grey.transparency = true;
        // Seven rows are fewer than one 8-row interlace block, so some passes hold no rows.
        QTest::newRow("grey 2-bit with a transparent grey, rows fewer than a block")
            << grey << QSize(4999, 7) << QSize(1000, 3);
        PngFiles::Kind palette;
        palette.colourType = PNG_COLOR_TYPE_PALETTE;
        palette.transparency = true;
        palette.paletteSize = 200;
        QTest::newRow("palette 8-bit, enlarged in height") << palette << QSize(301, 1201)
                                                           << QSize(150, 1500);
        PngFiles::Kind rgba;
        rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        rgba.bitDepth = 16;
        QTest::newRow("RGBA 16-bit") << rgba << QSize(100, 77) << QSize(33, 25);
    }

    // An interlaced file gives the picture its plain twin gives.
    void interlacedReadsAsPlain()
    {
        QFETCH(PngFiles::Kind, kind);
        QFETCH(QSize, fileSize);
        QFETCH(QSize, size);
        const QString plain = write("plain.png", kind, fileSize);
        kind.interlaced = true;
        const QString interlaced = write("interlaced.png", kind, fileSize);
        QVERIFY(!plain.isEmpty() && !interlaced.isEmpty());
        // The plain file's reading is the reference, and it must come out at exactly the asked
        // size.
        const QImage expected = PngRowReader::readScaled(plain, size);
        QCOMPARE(expected.size(), size);
        const QImage read = PngRowReader::readScaled(interlaced, size);
        QVERIFY(!read.isNull());
        const QString difference = firstDifference(read, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void damagedFileGivesNothing_data()
    {
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QString>("damage");
        for (const bool interlaced : {false, true}) {
            const QString how = interlaced ? ", interlaced" : "";
            QTest::newRow(qPrintable("cut short in its pixels" + how)) << interlaced << "cut";
            QTest::newRow(qPrintable("a pixel byte changed" + how)) << interlaced << "changed";
        }
    }

    // Never a picture partly filled: a file that libpng cannot read to its
    // last row gives nothing.
    void damagedFileGivesNothing()
    {
        QFETCH(bool, interlaced);
        QFETCH(QString, damage);
        PngFiles::Kind kind;
        kind.interlaced = interlaced;
        QByteArray bytes = PngFiles::bytes(kind, QSize(300, 200));
        // The offset just after "IDAT" is where the first pixel chunk's data starts. If the type
        // is not found, indexOf gives -1 and this gives 3, which the check below catches.
        const int pixels = bytes.indexOf("IDAT") + 4;
        QVERIFY(pixels > 4);
        if (damage == "cut")
            bytes.truncate(pixels + 1000);
        else
            bytes[pixels + 1000] = char(bytes[pixels + 1000] ^ 0x10);
        const QString path = TestFiles::writeBytes(scratch.filePath("damaged.png"), bytes);
        QVERIFY(!path.isEmpty());
        // A null picture is expected, not one filled only as far as the damage.
        QVERIFY(PngRowReader::readScaled(path, QSize(300, 200)).isNull());
    }
};

QTEST_GUILESS_MAIN(TestPngRowReader)
#include "tst_pngrowreader.moc"
