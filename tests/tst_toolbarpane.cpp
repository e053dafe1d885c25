/*
 * Tests the toolbar widget: the order and look of its buttons, the resource icons, the signal each
 * button emits, the preview and export states, the settings window's lifetime, and how the Help
 * and Extras pages are chosen from settings and handed to the desktop through FakePrompts. Every
 * test builds its own ToolbarPane, and init resets the shared mode and clears the settings so that
 * rows cannot leak into each other. initTestCase points QSettings at a temporary folder and writes
 * a local page there for the web-page rows. Emissions are seen either through SignalLog or through
 * lambdas that stamp each emission with the preview button's caption.
 */
#include "fakeprompts.h"
#include "imageitem.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "textitem.h"
#include "toolbarpane.h"
#include "videoitem.h"
#include "webpages.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Kept in the same order as allCaptions(), so comparing enabledCaptions() with allCaptions()
// passes only when every button is enabled and their captions come out in that order.
QList<QToolButton*> allButtons(ToolbarPane& tb)
{
    return {tb.newButton,         tb.openButton,     tb.saveButton,     tb.saveAsButton,
            tb.newSlideButton,    tb.imageButton,    tb.textButton,     tb.videoButton,
            tb.musicButton,       tb.voiceButton,    tb.backgroundsButton, tb.handsButton,
            tb.timelineButton,    tb.previewButton,  tb.exportButton,   tb.extrasButton,
            tb.settingsButton,    tb.helpButton};
}

// Captions of the enabled buttons in allButtons() order; while previewing, the transitions test
// expects exactly {"Stop", "Extras"}, so every other button must be disabled.
QStringList enabledCaptions(ToolbarPane& tb)
{
    QStringList captions;
    for (QToolButton* button : allButtons(tb)) {
        if (button->isEnabled())
            captions << button->text();
    }
    return captions;
}

// The captions expected when the bar is idle; installedPages also requires each of them to appear
// in the installed help page.
QStringList allCaptions()
{
    return {"New Project", "Open Project", "Save Project", "Save As...", "New Slide", "Image",
            "Text", "Video", "Music", "Voice Over", "Backgrounds", "Hands", "Timeline",
            "Preview", "Export", "Extras", "Settings", "Help"};
}

// Spies on every signal the toolbar declares and tells which ones fired.
class SignalLog
{
public:
    // Starting at methodOffset() skips the signals inherited from base classes, so only the
    // toolbar's own signals get a spy, each keyed by its normalised signature such as
    // "previewProject(bool)".
    explicit SignalLog(ToolbarPane* tb)
    {
        const QMetaObject& mo = ToolbarPane::staticMetaObject;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod method = mo.method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.emplace_back(method.methodSignature(),
                                   std::make_unique<QSignalSpy>(tb, method));
        }
    }

    // One entry per emission, grouped by signal in declaration order rather than in time order; a
    // click that emitted openProject() once gives {"openProject()"}, and a click that emitted
    // nothing gives an empty list.
    QStringList fired() const
    {
        QStringList names;
        for (const auto& spy : spies) {
            for (int n = 0; n < spy.second->count(); ++n)
                names << QString::fromLatin1(spy.first);
        }
        return names;
    }

private:
    // QSignalSpy is a QObject and cannot be copied or moved, so it is held through unique_ptr to
    // let the vector grow.
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> spies;
};

// The bool returned by inherits() adds 1 for each top-level widget of that class, so the result is
// a count and not a flag.
int topLevelCount(const char* className)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->inherits(className);
    return n;
}

// The colour of the label's word must be on screen, not only in its markup.
int pixelsOfColour(QWidget& widget, const QColor& colour)
{
    // grab() paints the widget as it is drawn, and rgb() drops alpha, so only pixels drawn in
    // exactly that colour count; antialiased edges of the text are left out.
    const QImage image = widget.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    }
    return n;
}

} // namespace

class TestToolbarPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void buttonsStandInOrder();
    void iconsAreDrawn_data();
    void iconsAreDrawn();
    void buttonsEmitTheirCommand_data();
    void buttonsEmitTheirCommand();
    void transitions_data();
    void transitions();
    void settingsWindowIsMadeOnceAndRelaysOneSave();
    void webPages_data();
    void webPages();
    void extrasOpensDuringPreviewAndHelpCannotBePressed();
    void aPageTheDesktopCannotOpenIsNamed_data();
    void aPageTheDesktopCannotOpenIsNamed();
    void installedPages_data();
    void installedPages();

private:
    // The file URL of a page in the help folder beside the running program, which Help and Extras
    // are expected to open when no valid address is set.
    static QString installedPage(const QString& name)
    {
        return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help/" + name)
            .toString();
    }

    // Lives for the whole run and holds the redirected settings store, the local page and the
    // folder named dir.html.
    QTemporaryDir settingsDir;
    // A page of the user's own, set as an address.
    QUrl localPage;
};

void TestToolbarPane::initTestCase()
{
    // setPath does not affect QSettings objects that already exist, so it runs here, before any
    // test makes one.
    QVERIFY(settingsDir.isValid());
    // Keep the user's own settings out of reach of the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    // The space in the file name lets a warning row check that the message names the plain path
    // and not the percent-encoded URL.
    localPage = QUrl::fromLocalFile(settingsDir.filePath("my help.html"));
    QFile page(localPage.toLocalFile());
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Ask me</body></html>");
    page.close();
    // A folder with a page's name, so that a row can check that Help opens nothing when the
    // address points at it.
    QVERIFY(QDir().mkpath(settingsDir.filePath("dir.html")));
    // QSignalSpy can only record arguments whose types are registered, which includes the pointer
    // carried by previewProject(BaseItem*).
    qRegisterMetaType<BaseItem*>();
    qRegisterMetaType<ImageItem*>();
    qRegisterMetaType<TextItem*>();
    qRegisterMetaType<VideoItem*>();
}

void TestToolbarPane::init()
{
    // The mode is a static shared by every bar, so a row that ends in preview or export would
    // otherwise start the next row in that mode.
    ProjectSettings::m_currentMode = MODE_EDIT;
    // Clears the redirected store so that an address set by one row never reaches the next.
    QSettings(SETTINGS_ORGANIZATION, APPNAME).clear();
}

void TestToolbarPane::buttonsStandInOrder()
{
    ToolbarPane tb;
    QStringList bar;
    // Turns the bar into text: "|" for each separator, the caption for each button and "<status>"
    // for the status label; any other widget is left out.
    for (QAction* action : tb.actions()) {
        if (action->isSeparator()) {
            bar << "|";
            continue;
        }
        QWidget* widget = tb.widgetForAction(action);
        if (auto* button = qobject_cast<QToolButton*>(widget))
            bar << button->text();
        else if (widget == &tb.statusLabel)
            bar << "<status>";
    }
    QCOMPARE(bar.join(", "),
             QString("New Project, Open Project, Save Project, Save As..., |, New Slide, Image, "
                     "Text, Video, |, Music, Voice Over, Backgrounds, Hands, |, Timeline, "
                     "Preview, Export, Extras, |, Settings, Help, |, <status>"));
    QCOMPARE(tb.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (QToolButton* button : allButtons(tb)) {
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(32, 32));
        QVERIFY(button->minimumSize().width() >= 60 && button->minimumSize().height() >= 60);
        QVERIFY2(!button->icon().pixmap(32, 32).isNull(), qPrintable(button->text()));
    }
    QCOMPARE(tb.statusLabel.text(), QString());
    QCOMPARE(tb.statusLabel.font().pointSize(), 15);
    // 75 is QFont::Bold on Qt 5's weight scale.
    QCOMPARE(tb.statusLabel.font().weight(), 75);
}

