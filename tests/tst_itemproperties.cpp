/*
 * Exercises the item property dialog as a widget on its own, reaching its controls directly. It
 * checks the fixed window and default controls, the timing labels the four sliders drive, and init
 * and setStyle as an item calls them when it opens the dialog. It also checks the direction list's
 * enable rule, the drag angles, and the Save and Cancel buttons. Sliders and labels are taken in
 * row order (before, drawing, fading, after), so row i of one list pairs with row i of the other
 * and with the i-th argument of init. Slots that need a dialog build a fresh one, so no dialog
 * state carries between them.
 */
#include "itemproperties.h"
#include "windowplacement.h"

#include <QSignalSpy>
#include <QtMath>
#include <QtTest>

// The item property dialog on its own, as an item opens and reads it.
class TestItemProperties : public QObject
{
    Q_OBJECT

private:
    // Row order matters: init takes its four timings in this order, and labels() lists the label
    // each slider drives at the same index.
    static QList<QSlider*> sliders(ItemProperties& d)
    {
        return {&d.beforeSlider, &d.drawingSlider, &d.fadingSlider, &d.afterSlider};
    }
    static QList<QLabel*> labels(ItemProperties& d)
    {
        return {&d.beforeLabel, &d.drawingLabel, &d.fadingLabel, &d.afterLabel};
    }
    // Compared as one list so that a failure shows all four texts at once, including any that kept
    // the constructor's text.
    static QStringList labelTexts(ItemProperties& d)
    {
        QStringList texts;
        for (QLabel* label : labels(d))
            texts << label->text();
        return texts;
    }
    // Finds the button by object name; findChild gives null when no child has that name, and every
    // caller dereferences the result at once.
    static QPushButton* button(ItemProperties& d, const char* name)
    {
        return d.findChild<QPushButton*>(name);
    }

private slots:
    // A fresh dialog before any init: minimum and maximum size are equal so the window cannot be
    // resized, it sits at the desktop-centred top-left that WindowPlacement computes for its size,
    // it is modal for the whole application, hidden and without a parent.
    void window()
    {
        ItemProperties d;
        QCOMPARE(d.windowTitle(), QString("Properties"));
        QCOMPARE(d.minimumSize(), QSize(500, 220));
        QCOMPARE(d.maximumSize(), QSize(500, 220));
        QCOMPARE(d.pos(), WindowPlacement::centredTopLeft(WindowPlacement::desktopRect(), d.size()));
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
        QVERIFY(!d.windowIcon().isNull());
        QVERIFY(!d.isVisible());
        QVERIFY(!d.parent());

        // The list index must equal the style value, because later checks compare currentIndex
        // with int(STYLE_...) and setStyle is passed the same values. Style entries carry no
        // icons, unlike the direction entries below.
        QCOMPARE(d.styleList.count(), 6);
        const QStringList styles = {"Draw by hand", "Drag by hand", "Fade in", "Drag", "Draw", "None"};
        for (int i = 0; i < styles.size(); ++i) {
            QCOMPARE(d.styleList.itemText(i), styles.at(i));
            QVERIFY(d.styleList.itemIcon(i).isNull());
        }
        QCOMPARE(d.styleList.currentIndex(), int(STYLE_DRAW_BY_HAND));
        QVERIFY(d.styleList.isEnabled());

        // Eight entries in DIRECTION_ order, each with an icon; the list starts at bottom right
        // and disabled, matching the default style, draw by hand, which disables it in
        // directionListFollowsStyle.
        const QStringList directions = {"Left",     "Top",       "Right",       "Bottom",
                                        "Top Left", "Top Right", "Bottom Left", "Bottom Right"};
        QCOMPARE(d.directionList.count(), 8);
        for (int i = 0; i < directions.size(); ++i) {
            QCOMPARE(d.directionList.itemText(i), directions.at(i));
            QVERIFY(!d.directionList.itemIcon(i).isNull());
        }
        QCOMPARE(d.directionList.currentIndex(), int(DIRECTION_BOTTOM_RIGHT));
        QVERIFY(!d.directionList.isEnabled());

        // Timings run from 0 to 180000 ms, three minutes, in steps of 500 ms; with tracking on,
        // labels follow the slider while it is dragged, not only on release.
        for (QSlider* s : sliders(d)) {
            QCOMPARE(s->orientation(), Qt::Horizontal);
            QCOMPARE(s->minimum(), 0);
            QCOMPARE(s->maximum(), 180000);
            QCOMPARE(s->value(), 0);
            QCOMPARE(s->tickInterval(), 500);
            QCOMPARE(s->singleStep(), 500);
            QCOMPARE(s->minimumWidth(), 270);
            QVERIFY(s->hasTracking());
        }
        // The constructor's label text has two digits before the point, unlike timingText's "0.00
        // sec", and it stays until a slider actually changes value.
        QCOMPARE(labelTexts(d), QStringList({"00.00 sec", "00.00 sec", "00.00 sec", "00.00 sec"}));
        QCOMPARE(button(d, "saveButton")->text(), QString("Save"));
        QCOMPARE(button(d, "cancelButton")->text(), QString("Cancel"));
        QVERIFY(!button(d, "saveButton")->icon().isNull());
        QVERIFY(!button(d, "cancelButton")->icon().isNull());
    }

