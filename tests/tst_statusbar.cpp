/*
 * Tests the two labels of Statusbar. slideInfoLabel shows what OnUpdateSlideInfo passes.
 * statusInfoLabel shows either the plain text from OnUpdateStatusInfo or the play time from
 * OnPreviewTimeout, wrapped in a white font tag. Because both status slots write the same label,
 * the last call decides what it shows. A paint test grabs the shown widget to check the red
 * background and the white text.
 */
#include "statusbar.h"

#include <QTextDocument>
#include <QtTest>

namespace {

QString plainText(const QString& richText)
{
    // Going through QTextDocument drops the font tag, so the comparison sees only the text a user
    // reads.
    QTextDocument doc;
    doc.setHtml(richText);
    return doc.toPlainText();
}

int whitePixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // Both bounds are inclusive, since a QRect's right and bottom are the last column and row
    // inside it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == Qt::white;
    }
    return n;
}

} // namespace

class TestStatusbar : public QObject
{
    Q_OBJECT

private slots:
    void startsWithFirstSlideAndIdle();
    void playTime_data();
    void playTime();
    void statusTextsFollowEachOtherAndTheTimeStays();
    void paintsARedStripWithWhiteTexts();
};

void TestStatusbar::startsWithFirstSlideAndIdle()
{
    Statusbar bar;
    QCOMPARE(bar.slideInfoLabel.text(), QString("Slide 1 of 1"));
    QCOMPARE(bar.statusInfoLabel.text(), QString("Idle"));
    bar.OnUpdateSlideInfo("Slide 2 of 3");
    QCOMPARE(bar.slideInfoLabel.text(), QString("Slide 2 of 3"));
}

void TestStatusbar::playTime_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("shown");
    // Milliseconds go in and seconds with two decimals come out: 40 ms shows as 0.04, and 4000 ms
    // as 4.00.
    QTest::newRow("first tick of a 4 s slide") << 40 << 4000 << "0.04 / 4.00 sec";
    QTest::newRow("within a 20 s slide") << 12340 << 20000 << "12.34 / 20.00 sec";
    // An empty slide must still show zeros, not an empty label.
    QTest::newRow("empty slide") << 0 << 0 << "0.00 / 0.00 sec";
    QTest::newRow("last tick before the end") << 3960 << 4000 << "3.96 / 4.00 sec";
    // Seconds past sixty stay seconds: 64040 ms shows as 64.04, with no minutes split off.
    QTest::newRow("played from an item past a minute") << 64040 << 90500 << "64.04 / 90.50 sec";
}

void TestStatusbar::playTime()
{
    QFETCH(int, current);
    QFETCH(int, duration);
    QFETCH(QString, shown);
    Statusbar bar;
    bar.OnPreviewTimeout(current, duration);
    // The exact markup is checked, then the plain text, so a change of colour or of wording fails
    // one of the two.
    QCOMPARE(bar.statusInfoLabel.text(), QString("<font color='White'>%1</font>").arg(shown));
    QCOMPARE(plainText(bar.statusInfoLabel.text()), shown);
}

void TestStatusbar::statusTextsFollowEachOtherAndTheTimeStays()
{
    Statusbar bar;
    const QStringList texts = {"Loaded 1 of 3", "Loaded 2 of 3", "Loaded 3 of 3",
                               "Project loading complete"};
    // Each status text replaces the one before it; nothing is appended.
    for (const QString& text : texts) {
        bar.OnUpdateStatusInfo(text);
        QCOMPARE(bar.statusInfoLabel.text(), text);
    }
    bar.OnPreviewTimeout(3960, 4000);
    // The end of a playback sends nothing more: the last time stays.
    QCOMPARE(plainText(bar.statusInfoLabel.text()), QString("3.96 / 4.00 sec"));
}

void TestStatusbar::paintsARedStripWithWhiteTexts()
{
    Statusbar bar;
    // 800 x 30 leaves room for both labels side by side.
    bar.resize(800, 30);
    bar.OnPreviewTimeout(40, 4000);
    bar.show();
    // The pixels grab returns are only those of a painted widget once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage image = bar.grab().toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::red));
    // Both texts are drawn in white: the slide on the left, the time on the right.
    const QRect left = bar.slideInfoLabel.geometry();
    const QRect right = bar.statusInfoLabel.geometry();
    // Either the slide label lies fully left of the time label, or the time label is the wider
    // one.
    QVERIFY(left.right() < right.left() || right.width() > left.width());
    QVERIFY(whitePixels(image, left) > 20);
    // Only the rightmost 120 pixels of the time label are counted, because the time is drawn at
    // its right end; more than 20 white pixels shows that some text is there.
    QVERIFY(whitePixels(image, QRect(right.right() - 120, right.top(), 120, right.height())) > 20);
}

QTEST_MAIN(TestStatusbar)
#include "tst_statusbar.moc"