void TestToolbarPane::iconsAreDrawn_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names = {
        "32.new", "32.open", "32.save", "32.saveas", "32.new.slide", "32.picture", "32.text",
        "32.video", "32.audio", "32.record", "32.background", "32.hands", "32.items", "32.play",
        "32.stop", "32.publish", "32.extras", "32.properties", "32.help", "16.order.up",
        "16.order.down", "16.edit", "16.cut", "16.copy", "16.paste", "16.duplicate", "16.scene"};
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestToolbarPane::iconsAreDrawn()
{
    QFETCH(QString, name);
    // The prefix of the name sets the expected square size: "32." means 32 by 32, anything else 16
    // by 16.
    const QImage image(":/res/" + name + ".png");
    QVERIFY(!image.isNull());
    const int size = name.startsWith("32.") ? 32 : 16;
    QCOMPARE(image.size(), QSize(size, size));
    // Drawn on a transparent ground, with something drawn on it.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    int opaque = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            opaque += image.pixelColor(x, y).alpha() > 200;
    }
    // The icon needs more than a tenth of its pixels nearly opaque (alpha above 200): at least 103
    // of 1024 for a 32 icon and at least 26 of 256 for a 16 icon.
    QVERIFY2(opaque > size * size / 10, qPrintable(QString::number(opaque)));
}

void TestToolbarPane::buttonsEmitTheirCommand_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("emitted");
    // How many desktop openings and prompts the click must cause: 0 for commands and 1 for the two
    // web pages.
    QTest::addColumn<int>("pages");
    QTest::newRow("New Project") << "New Project" << QStringList{"startNewProject()"} << 0;
    QTest::newRow("Open Project") << "Open Project" << QStringList{"openProject()"} << 0;
    QTest::newRow("Save Project") << "Save Project" << QStringList{"saveProject()"} << 0;
    QTest::newRow("Save As...") << "Save As..." << QStringList{"saveasProject()"} << 0;
    QTest::newRow("New Slide") << "New Slide" << QStringList{"addNewSlide()"} << 0;
    QTest::newRow("Timeline") << "Timeline" << QStringList{"showTimeline()"} << 0;
    QTest::newRow("Export") << "Export" << QStringList{"exportProject()"} << 0;
    // The bool overload of previewProject is expected; the BaseItem* overload would log as
    // "previewProject(BaseItem*)".
    QTest::newRow("Preview") << "Preview" << QStringList{"previewProject(bool)"} << 0;
    // Web pages: handed to the desktop, with no signal and no window of our
    // own. The buttons that open windows are checked with their windows'
    // own tests.
    for (const char* caption : {"Extras", "Help"})
        QTest::newRow(caption) << caption << QStringList() << 1;
}

void TestToolbarPane::buttonsEmitTheirCommand()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, emitted);
    QFETCH(int, pages);
    FakePrompts prompts;
    ToolbarPane tb;
    SignalLog log(&tb);
    // Taken before the click, so that a click opening a top-level window of its own fails the
    // count below.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    QToolButton* button = nullptr;
    // Finds the button by caption; if none matches, it stays null and the QVERIFY stops the row.
    for (QToolButton* b : allButtons(tb)) {
        if (b->text() == caption)
            button = b;
    }
    QVERIFY(button);
    button->click();
    QCOMPARE(log.fired(), emitted);
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    // With no address set, Extras and Help each open one page, and the fake is asked exactly once.
    QCOMPARE(prompts.asked.size(), pages);
    QCOMPARE(prompts.opened.size(), pages);
}