    // Milliseconds shown as seconds with two decimals, rounded to the nearest hundredth: 1238 ms
    // is 1.238 s, shown as 1.24; 999 ms is 0.999 s and rounds up to 1.00, carrying into the whole
    // seconds.
    void timingLabel_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("back to nothing") << 0 << "0.00 sec";
        QTest::newRow("one and a half seconds") << 1500 << "1.50 sec";
        QTest::newRow("half a second") << 500 << "0.50 sec";
        QTest::newRow("hundredths are kept") << 1230 << "1.23 sec";
        QTest::newRow("thousandths are rounded") << 1238 << "1.24 sec";
        QTest::newRow("rounding carries over") << 999 << "1.00 sec";
        QTest::newRow("the longest timing") << 180000 << "180.00 sec";
    }

    void timingLabel()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        ItemProperties d;
        for (int row = 0; row < 4; ++row) {
            // Move away first, so that 0 is a change as well.
            sliders(d)[row]->setValue(7000);
            sliders(d)[row]->setValue(ms);
            QCOMPARE(labels(d)[row]->text(), text);
        }
        // The static timingText gives the same text the labels show, so code without a dialog
        // formats timings alike.
        QCOMPARE(ItemProperties::timingText(ms), text);
    }

    // Before is 0, the slider's starting value, so setting it emits no change and its label keeps
    // "00.00 sec"; the other three sliders move and their labels take timingText's form.
    void firstOpeningKeepsUnmovedLabels()
    {
        ItemProperties d;
        d.init(0, 3000, 500, 500);
        QCOMPARE(labelTexts(d), QStringList({"00.00 sec", "3.00 sec", "0.50 sec", "0.50 sec"}));
    }

    // setStyle is called first so that init is seen to leave the style and direction alone while
    // it sets the four sliders.
    void initSetsSlidersInRowOrder()
    {
        ItemProperties d;
        d.setStyle(STYLE_DRAG, DIRECTION_TOP);
        d.init(1000, 2000, 3000, 4000);
        QCOMPARE(d.beforeSlider.value(), 1000);
        QCOMPARE(d.drawingSlider.value(), 2000);
        QCOMPARE(d.fadingSlider.value(), 3000);
        QCOMPARE(d.afterSlider.value(), 4000);
        QCOMPARE(d.styleList.currentIndex(), int(STYLE_DRAG));
        QCOMPARE(d.directionList.currentIndex(), int(DIRECTION_TOP));
    }

    // Values outside 0..180000 are clamped by the slider: 200000 shows 180000, while -500 leaves
    // it at 0, so no change is emitted and the label keeps the constructor's "00.00 sec".
    void timingLimit_data()
    {
        QTest::addColumn<int>("timing");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("above the limit") << 200000 << 180000 << "180.00 sec";
        QTest::newRow("at the limit") << 180000 << 180000 << "180.00 sec";
        QTest::newRow("below nothing") << -500 << 0 << "00.00 sec";
    }

    void timingLimit()
    {
        QFETCH(int, timing);
        QFETCH(int, shown);
        QFETCH(QString, text);
        ItemProperties d;
        d.init(timing, timing, timing, timing);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(sliders(d)[row]->value(), shown);
            QCOMPARE(labels(d)[row]->text(), text);
        }
    }

    // Only the two drag styles enable the direction list; every other style disables it.
    void directionListFollowsStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Draw by hand") << int(STYLE_DRAW_BY_HAND) << false;
        QTest::newRow("Drag by hand") << int(STYLE_DRAG_BY_HAND) << true;
        QTest::newRow("Fade in") << int(STYLE_FADE_IN) << false;
        QTest::newRow("Drag") << int(STYLE_DRAG) << true;
        QTest::newRow("Draw") << int(STYLE_DRAW) << false;
        QTest::newRow("None") << int(STYLE_NONE) << false;
    }

    void directionListFollowsStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, enabled);
        ItemProperties d;
        // Starting from one style that enables the list and one that disables it checks both
        // transitions; the chosen direction must survive either way, even while the list is
        // disabled.
        for (int from : {int(STYLE_DRAG), int(STYLE_FADE_IN)}) {
            d.styleList.setCurrentIndex(from);
            d.directionList.setCurrentIndex(DIRECTION_TOP_LEFT);
            d.styleList.setCurrentIndex(style);
            QCOMPARE(d.directionList.isEnabled(), enabled);
            QCOMPARE(d.directionList.currentIndex(), int(DIRECTION_TOP_LEFT));
        }
    }

    // Angles are in degrees clockwise from the top: Top 0, Right 90, Bottom 180, Left -90, with
    // the diagonals halfway between. A direction of -1 takes the list's current entry; 8 and -2
    // lie outside the eight entries and give 0.
    void getDragAngle_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("angle");
        QTest::newRow("Left") << int(DIRECTION_LEFT) << 0 << -90;
        QTest::newRow("Top") << int(DIRECTION_TOP) << 0 << 0;
        QTest::newRow("Right") << int(DIRECTION_RIGHT) << 0 << 90;
        QTest::newRow("Bottom") << int(DIRECTION_BOTTOM) << 0 << 180;
        QTest::newRow("Top Left") << int(DIRECTION_TOP_LEFT) << 0 << -45;
        QTest::newRow("Top Right") << int(DIRECTION_TOP_RIGHT) << 0 << 45;
        QTest::newRow("Bottom Left") << int(DIRECTION_BOTTOM_LEFT) << 0 << -135;
        QTest::newRow("Bottom Right") << int(DIRECTION_BOTTOM_RIGHT) << 0 << 135;
        QTest::newRow("-1 while the list shows Top Left") << -1 << int(DIRECTION_TOP_LEFT) << -45;
        QTest::newRow("-1 while the list shows Right") << -1 << int(DIRECTION_RIGHT) << 90;
        QTest::newRow("-1 while the list shows Bottom Right") << -1 << int(DIRECTION_BOTTOM_RIGHT)
                                                              << 135;
        QTest::newRow("8 is no direction") << 8 << int(DIRECTION_TOP_LEFT) << 0;
        QTest::newRow("-2 is no direction") << -2 << int(DIRECTION_TOP_LEFT) << 0;
    }

    void getDragAngle()
    {
        QFETCH(int, direction);
        QFETCH(int, shown);
        QFETCH(int, angle);
        ItemProperties d;
        // For the first eight rows the list shows Left (0), so Top returning 0 rather than -90
        // proves that an explicit direction ignores the list.
        d.directionList.setCurrentIndex(shown);
        QCOMPARE(d.getDragAngle(direction), angle);
        // Without a dialog, -1 is the entry a new dialog shows.
        QCOMPARE(ItemProperties::angleOf(direction),
                 direction == -1 ? ItemProperties().getDragAngle(-1) : angle);
    }

    // Each row is an item's saved style and direction; enabled is what the direction list must
    // show afterwards.
    void setStyleShowsTheItem_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("a new item") << int(STYLE_DRAW_BY_HAND) << int(DIRECTION_BOTTOM_RIGHT) << false;
        QTest::newRow("dragged by hand from the right") << int(STYLE_DRAG_BY_HAND)
                                                        << int(DIRECTION_RIGHT) << true;
        QTest::newRow("dragged from the top right") << int(STYLE_DRAG) << int(DIRECTION_TOP_RIGHT)
                                                    << true;
        QTest::newRow("faded in, direction kept") << int(STYLE_FADE_IN) << int(DIRECTION_TOP_LEFT)
                                                  << false;
        QTest::newRow("drawn without a hand") << int(STYLE_DRAW) << int(DIRECTION_LEFT) << false;
        QTest::newRow("shown at once") << int(STYLE_NONE) << int(DIRECTION_BOTTOM) << false;
    }

    void setStyleShowsTheItem()
    {
        QFETCH(int, mode);
        QFETCH(int, direction);
        QFETCH(bool, enabled);
        // One dialog, last used for another item in each of two states.
        for (int previous : {int(STYLE_DRAG), int(STYLE_NONE), mode}) {
            ItemProperties d;
            // Every row's direction differs from bottom left, so a setStyle that kept the old
            // direction would fail; the pass where previous equals mode checks the enable state
            // when the style index does not change.
            d.setStyle(previous, DIRECTION_BOTTOM_LEFT);
            d.setStyle(mode, direction);
            QCOMPARE(d.styleList.currentIndex(), mode);
            QCOMPARE(d.directionList.currentIndex(), direction);
            QCOMPARE(d.directionList.isEnabled(), enabled);
            // getDragAngle(-1) reads the list, so it must agree with the directionAngles table at
            // the direction just set.
            QCOMPARE(d.getDragAngle(-1), d.directionAngles.value(direction));
        }
    }

    // saveProperties is emitted on the press, and the release adds no second signal.
    void savesOnPress()
    {
        ItemProperties d;
        QSignalSpy spy(&d, &ItemProperties::saveProperties);
        d.show();
        QTest::mousePress(button(d, "saveButton"), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QTest::mouseRelease(button(d, "saveButton"), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // Hiding is the item's business once it has read the controls.
        QVERIFY(d.isVisible());
    }

    // Cancel hides the dialog on the press and emits nothing; the 9000 set before it is undone by
    // the next init, which writes the item's timings back into sliders and labels.
    void cancelHidesWithoutSaving()
    {
        ItemProperties d;
        QSignalSpy spy(&d, &ItemProperties::saveProperties);
        d.init(1000, 2000, 3000, 4000);
        d.show();
        d.beforeSlider.setValue(9000);
        QTest::mousePress(button(d, "cancelButton"), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QTest::mouseRelease(button(d, "cancelButton"), Qt::LeftButton);

        // Opened again from the item: its values come back.
        d.init(1000, 2000, 3000, 4000);
        d.show();
        QCOMPARE(d.beforeSlider.value(), 1000);
        QCOMPARE(d.beforeLabel.text(), QString("1.00 sec"));

        // close() returns true, and neither Cancel nor closing emitted saveProperties.
        QVERIFY(d.close());
        QVERIFY(!d.isVisible());
        QCOMPARE(spy.count(), 0);
    }

    // Row i is direction value i, so each icon is checked against the angle of the entry it
    // decorates.
    void directionIcons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("direction");
        const char* names[] = {"left", "top", "right", "bottom",
                               "topleft", "topright", "bottomleft", "bottomright"};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(names[i]) << QString(":/res/16.%1.png").arg(names[i]) << i;
    }

    // Each arrow points the way its name says: most of its ink lies in the
    // half of the icon on that side.
    void directionIcons()
    {
        QFETCH(QString, path);
        QFETCH(int, direction);
        // Converted so that qAlpha reads the alpha channel whatever format the file decoded to.
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(16, 16));
        // Only the four straight arrows (values below DIRECTION_TOP_LEFT) must leave every corner
        // transparent; a diagonal arrow may reach its corner.
        for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
            if (direction < DIRECTION_TOP_LEFT)
                QCOMPARE(qAlpha(image.pixel(corner)), 0);

        ItemProperties d;
        // The drag angle as a unit vector in image coordinates, where y grows downward: 0 gives
        // (0, -1), up; 90 gives (1, 0), right.
        const double radians = qDegreesToRadians(double(d.getDragAngle(direction)));
        const QPointF way(qSin(radians), -qCos(radians));
        double ahead = 0, behind = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Signed distance of the pixel's centre from the icon's centre (8, 8) along that
                // vector; pixels within half a pixel of the dividing line count for neither half.
                const double along = (x + 0.5 - 8) * way.x() + (y + 0.5 - 8) * way.y();
                const int alpha = qAlpha(image.pixel(x, y));
                if (along > 0.5)
                    ahead += alpha;
                else if (along < -0.5)
                    behind += alpha;
            }
        // The ink ahead must exceed the ink behind by 30 percent, so a symmetric or reversed arrow
        // fails.
        QVERIFY2(ahead > 1.3 * behind, qPrintable(QString("%1 ahead, %2 behind").arg(ahead).arg(behind)));
    }

    // Save uses the ok icon and Cancel the delete icon.
    void buttonIcons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Save") << ":/res/16.ok.png";
        QTest::newRow("Cancel") << ":/res/16.delete.png";
    }

    void buttonIcons()
    {
        QFETCH(QString, path);
        const QImage image(path);
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The top-left corner must be transparent and some ink must lie at the centre or at (6,
        // 12), so a blank image fails.
        QVERIFY(qAlpha(image.pixel(8, 8)) > 0 || qAlpha(image.pixel(6, 12)) > 0);
    }
};

QTEST_MAIN(TestItemProperties)
#include "tst_itemproperties.moc"
