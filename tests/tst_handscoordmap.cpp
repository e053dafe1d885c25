/*
 * Checks the hand-placement table filled by initHandsCoordMap() against itself and against the
 * hand pictures under the :/res/hands resource tree. Lookup rows pin exact offsets, both where a
 * key is present and where it is absent. Other tests count keys per folder, bound each folder's
 * offsets and match the table's keys to the pictures actually present. The last check loads each
 * picture and confirms that the negated offset lands on the tool tip or grip recorded in the image
 * itself. Every test reads the table, so initTestCase must fill it before anything else runs.
 */
#include "handscoordmap.h"

#include <QDirIterator>
#include <QImage>
#include <QSet>
#include <QtTest>

namespace {

// Table keys are full resource paths, so the folder and the rest of a key start after these 12
// characters.
const QString kPrefix = QStringLiteral(":/res/hands/");

// Keys that name no picture among the resources.
const QStringList kKeysWithoutPicture = {
    "1200_draw/BlackFemale/black_female_child_chalk_1200.png",
    "1200_draw/WhiteChildFemale/female_child_white_chalk_1200.png",
    "1200_draw/WhiteFemale/white_female_child_chalk_1200.png",
    "1200_draw/WhiteFemale/white_female_child_crayon_1200.png",
    "750_draw/BlackFemale/female_black_thick_marker_750.png",
    "750_draw/WhiteFemale/white_female_child_chalk_750.png",
    "750_draw/WhiteFemale/white_female_child_crayon_750.png",
};

// The one picture without a key.
const QString kPictureWithoutKey = QStringLiteral("1200_draw/WhiteChildFemale/white_female_child_chalk_1200.png");

// Kept in alphabetical order because groupsOfEachFolder compares it with a sorted directory
// listing.
const QStringList kDrawGroups = {
    "BlackChildFemale", "BlackChildMale", "BlackFemale", "BlackMale",
    "BrownChildFemale", "BrownChildMale", "BrownFemale", "BrownMale",
    "WhiteChildFemale", "WhiteChildMale", "WhiteFemale", "WhiteMale",
};

// Drops the first kPrefix.size() characters whatever they are, so only prefixed paths give a
// folder: ":/res/hands/750_draw/WhiteMale/x.png" gives "750_draw".
QString folderOf(const QString& path)
{
    return path.mid(kPrefix.size()).section('/', 0, 0);
}

// Walks every file in every subfolder of the resource tree; it.next() returns full
// ":/res/hands/..." paths, so they compare directly with table keys.
QStringList resourcePictures()
{
    QStringList pictures;
    QDirIterator it(":/res/hands", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures.append(it.next());
    pictures.sort();
    return pictures;
}

// Builds the picture list implied by the table: every key except the seven in kKeysWithoutPicture,
// plus the one keyless picture. That gives 212 - 7 + 1 = 206 paths, the count
// everyPictureIsInTheResources asserts.
QStringList expectedPictures()
{
    QStringList pictures;
    for (const QString& key : HANDS_COORD_MAP.keys()) {
        if (!kKeysWithoutPicture.contains(key.mid(kPrefix.size())))
            pictures.append(key);
    }
    pictures.append(kPrefix + kPictureWithoutKey);
    pictures.sort();
    return pictures;
}

// Points outside the image read as alpha 0, so transparentNear treats the area beyond the border
// as transparent ground.
int alphaAt(const QImage& image, int x, int y)
{
    return image.rect().contains(x, y) ? qAlpha(image.pixel(x, y)) : 0;
}

// Whether some pixel within `radius` of (x, y) is fully transparent (pixels
// outside the picture count as transparent).
bool transparentNear(const QImage& image, const QPoint& p, int radius)
{
    // Scans the square around p but keeps only offsets inside the disc dx² + dy² <= radius². With
    // radius 8, (8, 0) is tested but (6, 6) is skipped, because 72 > 64.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius && alphaAt(image, p.x() + dx, p.y() + dy) == 0)
                return true;
    return false;
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestHandsCoordMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void keysAreExactNames_data();
    void keysAreExactNames();
    void keysByFolder();
    void valuesLieInTheirFolderRanges();
    void everyPictureIsInTheResources();
    void groupsOfEachFolder();
    void picture_data();
    void picture();
};

void TestHandsCoordMap::initTestCase()
{
    // QtTest runs this before every test and every _data slot, so picture_data can already read
    // the table's keys.
    initHandsCoordMap();
}

void TestHandsCoordMap::lookup_data()
{
    // Each row gives a path and the offset the table must return for it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("default draw hand") << kPrefix + "750_draw/WhiteMale/hand0.draw1_750.png" << QPoint(-110, -21);
    QTest::newRow("second picture of the default draw hand")
        << kPrefix + "750_draw/WhiteMale/hand0.draw2_750.png" << QPoint(-110, -21);
    QTest::newRow("big default draw hand, not a scaled small one")
        << kPrefix + "1200_draw/WhiteMale/hand0.draw1_1200.png" << QPoint(-183, -42);
    QTest::newRow("default drag hand") << kPrefix + "750_drag/All/drag.hand_750.png" << QPoint(-180, -250);
    QTest::newRow("big default drag hand") << kPrefix + "1200_drag/All/drag.hand_1200.png" << QPoint(-222, -344);
    // The table source lists this path twice; the row fixes which of the two values wins.
    QTest::newRow("key inserted twice keeps the later value")
        << kPrefix + "750_draw/BlackChildMale/male_child_black_brush_750.png" << QPoint(-73, -150);

    QTest::newRow("key without picture: black female child chalk 1200")
        << kPrefix + "1200_draw/BlackFemale/black_female_child_chalk_1200.png" << QPoint(-69, -215);
    QTest::newRow("key without picture: female child white chalk 1200")
        << kPrefix + "1200_draw/WhiteChildFemale/female_child_white_chalk_1200.png" << QPoint(-49, -135);
    QTest::newRow("key without picture: white female child chalk 1200")
        << kPrefix + "1200_draw/WhiteFemale/white_female_child_chalk_1200.png" << QPoint(-47, -130);
    QTest::newRow("key without picture: white female child crayon 1200")
        << kPrefix + "1200_draw/WhiteFemale/white_female_child_crayon_1200.png" << QPoint(-87, -153);
    QTest::newRow("key without picture: female black thick marker 750")
        << kPrefix + "750_draw/BlackFemale/female_black_thick_marker_750.png" << QPoint(-78, -105);
    QTest::newRow("key without picture: white female child chalk 750")
        << kPrefix + "750_draw/WhiteFemale/white_female_child_chalk_750.png" << QPoint(-30, -87);
    QTest::newRow("key without picture: white female child crayon 750")
        << kPrefix + "750_draw/WhiteFemale/white_female_child_crayon_750.png" << QPoint(-57, -98);

    // These four rows hold the extreme values, so they sit on the edges of the ranges in
    // valuesLieInTheirFolderRanges.
    QTest::newRow("leftmost grip") << kPrefix + "1200_drag/All/black_male_swipe_1200.png" << QPoint(-450, -360);
    QTest::newRow("lowest tip") << kPrefix + "1200_draw/BlackMale/black_male_crayon_1200.png" << QPoint(-153, -536);
    QTest::newRow("tip nearest the left edge") << kPrefix + "750_draw/WhiteFemale/hand7.draw1_750.png" << QPoint(-20, -55);
    QTest::newRow("tip nearest the top edge") << kPrefix + "750_draw/WhiteMale/hand2.draw1_750.png" << QPoint(-101, -16);

    // Any path that is not an exact key falls back to a default QPoint, that is (0, 0). These rows
    // therefore show that lookups are case-sensitive, folder-specific and need the full resource
    // prefix.
    QTest::newRow("picture without key is placed by its corner")
        << kPrefix + kPictureWithoutKey << QPoint(0, 0);
    QTest::newRow("another case of the file name")
        << kPrefix + "750_draw/WhiteMale/Hand0.draw1_750.png" << QPoint(0, 0);
    QTest::newRow("another case of the group") << kPrefix + "750_draw/whitemale/hand0.draw1_750.png" << QPoint(0, 0);
    QTest::newRow("another folder") << kPrefix + "1200_draw/WhiteMale/hand0.draw1_750.png" << QPoint(0, 0);
    QTest::newRow("file path without the resource prefix") << QString("750_draw/WhiteMale/hand0.draw1_750.png")
                                                           << QPoint(0, 0);
    QTest::newRow("empty path") << QString() << QPoint(0, 0);
}

void TestHandsCoordMap::lookup()
{
    QFETCH(QString, path);
    QFETCH(QPoint, offset);
    // value() is used rather than operator[] so that a missed lookup adds no key; otherwise
    // keysByFolder's count of 212 would change.
    QCOMPARE(HANDS_COORD_MAP.value(path), offset);
}

void TestHandsCoordMap::keysAreExactNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isKey");

    // Rows pin the spellings exactly as the table stores them, including the irregular ones, so
    // that correcting a name in only one place is caught.
    QTest::newRow("brush without underscore before the size")
        << "750_draw/BrownChildMale/brown_child_male_brush750.png" << true;
    QTest::newRow("the same with the underscore") << "750_draw/BrownChildMale/brown_child_male_brush_750.png" << false;
    QTest::newRow("big brush without underscore") << "1200_draw/BrownChildMale/brown_child_male_brush1200.png" << true;
    QTest::newRow("the big one with the underscore")
        << "1200_draw/BrownChildMale/brown_child_male_brush_1200.png" << false;
    QTest::newRow("bthin marker") << "750_draw/WhiteFemale/white_female_bthin_marker_750.png" << true;
    QTest::newRow("thin marker spelt right") << "750_draw/WhiteFemale/white_female_thin_marker_750.png" << false;
    QTest::newRow("white chalk of a brown girl") << "750_draw/BrownChildFemale/brown_female_child_white_chalk_750.png"
                                                 << true;
}

void TestHandsCoordMap::keysAreExactNames()
{
    QFETCH(QString, path);
    QFETCH(bool, isKey);
    QCOMPARE(HANDS_COORD_MAP.contains(kPrefix + path), isKey);
    // For a key, the stored offset must also be non-null. A key mapped to (0, 0) would be
    // indistinguishable from a missing one.
    QCOMPARE(HANDS_COORD_MAP.value(kPrefix + path).isNull(), !isKey);
}

void TestHandsCoordMap::keysByFolder()
{
    // 89 + 17 + 89 + 17 = 212, so the per-folder split below accounts for every key.
    QCOMPARE(HANDS_COORD_MAP.size(), 212);
    QMap<QString, int> perFolder;
    for (const QString& key : HANDS_COORD_MAP.keys()) {
        // Checked first because folderOf gives nonsense for keys without the prefix.
        QVERIFY2(key.startsWith(kPrefix), qPrintable(key));
        ++perFolder[folderOf(key)];
    }
    const QMap<QString, int> expected{{"750_draw", 89}, {"750_drag", 17}, {"1200_draw", 89}, {"1200_drag", 17}};
    QCOMPARE(perFolder, expected);
}

void TestHandsCoordMap::valuesLieInTheirFolderRanges()
{
    // x from, x to, y from, y to
    const QMap<QString, QVector<int>> ranges{
        {"750_draw", {-130, -20, -335, -16}},
        {"750_drag", {-243, -150, -280, -160}},
        {"1200_draw", {-307, -26, -536, -35}},
        {"1200_drag", {-450, -222, -430, -344}},
    };
    for (auto it = HANDS_COORD_MAP.cbegin(); it != HANDS_COORD_MAP.cend(); ++it) {
        // An unknown folder yields an empty vector. The size check comes first so that r[0]..r[3]
        // are never read out of range.
        const QVector<int> r = ranges.value(folderOf(it.key()));
        const QPoint v = it.value();
        // Printed on failure so the offending key and offset appear in the test log.
        const QString what = QString("%1 (%2, %3)").arg(it.key()).arg(v.x()).arg(v.y());
        QVERIFY2(r.size() == 4, qPrintable(what));
        QVERIFY2(v.x() >= r[0] && v.x() <= r[1] && v.y() >= r[2] && v.y() <= r[3], qPrintable(what));
    }
}

void TestHandsCoordMap::everyPictureIsInTheResources()
{
    const QStringList present = resourcePictures();
    const QStringList expected = expectedPictures();
    QCOMPARE(expected.size(), 206);
    // Comparing as sets in both directions reports pictures missing from the resources separately
    // from pictures the table does not know.
    const QSet<QString> presentSet(present.cbegin(), present.cend());
    const QSet<QString> expectedSet(expected.cbegin(), expected.cend());
    QStringList missing = (expectedSet - presentSet).values();
    QStringList extra = (presentSet - expectedSet).values();
    // Sorted because QSet order is unspecified, which keeps failure messages stable.
    missing.sort();
    extra.sort();
    QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));
    QVERIFY2(extra.isEmpty(), qPrintable("not in the table: " + extra.join(", ")));
    // Confirms that the seven keys really have no file, not merely no place in the expected list.
    for (const QString& key : kKeysWithoutPicture)
        QVERIFY2(!QFile::exists(kPrefix + key), qPrintable(key));
}