void TestToolbarPane::transitions_data()
{
    // Steps: "preview" presses the preview button; "finished" is the controller's
    // previewFinished(); "export" presses Export and the controller starts
    // recording; "cancelledExport" presses Export and the controller calls
    // OnCancelExport back while it handles exportProject(); "fromItem" is the
    // timeline's "Play from here"; "voOn"/"voOff" come from the voice-over window.
    // Each emission is logged with the preview button's caption at that moment,
    // which shows the new state was in place before the signal left.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("previewing");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("emitted");

    const QString play = ":/res/32.play.png";
    const QString stop = ":/res/32.stop.png";
    const QStringList none;
    // The idle markup appears only after a state change; at construction the label is a plain
    // empty string, as the first row expects.
    const QString idle = "<font color='black'></font>";
    const QString previewing = "<font color='green'>Preview</font>";
    const QString recording = "<font color='red'>Recording</font>";

    QTest::newRow("idle at construction")
        << none << false << int(MODE_EDIT) << play << QString() << none;
    QTest::newRow("preview starts")
        << QStringList{"preview"} << true << int(MODE_PREVIEW) << stop << previewing
        << QStringList{"previewProject(true)@Stop"};
    QTest::newRow("user stops the preview")
        << QStringList{"preview", "preview"} << false << int(MODE_EDIT) << play << idle
        << QStringList{"previewProject(true)@Stop", "previewProject(false)@Preview"};
    QTest::newRow("preview plays to its end")
        << QStringList{"preview", "finished"} << false << int(MODE_EDIT) << play << idle
        << QStringList{"previewProject(true)@Stop", "previewProject(false)@Preview"};
    // A late end after a stop changes nothing and sends no second previewProject(false), so the
    // log keeps two entries.
    QTest::newRow("end arriving after a stop leaves the bar idle")
        << QStringList{"preview", "preview", "finished"} << false << int(MODE_EDIT) << play
        << idle
        << QStringList{"previewProject(true)@Stop", "previewProject(false)@Preview"};
    QTest::newRow("end arriving twice")
        << QStringList{"preview", "finished", "finished"} << false << int(MODE_EDIT) << play
        << idle
        << QStringList{"previewProject(true)@Stop", "previewProject(false)@Preview"};
    // OnPreviewFinished while idle emits nothing but still sets the idle markup on the label.
    QTest::newRow("end while idle starts nothing")
        << QStringList{"finished"} << false << int(MODE_EDIT) << play << idle << none;
    QTest::newRow("export starts")
        << QStringList{"export"} << true << int(MODE_EXPORT) << stop << recording
        << QStringList{"exportProject()@Stop"};
    // The controller cancels from inside exportProject(), so the bar returns to idle without
    // emitting previewProject(false).
    QTest::newRow("export cancelled at its file dialog")
        << QStringList{"cancelledExport"} << false << int(MODE_EDIT) << play << idle
        << QStringList{"exportProject()@Stop"};
    // Pressing the Stop button during an export ends it with previewProject(false), not with
    // another exportProject().
    QTest::newRow("user stops the export")
        << QStringList{"export", "preview"} << false << int(MODE_EDIT) << play << idle
        << QStringList{"exportProject()@Stop", "previewProject(false)@Preview"};
    QTest::newRow("export runs to its end")
        << QStringList{"export", "finished"} << false << int(MODE_EDIT) << play << idle
        << QStringList{"exportProject()@Stop", "previewProject(false)@Preview"};
    QTest::newRow("preview after a cancelled export")
        << QStringList{"cancelledExport", "preview"} << true << int(MODE_PREVIEW) << stop
        << previewing
        << QStringList{"exportProject()@Stop", "previewProject(true)@Stop"};
    QTest::newRow("play from here")
        << QStringList{"fromItem"} << true << int(MODE_PREVIEW) << stop << previewing
        << QStringList{"previewProject(item)@Stop"};
    QTest::newRow("play from here to the end")
        << QStringList{"fromItem", "finished"} << false << int(MODE_EDIT) << play << idle << QStringList{"previewProject(item)@Stop", "previewProject(false)@Preview"};
    QTest::newRow("voice-over window starts a preview")
        << QStringList{"voOn"} << true << int(MODE_PREVIEW) << stop << previewing
        << QStringList{"previewProject(true)@Stop"};
    QTest::newRow("voice-over window stops it")
        << QStringList{"voOn", "voOff"} << false << int(MODE_EDIT) << play << idle
        << QStringList{"previewProject(true)@Stop", "previewProject(false)@Preview"};
}

