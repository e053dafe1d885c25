/*
 * Tests the canvas settings window by clicking its buttons and reading its widgets, found by
 * object name. The canvas size and background colour live in static members of ProjectSettings
 * that outlive each window, so init resets them before every test and setProject plants an opened
 * project's values. FakePrompts answers the colour button from its colorAnswers queue, one answer
 * per press, with an invalid QColor standing for a cancelled choice, and records each prompt it
 * was asked. The tests check that choices reach the statics only on save, that updateProject fires
 * once per save after they are written, and that showing the window again rereads the project.
 */
#include "fakeprompts.h"
#include "projectsettings.h"
#include "windowplacement.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The canvas settings window, driven through its own buttons.
class TestProjectSettings : public QObject
{
    Q_OBJECT

private:
    // Looks the combo up by object name, so renaming "sizeCombo" in the window makes this return
    // null and breaks every test that uses it.
    static QComboBox* sizeCombo(ProjectSettings& w) { return w.findChild<QComboBox*>("sizeCombo"); }
    static void press(ProjectSettings& w, const char* button)
    {
        QPushButton* b = w.findChild<QPushButton*>(button);
        // QVERIFY2 in a void helper returns only from press on failure; the failure is still
        // recorded, but the calling test carries on to its next step.
        QVERIFY2(b, button);
        b->click();
    }
    // Reads a pixel well inside the swatch's pixmap; with no swatch or no pixmap it returns an
    // invalid QColor, which compares unequal to any real colour, so the caller's check fails.
    static QColor swatchColor(ProjectSettings& w)
    {
        const QLabel* swatch = w.findChild<QLabel*>("swatch");
        if (!swatch || swatch->pixmap(Qt::ReturnByValue).isNull())
            return QColor();
        return swatch->pixmap(Qt::ReturnByValue).toImage().pixelColor(10, 10);
    }
    static QSize canvasSize()
    {
        return QSize(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight);
    }
    static void setProject(const QSize& size, const QString& color)
    {
        ProjectSettings::nCanvasWidth = size.width();
        ProjectSettings::nCanvasHeight = size.height();
        ProjectSettings::bgColor = color;
    }

private slots:
    // Without this reset a colour saved in one test would leak into the next;
    // chosenColourWaitsForSave, for one, expects "#FFFFFF" before it saves.
    void init() { ProjectSettings::resetCanvasDefaults(); }

    void window()
    {
        ProjectSettings w;
        QCOMPARE(w.windowTitle(), QString("Properties"));
        QCOMPARE(w.minimumSize(), QSize(350, 120));
        QCOMPARE(w.maximumSize(), QSize(350, 120));
        // The window is placed when it is built, before it is shown, centred by WindowPlacement on
        // the desktop rectangle for its own fixed size.
        QCOMPARE(w.pos(), WindowPlacement::centredTopLeft(WindowPlacement::desktopRect(), w.size()));
        QCOMPARE(w.windowModality(), Qt::ApplicationModal);
        QVERIFY(w.windowFlags() & Qt::Dialog);
        QVERIFY(w.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(!w.isVisible());

        QComboBox* combo = sizeCombo(w);
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("640x480"));
        QCOMPARE(combo->itemText(1), QString("1280x720"));
        QCOMPARE(combo->itemText(2), QString("1920x1080"));
        // The reset defaults map to the first list entry and to a white swatch.
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(swatchColor(w), QColor(Qt::white));
        for (const char* name : {"colorButton", "saveButton", "cancelButton"})
            QVERIFY2(!w.findChild<QPushButton*>(name)->icon().isNull(), name);
    }