void TestHandsCoordMap::groupsOfEachFolder()
{
    const QStringList folders{"750_draw", "1200_draw", "750_drag", "1200_drag"};
    for (const QString& folder : folders) {
        // Lists only subfolders; sorting makes the result independent of the order the resource
        // system returns.
        QStringList groups = QDir(kPrefix + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        groups.sort();
        // Draw folders must hold the twelve groups; drag folders hold a single "All" group.
        QCOMPARE(groups, folder.endsWith("draw") ? kDrawGroups : QStringList{"All"});
    }
}

void TestHandsCoordMap::picture_data()
{
    QTest::addColumn<QString>("path");
    // One row per expected picture, named by its path without the prefix so failures show the
    // short path.
    for (const QString& path : expectedPictures())
        QTest::newRow(qPrintable(path.mid(kPrefix.size()))) << path;
}

void TestHandsCoordMap::picture()
{
    QFETCH(QString, path);
    // An unreadable file yields a null image, which the next check rejects before any pixel is
    // read.
    const QImage image(path);
    QVERIFY(!image.isNull());
    QVERIFY(image.hasAlphaChannel());

    // Pictures in 1200 folders are exactly 1200 pixels high; the others vary between 465 and 830.
    if (folderOf(path).startsWith("1200")) {
        QCOMPARE(image.height(), 1200);
    } else {
        QVERIFY2(image.height() >= 465 && image.height() <= 830, qPrintable(QString::number(image.height())));
    }
    // Transparent ground: the drawing starts below and left of the top-right corner.
    QCOMPARE(alphaAt(image, image.width() - 1, 0), 0);

    // The table places the picture so that this pixel lies on the tip point.
    const QPoint tip = -HANDS_COORD_MAP.value(path);
    // Offset (-110, -21) gives tip (110, 21). The keyless picture gets (0, 0) from the default
    // lookup, so its tip is the top-left pixel.
    QVERIFY2(image.rect().contains(tip), qPrintable(QString("%1,%2").arg(tip.x()).arg(tip.y())));
    // The drawing's own record of where its tip fell agrees with the table.
    QCOMPARE(image.text("Tip"), QString("%1,%2").arg(tip.x()).arg(tip.y()));
    // The tip is on the tool (or the hand), not beside it.
    QVERIFY2(alphaAt(image, tip.x(), tip.y()) >= 128, qPrintable(QString::number(alphaAt(image, tip.x(), tip.y()))));
    // Draw tips must have transparency within 8 pixels. Drag grips must be opaque for at least 12
    // pixels all round.
    if (folderOf(path).endsWith("draw")) {
        // A pen tip is at the end of the tool: the board shows right beside it.
        QVERIFY(transparentNear(image, tip, 8));
    } else {
        // A grip is in the middle of the hand.
        QVERIFY(!transparentNear(image, tip, 12));
    }
}

// Runs the test object with a QCoreApplication and no GUI; the .moc include supplies the
// meta-object for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestHandsCoordMap)
#include "tst_handscoordmap.moc"