void TestToolbarPane::transitions()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, previewing);
    QFETCH(int, mode);
    QFETCH(QString, icon);
    QFETCH(QString, label);
    QFETCH(QStringList, emitted);

    ToolbarPane tb;
    // Shown, wide and exposed, so that the status label has its real geometry and painting when it
    // is grabbed for the colour check.
    tb.resize(1600, 80);
    tb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tb));
    // Only this item's address is logged as "previewProject(item)"; any other pointer would log as
    // "other".
    TextItem item;

    QStringList log;
    // Connections are direct, so the caption read here is the state the bar set before it emitted.
    auto record = [&](const QString& what) { log << what + "@" + tb.previewButton->text(); };
    connect(&tb, qOverload<bool>(&ToolbarPane::previewProject), this,
            [&](bool start) { record(start ? "previewProject(true)" : "previewProject(false)"); });
    connect(&tb, qOverload<BaseItem*>(&ToolbarPane::previewProject), this, [&](BaseItem* it) {
        record(it == &item ? "previewProject(item)" : "previewProject(other)");
    });
    // The controller's side of an export: it either starts recording, or its
    // file dialog is cancelled and it calls the bar back at once.
    bool cancelExport = false;
    // Stands in for the controller: it either cancels through OnCancelExport at once or sets
    // MODE_EXPORT as the recording starts.
    connect(&tb, &ToolbarPane::exportProject, this, [&]() {
        record("exportProject()");
        if (cancelExport)
            tb.OnCancelExport();
        else
            ProjectSettings::m_currentMode = MODE_EXPORT;
    });

    for (const QString& step : steps) {
        // Set again for each step, so only the export click of a "cancelledExport" step is
        // cancelled.
        cancelExport = step == "cancelledExport";
        if (step == "preview")
            tb.previewButton->click();
        else if (step == "finished")
            tb.OnPreviewFinished();
        else if (step == "export" || step == "cancelledExport")
            tb.exportButton->click();
        else if (step == "fromItem")
            tb.OnPreviewProject(&item);
        else if (step == "voOn" || step == "voOff")
            tb.changePreviewState(step == "voOn");
        else
            QFAIL(qPrintable("unknown step " + step));
    }

    QCOMPARE(tb.isPreviewing, previewing);
    QCOMPARE(ProjectSettings::m_currentMode, mode);
    QCOMPARE(tb.previewButton->text(), QString(previewing ? "Stop" : "Preview"));
    // Both images are converted to ARGB32 so that a difference in pixel format alone cannot make
    // the same picture compare unequal.
    QCOMPARE(tb.previewButton->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(icon).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(tb.statusLabel.text(), label);
    // More than 10 pixels of exactly green or red must be on screen when, and only when, the
    // markup names that colour; the idle label names neither.
    for (const char* colour : {"green", "red"})
        QCOMPARE(pixelsOfColour(tb.statusLabel, QColor(colour)) > 10, label.contains(colour));
    const QStringList enabled =
        previewing ? QStringList{"Stop", "Extras"} : allCaptions();
    QCOMPARE(enabledCaptions(tb), enabled);
    QCOMPARE(log, emitted);
}