    void icons_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* p : {":/res/16.color.png", ":/res/16.save.png", ":/res/16.delete.png",
                              ":/res/icon.png"})
            QTest::newRow(p) << QString(p);
    }

    void icons()
    {
        QFETCH(QString, path);
        const QImage image(path);
        QVERIFY(!image.isNull());
        // Only the 16-pixel button icons have a fixed size; the window icon is checked just for
        // loading and a see-through top-left corner.
        if (path.contains("/16."))
            QCOMPARE(image.size(), QSize(16, 16));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void getColorPixmap()
    {
        const QImage swatch = ProjectSettings::getColorPixmap(QColor("#1565c0")).toImage();
        QCOMPARE(swatch.size(), QSize(20, 20));
        QCOMPARE(swatch.pixelColor(0, 0), QColor("#1565c0"));
        QCOMPARE(swatch.pixelColor(19, 19), QColor("#1565c0"));
    }

    void sizeChoice_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("entry 0 is 640x480") << 0 << QSize(640, 480);
        QTest::newRow("entry 1 is 1280x720") << 1 << QSize(1280, 720);
        QTest::newRow("entry 2 is 1920x1080") << 2 << QSize(1920, 1080);
        // Index -1 leaves the combo with no entry, and saving then keeps the planted 800x600
        // rather than forcing a size from the list.
        QTest::newRow("no entry leaves the size alone") << -1 << QSize(800, 600);
    }

    void sizeChoice()
    {
        QFETCH(int, entry);
        QFETCH(QSize, expected);
        setProject(QSize(800, 600), "#FFFFFF");
        ProjectSettings w;
        w.show();
        // 800x600 is not offered, so the window opens with no entry chosen.
        QCOMPARE(sizeCombo(w)->currentIndex(), -1);
        sizeCombo(w)->setCurrentIndex(entry);
        press(w, "saveButton");
        QCOMPARE(canvasSize(), expected);
    }

    void canvasSizeEntry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("entry");
        QTest::newRow("640x480") << QSize(640, 480) << 0;
        QTest::newRow("1280x720") << QSize(1280, 720) << 1;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 2;
        // Width and height are matched in order, so 720x1280 matches no entry.
        QTest::newRow("turned round is another size") << QSize(720, 1280) << -1;
        QTest::newRow("a size from elsewhere") << QSize(800, 600) << -1;
    }

    void canvasSizeEntry()
    {
        QFETCH(QSize, size);
        QFETCH(int, entry);
        QCOMPARE(ProjectSettings::canvasSizeEntry(size), entry);
    }

    // Cancel hides the window without emitting, so the count only moves from 1 to 2 with the
    // second save.
    void oneUpdatePerSave()
    {
        ProjectSettings w;
        QSignalSpy spy(&w, &ProjectSettings::updateProject);
        w.show();
        press(w, "saveButton");
        QCOMPARE(spy.count(), 1);
        QVERIFY(!w.isVisible());

        w.show();
        press(w, "cancelButton");
        QCOMPARE(spy.count(), 1);
        QVERIFY(!w.isVisible());

        w.show();
        sizeCombo(w)->setCurrentIndex(2);
        press(w, "saveButton");
        QCOMPARE(spy.count(), 2);
    }

    // The slot reads the statics while the signal is being emitted; had the window emitted before
    // writing them, it would see the old defaults.
    void settingsAreWrittenBeforeTheSignal()
    {
        ProjectSettings w;
        QSize seen;
        QString seenColor;
        connect(&w, &ProjectSettings::updateProject, this, [&] {
            seen = canvasSize();
            seenColor = ProjectSettings::bgColor;
        });
        FakePrompts prompts;
        prompts.colorAnswers.enqueue(QColor(0x15, 0x65, 0xc0));
        w.show();
        sizeCombo(w)->setCurrentIndex(1);
        press(w, "colorButton");
        press(w, "saveButton");
        QCOMPARE(seen, QSize(1280, 720));
        QCOMPARE(seenColor, QString("#1565c0"));
    }

    void chosenColourWaitsForSave()
    {
        ProjectSettings w;
        FakePrompts prompts;
        prompts.colorAnswers.enqueue(QColor(Qt::red));
        w.show();
        press(w, "colorButton");
        QCOMPARE(prompts.count("color"), 1);
        // The prompt is seeded with the saved colour as lower-case hex text, although bgColor
        // itself holds "#FFFFFF".
        QCOMPARE(prompts.asked.first().text, QString("#ffffff")); // opens on white
        QCOMPARE(swatchColor(w), QColor(Qt::red));
        // The red choice reaches only the swatch; bgColor keeps its default until the save writes
        // it as lower-case hex.
        QCOMPARE(ProjectSettings::bgColor, QString("#FFFFFF"));
        press(w, "saveButton");
        QCOMPARE(ProjectSettings::bgColor, QString("#ff0000"));
    }

    void cancelledColourChoiceChangesNothing()
    {
        setProject(QSize(1280, 720), "blue");
        ProjectSettings w;
        FakePrompts prompts;
        prompts.colorAnswers.enqueue(QColor(Qt::red));
        prompts.colorAnswers.enqueue(QColor()); // the user cancels the second choice
        QSignalSpy spy(&w, &ProjectSettings::updateProject);
        w.show();

        press(w, "colorButton");
        press(w, "colorButton");
        QCOMPARE(prompts.count("color"), 2);
        // The cancelled second choice leaves the swatch on the first pick, and neither choice
        // touches bgColor or emits.
        QCOMPARE(swatchColor(w), QColor(Qt::red));
        QCOMPARE(ProjectSettings::bgColor, QString("blue"));
        QCOMPARE(spy.count(), 0);
        press(w, "saveButton");
        QCOMPARE(ProjectSettings::bgColor, QString("#ff0000"));

        // Cancelled at once: the swatch and the project keep their colour.
        setProject(QSize(1280, 720), "blue");
        w.show();
        press(w, "colorButton");
        // The swatch still shows the named colour "blue" that the project was given.
        QCOMPARE(swatchColor(w), QColor(Qt::blue));
        press(w, "saveButton");
        QCOMPARE(ProjectSettings::bgColor, QString("blue"));
        QCOMPARE(canvasSize(), QSize(1280, 720));
    }

    void cancelButtonChangesNothing()
    {
        setProject(QSize(1280, 720), "blue");
        ProjectSettings w;
        FakePrompts prompts;
        prompts.colorAnswers.enqueue(QColor(Qt::red));
        QSignalSpy spy(&w, &ProjectSettings::updateProject);
        w.show();
        sizeCombo(w)->setCurrentIndex(2);
        press(w, "colorButton");
        press(w, "cancelButton");
        QCOMPARE(spy.count(), 0);
        QCOMPARE(canvasSize(), QSize(1280, 720));
        QCOMPARE(ProjectSettings::bgColor, QString("blue"));

        // Opened again, it shows the project, not the choices thrown away.
        w.show();
        // Showing the window rereads the statics: 1280x720 is entry 1, and the discarded entry 2
        // is gone.
        QCOMPARE(sizeCombo(w)->currentIndex(), 1);
        QCOMPARE(swatchColor(w), QColor(Qt::blue));
    }

    void settingsSurviveOpenAndSave_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("entry");
        QTest::newRow("1280x720 blue") << QSize(1280, 720) << "blue" << 1;
        QTest::newRow("1920x1080 upper-case hex") << QSize(1920, 1080) << "#00FF00" << 2;
        QTest::newRow("new project") << QSize(640, 480) << "#FFFFFF" << 0;
        QTest::newRow("size the list does not offer") << QSize(800, 600) << "#123456" << -1;
    }

    void settingsSurviveOpenAndSave()
    {
        QFETCH(QSize, size);
        QFETCH(QString, color);
        QFETCH(int, entry);

        // The window is made once and kept; the user last picked other values in it.
        ProjectSettings w;
        FakePrompts prompts;
        prompts.colorAnswers.enqueue(QColor(Qt::red));
        w.show();
        // An entry other than the expected one is picked (1 when entry is 2, else 2), so the later
        // check passes only if show reloads the project.
        sizeCombo(w)->setCurrentIndex(entry == 2 ? 1 : 2);
        press(w, "colorButton");
        press(w, "saveButton");

        // Then a project is opened.
        setProject(size, color);
        QSignalSpy spy(&w, &ProjectSettings::updateProject);
        w.show();
        QCOMPARE(sizeCombo(w)->currentIndex(), entry);
        // QColor parses both names and hex, but after the save bgColor must come back exactly as
        // set, case included.
        QCOMPARE(swatchColor(w), QColor(color));
        press(w, "saveButton");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(canvasSize(), size);
        QCOMPARE(ProjectSettings::bgColor, color);
    }

    void closingTheWindowHidesIt()
    {
        ProjectSettings w;
        QSignalSpy spy(&w, &ProjectSettings::updateProject);
        w.show();
        // Closing is accepted and only hides the window, so it can be shown again, and nothing is
        // emitted.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QCOMPARE(spy.count(), 0);
        w.show();
        QVERIFY(w.isVisible());
    }
};

// QTEST_MAIN creates the application and runs each test slot, calling init before every test
// function and before each of its data rows.
QTEST_MAIN(TestProjectSettings)
#include "tst_projectsettings.moc"