void TestToolbarPane::settingsWindowIsMadeOnceAndRelaysOneSave()
{
    ToolbarPane tb;
    QSignalSpy updates(&tb, &ToolbarPane::updateProject);
    // A baseline, so the check below counts only the window this test makes.
    const int windowsBefore = topLevelCount("ProjectSettings");

    tb.settingsButton->click();
    // The QPointer goes null if the window is deleted, so the later comparisons would catch a
    // window remade on each press.
    QPointer<ProjectSettings> first = tb.settingsDialog;
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Without a parent the window is top-level and is not destroyed with the bar.
    QVERIFY(!first->parent());
    tb.settingsButton->click();
    tb.settingsButton->click();
    QCOMPARE(tb.settingsDialog.data(), first.data());
    QCOMPARE(topLevelCount("ProjectSettings"), windowsBefore + 1);

    QPushButton* save = nullptr;
    // The Save button is found by its caption among the window's push buttons.
    for (QPushButton* b : first->findChildren<QPushButton*>()) {
        if (b->text() == "Save")
            save = b;
    }
    QVERIFY(save);
    save->click();
    // One save sends exactly one updateProject, and the window hides.
    QCOMPARE(updates.count(), 1);
    QVERIFY(!first->isVisible());

    // Pressed again after a save: the same window comes back.
    tb.settingsButton->click();
    QCOMPARE(tb.settingsDialog.data(), first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(updates.count(), 1);

    // The window is not the bar's child, so the bar does not delete it.
    delete first.data();
    ProjectSettings::resetCanvasDefaults();
}

void TestToolbarPane::webPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    // An empty value means the click must open nothing at all.
    QTest::addColumn<QString>("opened");

    // Unless an address is set, the pages installed beside the program.
    QTest::newRow("help, nothing set: the installed page")
        << "Help" << "" << "" << installedPage("index.html");
    QTest::newRow("extras, nothing set: the installed page")
        << "Extras" << "" << "" << installedPage("extras.html");
    QTest::newRow("help, set empty: the installed page")
        << "Help" << SUPPORT_KEY << "" << installedPage("index.html");
    // Only http and https addresses with a host, and local files that exist as files on this
    // machine, are expected to open.
    QTest::newRow("help, ftp") << "Help" << SUPPORT_KEY << "ftp:" << "";
    QTest::newRow("help, ftp address") << "Help" << SUPPORT_KEY << "ftp://example.com/help" << "";
    QTest::newRow("help, javascript") << "Help" << SUPPORT_KEY << "javascript:alert(1)" << "";
    QTest::newRow("extras, local file") << "Extras" << EXTRAS_PAGE_KEY << "file:///etc/passwd"
                                        << "";
    QTest::newRow("help, a local page set: it wins")
        << "Help" << SUPPORT_KEY << localPage.toString() << localPage.toString();
    QTest::newRow("extras, a local page that is not there")
        << "Extras" << EXTRAS_PAGE_KEY << localPage.toString() + ".gone.html" << "";
    QTest::newRow("help, a local folder named as a page")
        << "Help" << SUPPORT_KEY << QUrl::fromLocalFile(settingsDir.filePath("dir.html")).toString()
        << "";
    QTest::newRow("help, a local page on another host")
        << "Help" << SUPPORT_KEY
        << "file://example.com" + localPage.path() << "";
    QTest::newRow("extras, no host") << "Extras" << EXTRAS_PAGE_KEY << "https://" << "";
    QTest::newRow("help, https") << "Help" << SUPPORT_KEY << "https://example.com/support"
                                 << "https://example.com/support";
    QTest::newRow("extras, http") << "Extras" << EXTRAS_PAGE_KEY << "http://example.com/extras"
                                  << "http://example.com/extras";
    // Spaces around the stored address are trimmed before it is opened.
    QTest::newRow("help, spaces around") << "Help" << SUPPORT_KEY << "  https://example.com/a  "
                                         << "https://example.com/a";
    // Each button reads only its own key, so an address under the other key leaves the installed
    // page in use.
    QTest::newRow("help does not open the extras page")
        << "Help" << EXTRAS_PAGE_KEY << "https://example.com/extras" << installedPage("index.html");
    QTest::newRow("extras does not open the support page")
        << "Extras" << SUPPORT_KEY << "https://example.com/support" << installedPage("extras.html");
}

void TestToolbarPane::webPages()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, address);
    QFETCH(QString, opened);
    // An empty key writes nothing, leaving the store as init cleared it.
    if (!key.isEmpty())
        QSettings(SETTINGS_ORGANIZATION, APPNAME).setValue(key, address);
    // Every page opened is there to read.
    if (QUrl(opened).isLocalFile())
        QVERIFY(QFileInfo(QUrl(opened).toLocalFile()).isFile());

    FakePrompts prompts;
    ToolbarPane tb;
    (button == "Help" ? tb.helpButton : tb.extrasButton)->click();

    // A refused address opens nothing, and an accepted one opens exactly the expected URL.
    QCOMPARE(prompts.opened.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(prompts.opened.first().toString(), opened);
    // Every prompt asked is a "url" one, so refused addresses are passed over silently, with no
    // warning.
    QCOMPARE(prompts.count("url"), prompts.asked.size());
}

void TestToolbarPane::extrasOpensDuringPreviewAndHelpCannotBePressed()
{
    QSettings settings(SETTINGS_ORGANIZATION, APPNAME);
    settings.setValue(SUPPORT_KEY, "https://example.com/support");
    settings.setValue(EXTRAS_PAGE_KEY, "https://example.com/extras");
    // sync() writes the values out before SUPPORT() and EXTRAS_PAGE() read them back.
    settings.sync();
    QCOMPARE(SUPPORT(), QString("https://example.com/support"));
    QCOMPARE(EXTRAS_PAGE(), QString("https://example.com/extras"));

    FakePrompts prompts;
    ToolbarPane tb;
    // Entering preview disables Help, so its click below does nothing, while Extras stays enabled
    // and opens its page.
    tb.previewButton->click();
    tb.helpButton->click();
    tb.extrasButton->click();
    QCOMPARE(prompts.opened, QList<QUrl>{QUrl("https://example.com/extras")});
}

void TestToolbarPane::aPageTheDesktopCannotOpenIsNamed_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("named");
    const QString installed = QCoreApplication::applicationDirPath() + "/help/";
    QTest::newRow("help, the installed page: its path")
        << "Help" << "" << installed + "index.html";
    QTest::newRow("extras, the installed page: its path")
        << "Extras" << "" << installed + "extras.html";
    // The page is named by its local path with a plain space, not by its file URL.
    QTest::newRow("help, a local page with a space: its path")
        << "Help" << localPage.toString() << localPage.toLocalFile();
    // A web page is named by its full address, query included.
    QTest::newRow("extras, a web page: its address")
        << "Extras" << "https://example.com/extras?page=2" << "https://example.com/extras?page=2";
}

void TestToolbarPane::aPageTheDesktopCannotOpenIsNamed()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    QFETCH(QString, named);
    const bool help = button == "Help";
    if (!address.isEmpty())
        QSettings(SETTINGS_ORGANIZATION, APPNAME).setValue(help ? SUPPORT_KEY : EXTRAS_PAGE_KEY,
                                                           address);
    FakePrompts prompts;
    // The fake's first desktop opening reports failure, which must lead to exactly one warning
    // that names the page.
    prompts.urlAnswers << false;
    ToolbarPane tb;
    (help ? tb.helpButton : tb.extrasButton)->click();
    QCOMPARE(prompts.count("url"), 1);
    QVERIFY(prompts.opened.isEmpty());
    QCOMPARE(prompts.count("warning"), 1);
    QCOMPARE(prompts.asked.last().kind, QString("warning"));
    QCOMPARE(prompts.asked.last().text,
             "No program was found to open " + named + ".\nPlease open it by hand.");
}

void TestToolbarPane::installedPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("names");
    // The installed help page must mention every button caption and the three library folders.
    QTest::newRow("help: every button and the library folders")
        << "index.html"
        << allCaptions() + QStringList{"LIBRARY/IMAGE/", "LIBRARY/BACKGROUND/", "LIBRARY/AUDIO/"};
    QTest::newRow("extras: the library folders and their files")
        << "extras.html"
        << QStringList{"LIBRARY/IMAGE/", "LIBRARY/BACKGROUND/", "LIBRARY/AUDIO/", ".svg", ".jpg",
                       ".mp3"};
}

void TestToolbarPane::installedPages()
{
    QFETCH(QString, page);
    QFETCH(QStringList, names);
    // Laid out by the build in the application folder, beside the program.
    QFile file(QString(SCB_APP_DIR) + "/help/" + page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& name : names)
        QVERIFY2(text.contains(name), qPrintable(name));
    // Plain pages: nothing runs and nothing is fetched from elsewhere.
    QVERIFY(!text.contains("<script", Qt::CaseInsensitive));
    QVERIFY(!text.contains("http:", Qt::CaseInsensitive));
    QVERIFY(!text.contains("https:", Qt::CaseInsensitive));
    QVERIFY(!text.contains("src=", Qt::CaseInsensitive));
}

// QTEST_MAIN makes the QApplication that the widgets need and runs every private slot in
// declaration order.
QTEST_MAIN(TestToolbarPane)
#include "tst_toolbarpane.moc"
