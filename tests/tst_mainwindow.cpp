/*
 * Qt Test cases drive the main window and its project controller through toolbar signals, keyboard
 * shortcuts, slide menus and prompts answered in advance by FakePrompts, then check the slides,
 * status texts, geometry, grabbed pixels and files in the work folder. Each test gets a fresh 1000
 * x 700 window from init, started in edit mode, and cleanup releases any merge held on mergeGate
 * before that window is destroyed. Helpers in the anonymous namespace repaint the canvas whenever
 * a prompt is asked, count red pixels in a grabbed canvas, and act once from inside the modal
 * progress window of a merge wait. ProjectSettings is global state read by the window, so tests
 * that switch the mode put it back to edit before checking.
 */
#include "fakeprompts.h"
#include "imageitem.h"
#include "media.h"
#include "modalanswerer.h"
#include "musiclibrary.h"
#include "projectfixture.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "slide.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"
#include "vodialog.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtConcurrent>
#include <QtTest>

#include <functional>

namespace {

// While a modal window is open, the window system has the canvas repaint
// what the window uncovers: every question repaints it first.
class RepaintingPrompts : public FakePrompts
{
public:
    // Keeps the widget to repaint; the pointer is not owned here, so the canvas must outlive every
    // question asked through this object.
    explicit RepaintingPrompts(QWidget* canvas)
        : canvas(canvas)
    {
    }

    // Paints the canvas synchronously before the canned answer is returned, so whatever the canvas
    // holds at the moment a message box would open is drawn and can be grabbed afterwards; the
    // answer itself comes from FakePrompts unchanged.
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        canvas->repaint();
        return FakePrompts::message(icon, title, text, buttons, defaultButton);
    }

    // Same as message, for file-name questions: repaint first, then the next queued file answer.
    QString fileName(Prompts::FileKind kind, const QString& caption, const QString& dir,
                     const QString& filter) override
    {
        canvas->repaint();
        return FakePrompts::fileName(kind, caption, dir, filter);
    }

    // Widget repainted before each question; set once by the constructor.
    QWidget* canvas;
};

// A pixel counts as red only with red above 200 and green and blue both below 60, which lets
// slightly blended edges of the block count but rejects white background and dark strokes.
bool isRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Visits every pixel with isRed; the 200 x 120 block of addRedBlock gives at most 24000 when fully
// shown.
int redPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isRed(image.pixel(x, y));
    return n;
}

// Runs once, as soon as the program waits behind a progress window: with the
// window it waits behind.
class DuringTheWait : public QObject
{
public:
    // Polls every 10 ms for the active modal widget; the timer fires inside whatever nested event
    // loop the code under test is running, so the action runs while a progress window blocks the
    // caller. Widgets that are not a QProgressDialog are ignored and polling goes on. ran is set
    // and the timer stopped before the action is called, so it runs at most once.
    explicit DuringTheWait(std::function<void(QProgressDialog*)> action)
        : action(std::move(action))
    {
        connect(&poll, &QTimer::timeout, this, [this]() {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || ran)
                return;
            ran = true;
            poll.stop();
            this->action(dialog);
        });
        // Polling starts at construction, so the object must be made before the call that opens
        // the wait.
        poll.start(10);
    }

    // Read after the action under test returns, to prove a progress window became the active modal
    // widget at all.
    bool ran = false;

private:
    // Called with the dialog found; it may capture the test's locals by reference, since this
    // object lives on the test's stack for the whole call.
    std::function<void(QProgressDialog*)> action;
    // A member by value, so it is stopped and destroyed together with this object.
    QTimer poll;
};

// Asks ModalAnswerer to dismiss the dialog in the named way, then handles pending events so the
// dismissal has been processed before the caller inspects the dialog.
void tryToDismiss(QProgressDialog* dialog, const QString& how)
{
    ModalAnswerer::dismiss(dialog, how);
    QCoreApplication::processEvents();
}

} // namespace

// The main window with its controller: slides added, deleted and moved, the
// new-project flow, the canvas sizing rule and the placement of the panes.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QScopedPointer<Scribeo> window;
    // Holds the merge of an earlier export until the test lets it go.
    QSemaphore mergeGate;

    // Shortcut to the window's controller; valid only between init and cleanup, while window holds
    // an object.
    ProjectManager& pm() { return window->projectManager; }
    // The status bar's slide text, e.g. "Slide 2 of 3".
    QString slideInfo() { return window->statusbar.slideInfoLabel.text(); }

    // Adds slides until the count reaches total and does nothing if there are already that many,
    // so addSlides(3) on the fresh one-slide window adds two.
    void addSlides(int total)
    {
        while (pm().slides.size() < total)
            pm().addNewSlide();
    }

    // A red block of 200 x 120 in the middle of the canvas.
    BaseItem* addRedBlock(const QTemporaryDir& dir)
    {
        // The SVG is written into the caller's temporary folder, so the file lasts only as long as
        // that QTemporaryDir; if it cannot be opened, nullptr is returned and no item is made.
        const QString path = dir.filePath("red.svg");
        QFile svg(path);
        if (!svg.open(QIODevice::WriteOnly))
            return nullptr;
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='120'>"
                  "<rect width='200' height='120' fill='#ff0000'/></svg>");
        svg.close();
        // The item is made unparented and handed to OnAddImage, which puts it into the project.
        auto* item = new ImageItem();
        item->loadImage(path);
        pm().OnAddImage(item);
        return item;
    }

    // The canvas rectangle as the window shows it now, without painting it.
    QImage shownCanvas()
    {
        // Grabs what the screen shows for the window, so only what has already been painted is
        // seen; callers handle events first. The canvas rectangle is mapped from pane to window
        // coordinates before being cut out of the shot.
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        ProjectPane& pane = window->projectPane;
        const QRect r = pane.canvasRect();
        return shot.copy(QRect(pane.mapTo(window.data(), r.topLeft()), r.size()));
    }

    // Rows for a tool window that the user opened before the project, or
    // opens after it.
    static void windowBeforeOrAfterTheProject()
    {
        // Shared by two _data functions: true opens the tool window before the project is opened,
        // false opens it afterwards.
        QTest::addColumn<bool>("windowFirst");
        QTest::newRow("the window open before the project") << true;
        QTest::newRow("the window made after the project") << false;
    }

    // The thumbnails in the order the column shows them.
    QList<Slide*> columnOrder()
    {
        QList<Slide*> order;
        // Reads the layout rather than pm().slides, so tests can compare what the column shows
        // against the controller's list; a widget that is not a Slide would appear as null.
        QLayout* layout = pm().slidesContainer->layout();
        for (int i = 0; i < layout->count(); ++i)
            order << qobject_cast<Slide*>(layout->itemAt(i)->widget());
        return order;
    }

private slots:
    void init()
    {
        // The mode is global and several tests switch it, so each test starts in edit mode.
        ProjectSettings::m_currentMode = MODE_EDIT;
        // A new window per test; resetting the pointer destroys the previous one. The 1000 x 700
        // size is what later expected sizes come from, e.g. an 830-wide canvas widget is 1000
        // minus the 170-wide slides pane.
        window.reset(new Scribeo());
        window->resize(1000, 700);
        window->show();
        // Geometry checks and screen grabs need the window mapped.
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    }

    void cleanup()
    {
        // Frees any merge thread blocked in holdAMerge before the window is destroyed; 1000
        // permits is more than the merges a test starts. The permits left over are then taken back
        // so the next test starts with none.
        mergeGate.release(1000);
        window.reset();
        mergeGate.tryAcquire(mergeGate.available());
    }

    // The merge of an export whose progress window was cancelled, still
    // running: held until the test releases mergeGate.
    void holdAMerge()
    {
        // Runs on the thread pool and blocks on mergeGate, so mergeFuture stays unfinished until
        // the test releases a permit; it then reports success.
        pm().mergeFuture = QtConcurrent::run([this]() {
            mergeGate.acquire();
            return true;
        });
    }

    // A project worth keeping: two slides, a picture on the first.
    QStringList projectWorthKeeping(const QTemporaryDir& dir)
    {
        // Writes red.svg into dir, a path that the background attempt in
        // noProjectActionStartsWhileAMergeIsWaitedFor uses again.
        addRedBlock(dir);
        addSlides(2);
        pm().slides.first()->setSelected(true);
        // The description returned is compared after an action to show the project was left as it
        // was.
        return ProjectFixture::describe(pm(), window->projectPane);
    }

    // Titles in the order the prompts were asked, so whole question sequences can be compared.
    QStringList titlesAsked(const FakePrompts& prompts)
    {
        QStringList titles;
        for (const FakePrompts::Asked& question : prompts.asked)
            titles << question.title;
        return titles;
    }

    void startsOnOneEmptySelectedSlide()
    {
        // The fresh window: one slide, active and shown on the canvas, status Idle, and a slide
        // column 150 tall, the height of one thumbnail.
        QCOMPARE(window->windowTitle(), QString("Scribeo 3.0.1"));
        QCOMPARE(pm().slides.size(), 1);
        QCOMPARE(slideInfo(), QString("Slide 1 of 1"));
        QCOMPARE(window->statusbar.statusInfoLabel.text(), QString("Idle"));
        QCOMPARE(pm().getActiveSlide(), pm().slides.first());
        QCOMPARE(window->projectPane.currentSlide, pm().slides.first());
        QCOMPARE(pm().slidesContainer->height(), 150);
        QVERIFY(!window->windowIcon().isNull());
    }

    void newSlides()
    {
        // Three additions through the toolbar signal make four slides; the newest becomes active
        // and the only selected one, and the column grows to 4 x 150 = 600.
        for (int i = 0; i < 3; ++i)
            emit window->toolbar.addNewSlide();
        QCOMPARE(slideInfo(), QString("Slide 4 of 4"));
        Slide* fourth = pm().slides.at(3);
        QCOMPARE(pm().getActiveSlide(), fourth);
        QCOMPARE(window->projectPane.currentSlide, fourth);
        int selected = 0;
        for (Slide* s : pm().slides)
            selected += s->selected;
        QCOMPARE(selected, 1);
        QCOMPARE(pm().slidesContainer->height(), 600);
        QCOMPARE(columnOrder(), pm().slides);
    }

    void deleteSlide_data()
    {
        // The new active slide is the one before the deleted slide, or the next one when the first
        // is deleted; its former index is given because indices shift after the deletion.
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("formerIndexOfNewActive");
        QTest::addColumn<QString>("info");
        QTest::newRow("first of three: the second takes over") << 0 << 1 << "Slide 1 of 2";
        QTest::newRow("middle of three: the first takes over") << 1 << 0 << "Slide 1 of 2";
        QTest::newRow("third of three: the second takes over") << 2 << 1 << "Slide 2 of 2";
    }

    void deleteSlide()
    {
        QFETCH(int, deleted);
        QFETCH(int, formerIndexOfNewActive);
        QFETCH(QString, info);
        addSlides(3);
        const QList<Slide*> before = pm().slides;
        // QPointer turns null once the slide object is destroyed.
        QPointer<Slide> gone = before.at(deleted);

        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::Yes;
        // Invoked by name, as its menu entry would; the queued Yes answers the "Remove slide?"
        // question.
        QMetaObject::invokeMethod(gone.data(), "OnDeleteSlide"); // its "Delete" menu entry
        QCOMPARE(prompts.asked.first().title, QString("Remove slide?"));
        // The slide is expected to go through deferred deletion, so those events are delivered
        // before gone is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(gone.isNull());
        QCOMPARE(pm().slides.size(), 2);
        QCOMPARE(pm().getActiveSlide(), before.at(formerIndexOfNewActive));
        QCOMPARE(window->projectPane.currentSlide, before.at(formerIndexOfNewActive));
        QCOMPARE(slideInfo(), info);
        // Remaining slides are renumbered from 0 without gaps.
        for (int i = 0; i < pm().slides.size(); ++i)
            QCOMPARE(pm().slides.at(i)->slideIndex, i);
        QCOMPARE(columnOrder(), pm().slides);
        // Two slides leave a column 2 x 150 = 300 tall.
        QCOMPARE(pm().slidesContainer->height(), 300);
    }

    void answeringNoKeepsTheSlide()
    {
        addSlides(2);
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::No;
        QMetaObject::invokeMethod(pm().slides.first(), "OnDeleteSlide");
        QCOMPARE(pm().slides.size(), 2);
    }

    void theOnlySlideCannotBeDeleted()
    {
        FakePrompts prompts;
        Slide* only = pm().slides.first();
        // With one slide left, the controller only informs: exactly one information box, no
        // question, and the list and status unchanged.
        pm().deleteSlide();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QString("information"));
        QCOMPARE(prompts.asked.first().title, QString("Cannot delete"));
        QCOMPARE(prompts.asked.first().text, QString("Cannot delete first slide!"));
        QCOMPARE(pm().slides, QList<Slide*>{only});
        QCOMPARE(slideInfo(), QString("Slide 1 of 1"));
    }

    void moveSlides()
    {
        addSlides(3);
        const QList<Slide*> s = pm().slides;
        // The third slide is made active; the status text must keep naming it while the others
        // move.
        s.at(2)->setSelected(true);
        // Counts status updates, to show that refused moves emit nothing.
        QSignalSpy info(&pm(), &ProjectManager::updateSlideInfo);

        // Nothing moves past either end, and nothing is said.
        emit s.at(0)->moveSlideUp(s.at(0));
        emit s.at(2)->moveSlideDown(s.at(2));
        QCOMPARE(pm().slides, s);
        QCOMPARE(info.count(), 0);

        // The second slide moves up; the status names the active (third) slide.
        emit s.at(1)->moveSlideUp(s.at(1));
        // Moving the second slide up swaps it with the first; indices and the column follow, with
        // one status update.
        QCOMPARE(pm().slides, (QList<Slide*>{s.at(1), s.at(0), s.at(2)}));
        QCOMPARE(s.at(1)->slideIndex, 0);
        QCOMPARE(s.at(0)->slideIndex, 1);
        QCOMPARE(columnOrder(), pm().slides);
        QCOMPARE(info.count(), 1);
        QCOMPARE(slideInfo(), QString("Slide 3 of 3"));

        // Moving it down again restores the original order in the list and in the column.
        emit s.at(1)->moveSlideDown(s.at(1));
        QCOMPARE(pm().slides, s);
        QCOMPARE(columnOrder(), s);
    }

    void slideMenuActsOnlyInEditMode_data()
    {
        // Outside edit mode the entry is expected disabled, and triggering it must leave both
        // slides and prompts untouched.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Delete in edit mode asks and deletes") << int(MODE_EDIT) << "Delete";
        QTest::newRow("Order Up in edit mode") << int(MODE_EDIT) << "Order Up";
        QTest::newRow("Delete during an export does nothing") << int(MODE_EXPORT) << "Delete";
        QTest::newRow("Delete during a preview does nothing") << int(MODE_PREVIEW) << "Delete";
        QTest::newRow("Order Up during an export does nothing") << int(MODE_EXPORT) << "Order Up";
        QTest::newRow("Order Down during a preview does nothing") << int(MODE_PREVIEW) << "Order Down";
    }

    void slideMenuActsOnlyInEditMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, entry);
        addSlides(3);
        const QList<Slide*> before = pm().slides;
        Slide* middle = before.at(1);
        ProjectSettings::m_currentMode = mode;

        // The menu shows what it will do.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                middle->mapToGlobal(QPoint(10, 10)));
        // The event makes the slide fill its context menu for the current mode; the menu is closed
        // afterwards so no popup stays open.
        QApplication::sendEvent(middle, &event);
        QAction* action = nullptr;
        for (QAction* a : middle->contextMenu.actions()) {
            if (a->text() == entry)
                action = a;
        }
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), mode == MODE_EDIT);
        middle->contextMenu.close();

        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::Yes;
        // Triggered directly whatever its enabled state; edit mode is restored right after so the
        // checks and later tests run in edit mode.
        action->trigger();
        ProjectSettings::m_currentMode = MODE_EDIT;
        // Lets a deleted slide actually go before the list is compared.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (mode != MODE_EDIT) {
            QCOMPARE(prompts.asked.size(), 0);
            QCOMPARE(pm().slides, before);
        } else if (entry == "Delete") {
            QCOMPARE(prompts.count("question"), 1);
            QCOMPARE(pm().slides, (QList<Slide*>{before.at(0), before.at(2)}));
        } else {
            // Order Up on the middle slide swaps it with the first.
            QCOMPARE(pm().slides, (QList<Slide*>{before.at(1), before.at(0), before.at(2)}));
        }
        QCOMPARE(columnOrder(), pm().slides);
    }

    void controllerAndCanvasSignalsReachTheirReceivers_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::newRow("cancelExport: the toolbar goes idle") << "cancelExport";
        QTest::newRow("previewFinished: the toolbar goes idle") << "previewFinished";
        QTest::newRow("previewTimeout: the status bar shows the time") << "previewTimeout";
        QTest::newRow("resetCanvas: the canvas takes the canvas size") << "resetCanvas";
        QTest::newRow("finishExport: the controller merges") << "finishExport";
    }

    void controllerAndCanvasSignalsReachTheirReceivers()
    {
        QFETCH(QString, signal);
        ToolbarPane& toolbar = window->toolbar;
        // A preview started from the toolbar, its clock held still.
        toolbar.previewButton->click();
        // The preview started by the click would advance on its own; stopping its timer keeps it
        // running but frozen during the checks.
        pm().previewTimer.stop();
        QVERIFY(toolbar.isPreviewing);
        QVERIFY(!toolbar.newButton->isEnabled());

        FakePrompts prompts;
        QTemporaryDir dir;
        if (signal == "cancelExport" || signal == "previewFinished") {
            if (signal == "cancelExport")
                emit pm().cancelExport();
            else
                emit pm().previewFinished();
            QVERIFY(!toolbar.isPreviewing);
            QVERIFY(toolbar.newButton->isEnabled());
            QCOMPARE(toolbar.previewButton->text(), QString("Preview"));
            QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
            return;
        }
        // A second click ends the preview, so the remaining signals are sent in edit mode.
        toolbar.previewButton->click();
        if (signal == "previewTimeout") {
            // Milliseconds shown as seconds with two decimals: 1240 of 4000 reads "1.24 / 4.00
            // sec".
            emit pm().previewTimeout(1240, 4000);
            QVERIFY2(window->statusbar.statusInfoLabel.text().contains("1.24 / 4.00 sec"),
                     qPrintable(window->statusbar.statusInfoLabel.text()));
        } else if (signal == "resetCanvas") {
            // A 1920 x 1080 canvas gives a 1940 x 1100 widget, 10 pixels of margin on each side;
            // defaults are restored afterwards.
            ProjectSettings::nCanvasWidth = 1920;
            ProjectSettings::nCanvasHeight = 1080;
            emit pm().resetCanvas();
            QCOMPARE(window->projectPane.size(), QSize(1940, 1100));
            ProjectSettings::resetCanvasDefaults();
        } else {
            const QString output = dir.filePath("film.mp4");
            // A film path in the work folder that does not exist; the output path is still
            // recorded.
            emit window->projectPane.finishExport(TEMP_WORK_PATH + "no film.mp4", output);
            QCOMPARE(pm().exportOutputPath, output);
            // Nothing could be merged from a missing film: the closing box says so.
            QCOMPARE(prompts.count("warning"), 1);
            QCOMPARE(prompts.count("question"), 0);
            // After the failed merge the progress window is gone.
            QVERIFY(!pm().progressDialog);
        }
    }

    void itemsLandOnTheActiveSlide()
    {
        addSlides(3);
        Slide* active = pm().slides.at(1);
        // The middle slide is selected, so the three items land there in the order the signals are
        // sent, and the other slides get none.
        active->setSelected(true);
        auto* text = new TextItem();
        auto* image = new ImageItem();
        auto* video = new VideoItem();
        emit window->toolbar.addTextToProject(text);
        emit window->toolbar.addImageToProject(image);
        emit window->toolbar.addVideoToProject(video);
        QCOMPARE(active->itemList, (QList<BaseItem*>{text, image, video}));
        QVERIFY(pm().slides.at(0)->itemList.isEmpty());
        QVERIFY(pm().slides.at(2)->itemList.isEmpty());
    }

    void closingOffersToSaveAndKeepsAProjectThatFailedToSave_data()
    {
        // target is the name answered in the save dialog, inside a temporary folder; an empty one
        // answers Cancel there, and missing/ names a folder that does not exist, so the save
        // fails.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        QTest::newRow("No: closes") << int(QMessageBox::No) << "p.scb3" << true;
        QTest::newRow("Cancel: stays open, nothing saved") << int(QMessageBox::Cancel) << ""
                                                           << false;
        QTest::newRow("Yes, saved: closes") << int(QMessageBox::Yes) << "p.scb3" << true;
        QTest::newRow("Yes, the save fails: stays open")
            << int(QMessageBox::Yes) << "missing/p.scb3" << false;
        QTest::newRow("Yes, then Cancel in the name dialog: stays open")
            << int(QMessageBox::Yes) << "" << false;
    }

    void closingOffersToSaveAndKeepsAProjectThatFailedToSave()
    {
        QFETCH(int, answer);
        QFETCH(QString, target);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        // One item makes the project worth saving, so closing offers to save.
        pm().getActiveSlide()->addItem(new ImageItem());
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        prompts.fileAnswers << (target.isEmpty() ? QString() : dir.filePath(target));
        // close() returns whether the window accepted the close; the first question must be the
        // save offer in every row.
        QCOMPARE(window->close(), closes);
        QCOMPARE(prompts.asked.first().title, QString("Save Project?"));
        // Only Yes asks for a name to save under.
        QCOMPARE(prompts.count("file"), answer == QMessageBox::Yes ? 1 : 0);
        QCOMPARE(window->isVisible(), !closes);
        // The item is still on the slide in every row, closed or not.
        QCOMPARE(pm().slides.first()->itemList.size(), 1);
    }

    // The status bar tells of the project on screen, not of one played before.
    void statusForgetsTheLastPreview_data()
    {
        // road picks New Project, an Open of saved.scb3, or an Open of a file that is not a zip
        // archive.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("status");
        QTest::newRow("New Project: idle, as at start-up") << "new" << "Idle";
        QTest::newRow("Open: the project read") << "open" << "Project loading complete";
        QTest::newRow("an open that fails: idle on the project kept") << "broken" << "Idle";
    }

    void statusForgetsTheLastPreview()
    {
        QFETCH(QString, road);
        QFETCH(QString, status);
        QTemporaryDir dir;
        // A small line drawing gives the project an item, so it saves (saveProjectFile returns 1)
        // and a failed open can be seen keeping it.
        const QString star = dir.filePath("star.svg");
        QFile svg(star);
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='90' height='60'>"
                  "<path d='M 5 5 L 85 55' stroke='#000000' stroke-width='4'/></svg>");
        svg.close();
        auto* item = new ImageItem();
        item->loadImage(star);
        pm().OnAddImage(item);
        const QString saved = dir.filePath("saved.scb3");
        QCOMPARE(pm().saveProjectFile(saved), 1);
        const QString broken = dir.filePath("broken.scb3");
        QFile garbage(broken);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a zip archive at all");
        garbage.close();

        // A preview played for a while, then stopped.
        window->toolbar.previewButton->click();
        // Three manual ticks leave the status at 0.12 seconds, the text that must not survive the
        // change of project.
        for (int i = 0; i < 3; ++i)
            pm().OnPreviewTimeout();
        window->toolbar.previewButton->click();
        QVERIFY(window->statusbar.statusInfoLabel.text().contains("0.12 / "));

        FakePrompts prompts;
        if (road == "new") {
            // Yes confirms the new project.
            prompts.buttonAnswers << QMessageBox::Yes;
            emit window->toolbar.startNewProject();
        } else {
            prompts.buttonAnswers << QMessageBox::No; // no save of the project before
            prompts.fileAnswers << (road == "open" ? saved : broken);
            emit window->toolbar.openProject();
            // A failed open keeps the project that was open.
            QCOMPARE(pm().slides.first()->itemList.size(), 1);
        }
        QCOMPARE(window->statusbar.statusInfoLabel.text(), status);
        QCOMPARE(slideInfo(), QString("Slide 1 of 1"));
    }

    // However the playback ends, the canvas shows the active slide in edit
    // mode: the red block with its disc.
    void canvasShowsTheSlideWhenPlaybackEnds_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("the toolbar's Stop") << "stop";
        QTest::newRow("the end of the project") << "end";
        QTest::newRow("the end of an export") << "export";
        QTest::newRow("an export stopped") << "export stopped";
        QTest::newRow("an export cancelled in its file question") << "export cancelled";
    }

    void canvasShowsTheSlideWhenPlaybackEnds()
    {
        QFETCH(QString, road);
        QTemporaryDir dir;
        // A 1000 ms drawing with 200 ms of fade and no pause before or after, so an early tick
        // shows strokes only and the full red picture comes back in edit mode.
        BaseItem* block = addRedBlock(dir);
        QVERIFY(block);
        block->timebefore = 0;
        block->drawingtime = 1000;
        block->fadingtime = 200;
        block->timeafter = 0;
        QCoreApplication::processEvents();
        // In edit mode the grab must show most of the 24000 red pixels; the count is kept to
        // compare with the end.
        const int shownInEdit = redPixels(shownCanvas());
        QVERIFY(shownInEdit > 20000);

        // The canvas is also painted whenever an export question is asked, and the final grab must
        // still match the edit-mode count.
        RepaintingPrompts prompts(&window->projectPane);
        ToolbarPane& toolbar = window->toolbar;
        if (road == "export cancelled") {
            // No file answer is queued for the export's file question.
            toolbar.exportButton->click();
        } else {
            if (road.startsWith("export")) {
                // The film path answers the save question; No declines opening the film
                // afterwards.
                prompts.fileAnswers << dir.filePath("film.mp4");
                prompts.buttonAnswers << QMessageBox::No; // the film is not opened
                toolbar.exportButton->click();
            } else {
                toolbar.previewButton->click();
            }
            // The clock by hand: the block's strokes, not its picture, so far.
            pm().previewTimer.stop();
            // One tick: only the block's strokes so far, so not a single red pixel.
            pm().OnPreviewTimeout();
            QCoreApplication::processEvents();
            QCOMPARE(redPixels(shownCanvas()), 0);
            if (road == "stop" || road == "export stopped") {
                toolbar.previewButton->click();
            } else {
                // Ticks until the toolbar leaves previewing, bounded at 100 so a playback that
                // never ends fails instead of hanging.
                for (int i = 0; i < 100 && toolbar.isPreviewing; ++i)
                    pm().OnPreviewTimeout();
            }
        }
        QVERIFY(!toolbar.isPreviewing);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
        QCoreApplication::processEvents();
        // The canvas is back on the active slide, and the grab matches the edit-mode count
        // exactly.
        QCOMPARE(window->projectPane.currentSlide, pm().getActiveSlide());
        QCOMPARE(redPixels(shownCanvas()), shownInEdit);
        // Only the export that ran to its end leaves a non-empty film.
        if (road == "export")
            QVERIFY(QFileInfo(dir.filePath("film.mp4")).size() > 0);
    }

    void newProject_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("No changes nothing") << false;
        QTest::newRow("Yes starts afresh") << true;
    }

    void newProject()
    {
        QFETCH(bool, confirmed);
        addSlides(3);
        // Canvas, background, music and voice-over are all changed, so a reset can be seen in
        // each.
        ProjectSettings::nCanvasWidth = 1280;
        ProjectSettings::nCanvasHeight = 720;
        ProjectSettings::bgColor = "#0000ff";
        window->toolbar.updateProject();
        pm().OnAddMusic("music.mp3", 40, true);
        pm().OnAddVO("voice.mp3", 30);
        // An empty file in the work folder, which a confirmed new project must remove along with
        // everything else there.
        QFile file(TEMP_WORK_PATH + "music.mp3");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        FakePrompts prompts;
        prompts.buttonAnswers << (confirmed ? QMessageBox::Yes : QMessageBox::No);
        emit window->toolbar.startNewProject();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QString("Confirmation"));
        QCOMPARE(prompts.asked.first().text,
                 QString("Are you sure you want to start new project? Unsaved changes will be lost."));

        // No keeps everything, including the file and the music.
        if (!confirmed) {
            QCOMPARE(pm().slides.size(), 3);
            QCOMPARE(ProjectSettings::nCanvasWidth, 1280);
            QVERIFY(QFile::exists(TEMP_WORK_PATH + "music.mp3"));
            QCOMPARE(pm().musicFile, QString("music.mp3"));
            return;
        }
        QCOMPARE(pm().slides.size(), 1);
        QCOMPARE(slideInfo(), QString("Slide 1 of 1"));
        QCOMPARE(window->projectPane.currentSlide, pm().slides.first());
        QCOMPARE(ProjectSettings::nCanvasWidth, 640);
        QCOMPARE(ProjectSettings::nCanvasHeight, 480);
        QCOMPARE(ProjectSettings::bgColor, QString("#FFFFFF"));
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(pm().musicFile.isEmpty());
        QVERIFY(pm().voiceOverFile.isEmpty());
        QCOMPARE(pm().musicVolume, 100);
        QCOMPARE(pm().voiceOverVolume, 100);
        QCOMPARE(pm().musicRepeat, true); // the loop flag outlives the project
        // The default 640 x 480 canvas fits the free area, so the widget takes it whole: 1000
        // minus the 170-wide slides pane, and 700 minus the toolbar and the 30-tall status bar.
        QCOMPARE(window->projectPane.size(), QSize(830, 700 - window->toolbar.height() - 30));
        QCOMPARE(pm().slidesContainer->height(), 150);
    }

    void shortcutsActOnlyInEditMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("questions");
        QTest::newRow("edit") << int(MODE_EDIT) << 1;
        QTest::newRow("preview") << int(MODE_PREVIEW) << 0;
        QTest::newRow("export") << int(MODE_EXPORT) << 0;
    }

    void shortcutsActOnlyInEditMode()
    {
        QFETCH(int, mode);
        QFETCH(int, questions);
        // All three shortcuts are application-wide, so they fire while any of the application's
        // windows is active.
        for (QShortcut* s : {window->openShortcut, window->newShortcut, window->saveShortcut})
            QCOMPARE(s->context(), Qt::ApplicationShortcut);
        QCOMPARE(window->newShortcut->key(), QKeySequence("Ctrl+N"));
        QCOMPARE(window->openShortcut->key(), QKeySequence("Ctrl+O"));
        QCOMPARE(window->saveShortcut->key(), QKeySequence("Ctrl+S"));

        ProjectSettings::m_currentMode = mode;
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::No;
        // The signal is emitted directly, without keys; only in edit mode does New ask its
        // confirmation.
        emit window->newShortcut->activated();
        ProjectSettings::m_currentMode = MODE_EDIT;
        QCOMPARE(prompts.count("question"), questions);
    }

    void shortcutsReachTheirSlots_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("Ctrl+N while editing: the new-project question")
            << "Ctrl+N" << int(MODE_EDIT) << QStringList{"Confirmation"};
        QTest::newRow("Ctrl+O while editing: the offer to save, then the project to open")
            << "Ctrl+O" << int(MODE_EDIT) << QStringList{"Save Project?", "Load Project"};
        QTest::newRow("Ctrl+S while editing: the name to save under")
            << "Ctrl+S" << int(MODE_EDIT) << QStringList{"Save Project"};
        // Each key outside edit mode is expected to ask nothing at all.
        for (const char* keys : {"Ctrl+N", "Ctrl+O", "Ctrl+S"})
            QTest::newRow(qPrintable(QString(keys) + " during a preview: nothing"))
                << keys << int(MODE_PREVIEW) << QStringList();
    }

    void shortcutsReachTheirSlots()
    {
        QFETCH(QString, keys);
        QFETCH(int, mode);
        QFETCH(QStringList, asked);
        // Something to save, so that saving asks for a name.
        pm().getActiveSlide()->addItem(new ImageItem());
        // Real key events need the window active.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));

        ProjectSettings::m_currentMode = mode;
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::No;
        // The keys as the user presses them, not the shortcut's signal.
        QTest::keySequence(window.data(), QKeySequence(keys));
        ProjectSettings::m_currentMode = MODE_EDIT;
        QStringList titles;
        for (const FakePrompts::Asked& question : prompts.asked)
            titles << question.title;
        QCOMPARE(titles, asked);
    }

    void canvasSizingRule_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("toolbar");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("expected");
        // Free width is window width minus 170, free height is window height minus toolbar minus
        // 30. A free side at least as large as the canvas is kept, otherwise it becomes canvas +
        // 20: 820 gives 650 ≥ 640, kept; 800 gives 630, so 660; 560 high gives 468 < 480, so 500;
        // 1280 x 1024 gives 1110 and 932, both short of 1920 x 1080, so 1940 x 1100.
        QTest::newRow("free width 650 is not below 640") << QSize(820, 900) << 62 << QSize(640, 480) << QSize(650, 808);
        QTest::newRow("free width 630 gives 640 + 20") << QSize(800, 900) << 62 << QSize(640, 480) << QSize(660, 808);
        QTest::newRow("free width just above the canvas stays") << QSize(815, 900) << 62 << QSize(640, 480) << QSize(645, 808);
        QTest::newRow("free height 468 gives 480 + 20") << QSize(1000, 560) << 62 << QSize(640, 480) << QSize(830, 500);
        QTest::newRow("1920x1080 on a small screen") << QSize(1280, 1024) << 62 << QSize(1920, 1080) << QSize(1940, 1100);
    }

    void canvasSizingRule()
    {
        QFETCH(QSize, window);
        QFETCH(int, toolbar);
        QFETCH(QSize, canvas);
        QFETCH(QSize, expected);
        // canvasWidgetSize is called on the class, so it is checked without a window of these
        // sizes.
        QCOMPARE(Scribeo::canvasWidgetSize(window.width(), window.height(), toolbar, canvas.width(),
                                           canvas.height()),
                 expected);
    }

    void placesItsPartsOnResize()
    {
        window->resize(1100, 800);
        // The resize is waited for, since the window system may apply it later.
        QTRY_COMPARE(window->size(), QSize(1100, 800));
        const int th = window->toolbar.height();
        QVERIFY(th > 0);
        // For 1100 x 800: toolbar across the top, a 170-wide slides pane and the scroll area below
        // it down to the 30-tall status bar at y 770, with the canvas pane filling the scroll area
        // from its origin.
        QCOMPARE(window->toolbar.geometry(), QRect(0, 0, 1100, th));
        QCOMPARE(window->slidesPane.geometry(), QRect(0, th, 170, 800 - th - 30));
        QCOMPARE(window->scrollArea.geometry(), QRect(170, th, 930, 800 - th - 30));
        QCOMPARE(window->statusbar.geometry(), QRect(0, 770, 1100, 30));
        QCOMPARE(window->projectPane.geometry(), QRect(0, 0, 930, 800 - th - 30));
        QCOMPARE(window->scrollArea.widget(), &window->projectPane);
    }

    void settingsChangeResizesTheCanvas()
    {
        // Changed through the settings signal; the widget is the canvas plus a 10-pixel margin,
        // with the canvas at (10, 10). Defaults are restored for later tests.
        ProjectSettings::nCanvasWidth = 1920;
        ProjectSettings::nCanvasHeight = 1080;
        emit window->toolbar.updateProject();
        QCOMPARE(window->projectPane.size(), QSize(1940, 1100));
        QCOMPARE(window->projectPane.canvasRect(), QRect(10, 10, 1920, 1080));
        ProjectSettings::resetCanvasDefaults();
    }

    void itemsKeepTheirPlaceOnTheCanvas_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<bool>("cut");
        // An invalid window size means no resize, so only the canvas changes; every row must move
        // the canvas origin, which is asserted.
        QTest::newRow("a smaller window, an item cut") << QSize(900, 650) << QSize(640, 480) << true;
        QTest::newRow("a larger window, an item copied")
            << QSize(1400, 1000) << QSize(640, 480) << false;
        QTest::newRow("a window smaller than the canvas: the canvas scrolls")
            << QSize(700, 500) << QSize(640, 480) << true;
        QTest::newRow("a larger canvas from the settings window, an item cut")
            << QSize() << QSize(1280, 720) << true;
        QTest::newRow("a larger canvas from the settings window, an item copied")
            << QSize() << QSize(1280, 720) << false;
        QTest::newRow("a smaller canvas in a larger window")
            << QSize(1400, 1000) << QSize(320, 240) << true;
    }

    void itemsKeepTheirPlaceOnTheCanvas()
    {
        QFETCH(QSize, windowSize);
        QFETCH(QSize, canvas);
        QFETCH(bool, cut);
        ProjectPane& pane = window->projectPane;
        // A picture on the slide shown, one on a slide not shown, and one on
        // the clipboard: cut (on no slide) or copied (still on its slide).
        auto place = [&pane](Slide* slide, QPoint onCanvas) {
            // Items are placed in pane coordinates at an offset from the current canvas origin, so
            // their place on the canvas is known.
            auto* item = new ImageItem();
            item->width = 80;
            item->height = 60;
            slide->addItem(item);
            item->moveBy(pane.canvasRect().topLeft() + onCanvas);
            return item;
        };
        Slide* first = pm().slides.first();
        BaseItem* shown = place(first, QPoint(100, 50));
        BaseItem* held = place(first, QPoint(20, 400));
        Slide* second = pm().addNewSlide();
        BaseItem* hidden = place(second, QPoint(500, 10));
        first->setSelected(true);
        pane.setSelection(held);
        // Cut takes the item off its slide, copy leaves it there; either way the clipboard holds
        // it.
        cut ? pane.OnItemCut() : pane.OnItemCopy();
        QCOMPARE(pane.clipboardItem.data(), held);
        QCOMPARE(first->itemList.contains(held), !cut);

        const QList<BaseItem*> items{shown, held, hidden};
        // Places are read relative to the origin at the time of the call, so before and after
        // compare across a moved origin.
        auto onCanvas = [&pane, &items]() {
            QStringList places;
            const QPoint origin = pane.canvasRect().topLeft();
            for (const BaseItem* item : items)
                places << ProjectFixture::placeOnCanvas(item, origin);
            return places;
        };
        const QStringList before = onCanvas();
        const QPoint originBefore = pane.canvasRect().topLeft();

        // Only a changed canvas size goes through updateProject.
        if (canvas != QSize(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight)) {
            ProjectSettings::nCanvasWidth = canvas.width();
            ProjectSettings::nCanvasHeight = canvas.height();
            emit window->toolbar.updateProject();
        }
        if (windowSize.isValid()) {
            window->resize(windowSize);
            QTRY_COMPARE(window->size(), windowSize);
        }
        // The origin must have moved, otherwise the comparison below would prove nothing.
        QVERIFY(pane.canvasRect().topLeft() != originBefore);
        QCOMPARE(onCanvas(), before);
        // Restores the global canvas size for the next test.
        ProjectSettings::resetCanvasDefaults();
    }

    void aDragGoesOnAcrossAResize()
    {
        ProjectPane& pane = window->projectPane;
        auto* item = new ImageItem();
        item->width = item->naturalWidth = 80;
        item->height = item->naturalHeight = 60;
        pm().getActiveSlide()->addItem(item);
        item->moveBy(pane.canvasRect().topLeft() + QPoint(200, 150));
        item->update(false);
        pane.setSelection(item);
        // Press and release carry the left button as the event's button; moves carry it only among
        // the held buttons, as a drag does.
        auto send = [&pane](QEvent::Type type, QPoint pos) {
            QMouseEvent event(type, pos, pane.mapToGlobal(pos),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&pane, &event);
        };
        // The press lands at the middle of the 80 x 60 item, which the pane must take as a move
        // and not as a handle grab.
        const QPoint press = item->itempos + QPoint(40, 30);
        send(QEvent::MouseButtonPress, press);
        QVERIFY(pane.moving && !item->handleGrabbed);
        // The item's place relative to the canvas origin, taken before the resize moves that
        // origin.
        const QPoint start = item->itempos - pane.canvasRect().topLeft();

        // The window shrinks while the button is held; the pointer then travels.
        window->resize(850, 620);
        QTRY_COMPARE(window->size(), QSize(850, 620));
        send(QEvent::MouseMove, press + QPoint(30, 20));
        send(QEvent::MouseButtonRelease, press + QPoint(30, 20));
        // After the resize the item has moved by exactly the pointer's 30, 20 relative to the
        // canvas, and x, y agree with itempos.
        QCOMPARE(item->itempos - pane.canvasRect().topLeft(), start + QPoint(30, 20));
        QCOMPARE(QPoint(item->x, item->y), item->itempos);
    }

    // Both rows of windowBeforeOrAfterTheProject.
    void musicWindowShowsTheProjectsMusic_data() { windowBeforeOrAfterTheProject(); }

    // The window shows the project's music as its chosen track, so that Add,
    // pressed only to change the volume, keeps it.
    void musicWindowShowsTheProjectsMusic()
    {
        QFETCH(bool, windowFirst);
        QTemporaryDir dir;
        // A music library of one track beside the program, while the window
        // is made and first shown.
        struct Restore
        {
            // Puts the working folder back when the function returns, also on an early return from
            // a failed check.
            QString folder;
            ~Restore() { QDir::setCurrent(folder); }
        } restore{QDir::currentPath()};
        // The library folder is created through the current folder, set here to the temporary one.
        QDir::setCurrent(dir.path());
        QVERIFY(QDir().mkpath(MusicLibrary::libraryFolder()));
        QVERIFY(TestMedia::makeTone(MusicLibrary::libraryFolder() + "library tone.mp3", 0.5));
        const QString project = dir.filePath("music.scb3");
        pm().getActiveSlide()->addItem(new ImageItem());
        // The project's music, one second long, in the work folder; volume 30 shows on the slider
        // as 3.
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "m.mp3", 1.0, 660));
        pm().OnAddMusic("m.mp3", 30, true);
        QVERIFY(pm().saveProjectFile(project) > 0);

        ToolbarPane& toolbar = window->toolbar;
        if (windowFirst) {
            toolbar.musicButton->click();
            // Settings chosen in the window before the project opens, which opening must replace.
            toolbar.musicLibrary->volumeSlider.setValue(7);
            toolbar.musicLibrary->loopBox.setChecked(false);
            toolbar.musicLibrary->close();
        }
        QVERIFY(pm().openProjectFile(project));
        if (!windowFirst)
            toolbar.musicButton->click();
        QPointer<MusicLibrary> shown = toolbar.musicLibrary;
        QVERIFY(shown);
        // Volume 30 shows as 3, the loop as saved, the track by name with its full path as tool
        // tip, and two tracks: the library's and the project's.
        QCOMPARE(shown->volumeSlider.value(), 3);
        QVERIFY(shown->loopBox.isChecked());
        QCOMPARE(shown->trackBox.currentText(), QString("m.mp3"));
        QCOMPARE(shown->trackBox.toolTip(), TEMP_WORK_PATH + "m.mp3");
        QCOMPARE(shown->trackBox.count(), 2);

        // Add for a new volume and no loop: the project keeps its file, and
        // nothing new is made.
        shown->show();
        // 5 on the slider gives volume 50; Add with the project's own track keeps the file name
        // and copies nothing new into the work folder.
        shown->volumeSlider.setValue(5);
        shown->loopBox.setChecked(false);
        shown->addButton.pressed();
        QCOMPARE(pm().musicFile, QString("m.mp3"));
        QCOMPARE(pm().musicVolume, 50);
        QVERIFY(!pm().musicRepeat);
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList({"element-*"}), QStringList());
        QVERIFY(!shown->isVisible());

        // A new project: the defaults, and the library without the music gone.
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::Yes;
        emit toolbar.startNewProject();
        // A new project puts back slider 10, no loop, and only the library track, which becomes
        // current.
        QCOMPARE(shown->volumeSlider.value(), 10);
        QVERIFY(!shown->loopBox.isChecked());
        QCOMPARE(shown->trackBox.count(), 1);
        QCOMPARE(shown->trackBox.currentText(), QString("library tone.mp3"));
        QCOMPARE(shown->currentFile, shown->trackPaths.value(0));
        // The window is deleted here; QPointer makes the checks above fail rather than crash if it
        // had already gone.
        delete shown;
    }

    void voiceOverWindowFollowsTheProjectsVoiceOver_data() { windowBeforeOrAfterTheProject(); }

    void voiceOverWindowFollowsTheProjectsVoiceOver()
    {
        QFETCH(bool, windowFirst);
        QTemporaryDir dir;
        // The window's own questions (no recording device, say).
        FakePrompts prompts;
        const QString project = dir.filePath("voice.scb3");
        pm().getActiveSlide()->addItem(new ImageItem());
        QVERIFY(TestMedia::makeTone(TEMP_WORK_PATH + "v.mp3", 1.0, 330));
        // Volume 40 shows as 4 on the slider.
        pm().OnAddVO("v.mp3", 40);
        QVERIFY(pm().saveProjectFile(project) > 0);

        ToolbarPane& toolbar = window->toolbar;
        if (windowFirst) {
            toolbar.voiceButton->click();
            toolbar.voDialog->volumeSlider.setValue(7);
            toolbar.voDialog->close();
        }
        QVERIFY(pm().openProjectFile(project));
        if (!windowFirst)
            toolbar.voiceButton->click();
        QPointer<VODialog> shown = toolbar.voDialog;
        QVERIFY(shown);
        QCOMPARE(shown->sourceLabel.text(), QString("v.mp3"));
        QCOMPARE(shown->sourceLabel.toolTip(), TEMP_WORK_PATH + "v.mp3");
        QCOMPARE(shown->volumeSlider.value(), 4);

        // Add for a new volume: the project keeps its file.
        shown->show();
        // 6 on the slider gives 60; the project's file is kept and nothing is copied.
        shown->volumeSlider.setValue(6);
        shown->addButton.pressed();
        QCOMPARE(pm().voiceOverFile, QString("v.mp3"));
        QCOMPARE(pm().voiceOverVolume, 60);
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList({"element-*"}), QStringList());
        QVERIFY(!shown->isVisible());

        // A new project has no voice-over.
        prompts.buttonAnswers << QMessageBox::Yes;
        emit toolbar.startNewProject();
        // After New the window holds no source and slider 10.
        QVERIFY(shown->sourceLabel.text().isEmpty());
        QVERIFY(shown->sourceFile.isEmpty());
        QCOMPARE(shown->volumeSlider.value(), 10);
        delete shown;
    }

    void theWaitForAMergeCannotBeDismissed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dismissal");
        QTest::addColumn<QStringList>("asked");
        // Each action with each way of dismissing: New asks its confirmation before waiting, Open
        // asks its save offer and file only after the wait, Export its file.
        for (const char* dismissal : {"Escape", "the close button"}) {
            QTest::newRow(qPrintable(QString("New Project, ") + dismissal))
                << "Ctrl+N" << dismissal << QStringList{"Confirmation"};
            QTest::newRow(qPrintable(QString("Open, ") + dismissal))
                << "Ctrl+O" << dismissal << QStringList{"Save Project?", "Load Project"};
            QTest::newRow(qPrintable(QString("the next Export, ") + dismissal))
                << "Export" << dismissal << QStringList{"Export Project"};
        }
    }

    // New, Open and Export wait for the merge of an export whose own window
    // was cancelled, before they clear the working folder or merge again. The
    // window of that wait stays, and stays modal, until the merge has ended;
    // only then does the action go on.
    void theWaitForAMergeCannotBeDismissed()
    {
        QFETCH(QString, action);
        QFETCH(QString, dismissal);
        QFETCH(QStringList, asked);
        QTemporaryDir dir;
        // The project is described first, to compare after Open or Export.
        const QStringList before = projectWorthKeeping(dir);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
        holdAMerge();
        FakePrompts prompts;
        // Yes lets New go on; for the other actions No is the answer queued.
        prompts.buttonAnswers << (action == "Ctrl+N" ? QMessageBox::Yes : QMessageBox::No);

        QString title;
        bool stayed = false;
        // Runs inside the wait: records the title, tries the dismissal, checks the window is still
        // shown and modal and that only New's confirmation has been asked so far, then releases
        // the merge so the wait can end.
        DuringTheWait wait([&](QProgressDialog* dialog) {
            title = dialog->windowTitle();
            tryToDismiss(dialog, dismissal);
            stayed = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            // Nothing of the action has happened yet.
            stayed = stayed && prompts.asked.size() == (action == "Ctrl+N" ? 1 : 0);
            mergeGate.release();
        });
        if (action == "Export")
            window->toolbar.exportButton->click();
        else
            QTest::keySequence(window.data(), QKeySequence(action));
        // After the action returns: the wait happened, the merge finished, and the remaining
        // questions came after it.
        QVERIFY(wait.ran);
        QCOMPARE(title, QString("Exporting..."));
        QVERIFY2(stayed, "the window was dismissed while the merge ran");
        QVERIFY(pm().mergeFuture.isFinished());
        QCOMPARE(titlesAsked(prompts), asked);
        // New leaves one empty slide; Open and Export, with no file chosen, leave the project as
        // described before.
        if (action == "Ctrl+N") {
            QCOMPARE(pm().slides.size(), 1);
            QVERIFY(pm().isProjectEmpty());
        } else {
            QCOMPARE(ProjectFixture::describe(pm(), window->projectPane), before);
        }
        QVERIFY(!window->toolbar.isPreviewing);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
    }

    void noProjectActionStartsWhileAMergeIsWaitedFor_data()
    {
        QTest::addColumn<QString>("attempt");
        // Shortcuts, toolbar buttons, tool-window signals, slide menu signals and closing, each
        // tried during the wait.
        for (const char* keys : {"Ctrl+N", "Ctrl+O", "Ctrl+S"})
            QTest::newRow(keys) << keys;
        for (const char* button : {"New Project", "Open Project", "Save Project", "Save As...",
                                   "New Slide", "Export"})
            QTest::newRow(qPrintable("the " + QString(button) + " button")) << button;
        QTest::newRow("an item from an import window") << "item";
        QTest::newRow("a background from the backgrounds window") << "background";
        QTest::newRow("a hand from the hands window") << "hand";
        QTest::newRow("music from the music window") << "music";
        QTest::newRow("a voice-over from the voice-over window") << "voice-over";
        QTest::newRow("a slide deleted from its menu") << "delete slide";
        QTest::newRow("a slide moved from its menu") << "move slide";
        QTest::newRow("closing the window") << "close";
    }

    // Open waits for the merge; whatever else is tried meanwhile does not
    // start, even with the wait's window pressed to go away first. Open then
    // goes on, and the project is as it was.
    void noProjectActionStartsWhileAMergeIsWaitedFor()
    {
        QFETCH(QString, attempt);
        QTemporaryDir dir;
        const QStringList before = projectWorthKeeping(dir);
        const QList<Slide*> slides = pm().slides;
        // Work-folder files are listed, to show no attempt wrote or removed any.
        const QStringList files = QDir(TEMP_WORK_PATH).entryList(QDir::Files);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
        holdAMerge();
        FakePrompts prompts;
        // Open's own question; then no name for the file, so that it opens
        // nothing.
        prompts.buttonAnswers << QMessageBox::No;
        ToolbarPane& toolbar = window->toolbar;
        // Buttons keyed by the text used in the rows.
        QMap<QString, QToolButton*> buttons{
            {"New Project", toolbar.newButton},   {"Open Project", toolbar.openButton},
            {"Save Project", toolbar.saveButton}, {"Save As...", toolbar.saveAsButton},
            {"New Slide", toolbar.newSlideButton}, {"Export", toolbar.exportButton}};
        bool closed = false;
        // Both dismissals are tried first, then the attempt is made while the wait's window is
        // still up.
        DuringTheWait wait([&](QProgressDialog* dialog) {
            tryToDismiss(dialog, "Escape");
            tryToDismiss(dialog, "the close button");
            // Let go first: the wait lasts until events are handled again,
            // and an attempt that waited for the merge would otherwise wait
            // for ever.
            mergeGate.release();
            // Only the attempt named by the row is made; music and voice-over use work-folder file
            // names, the background uses red.svg, and the slide signals are sent for slides
            // captured before the wait.
            if (attempt.startsWith("Ctrl+")) {
                // As a user clicks into the main window first.
                QApplication::setActiveWindow(window.data());
                QTest::keySequence(window.data(), QKeySequence(attempt));
            }
            else if (buttons.contains(attempt))
                buttons[attempt]->click();
            else if (attempt == "item")
                emit toolbar.addImageToProject(new ImageItem());
            else if (attempt == "background")
                emit toolbar.addBackgroundToSlide(dir.filePath("red.svg"));
            else if (attempt == "hand")
                emit toolbar.changeDrawHand(ProjectFixture::kDrawHand);
            else if (attempt == "music")
                emit toolbar.addMusicToProject("element-1.mp3", 50, true);
            else if (attempt == "voice-over")
                emit toolbar.addVOToProject("element-2.mp3", 50);
            else if (attempt == "delete slide")
                emit slides.first()->deleteSlide(slides.first());
            else if (attempt == "move slide")
                emit slides.last()->moveSlideUp(slides.last());
            else if (attempt == "close")
                closed = window->close();
        });
        // Open is the action that waits for the merge.
        QTest::keySequence(window.data(), QKeySequence("Ctrl+O"));
        QVERIFY(wait.ran);
        QVERIFY(pm().mergeFuture.isFinished());
        // Open's questions, and nothing of the attempt.
        QCOMPARE(titlesAsked(prompts), (QStringList{"Save Project?", "Load Project"}));
        // The close attempt was refused and the window stays shown.
        QVERIFY(!closed);
        QVERIFY(window->isVisible());
        QCOMPARE(pm().slides, slides);
        QCOMPARE(ProjectFixture::describe(pm(), window->projectPane), before);
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::Files), files);
        QVERIFY(!window->toolbar.isPreviewing);
        QCOMPARE(ProjectSettings::m_currentMode, int(MODE_EDIT));
        // Once the wait is over, the project takes changes again.
        emit toolbar.addNewSlide();
        QCOMPARE(pm().slides.size(), slides.size() + 1);
    }

    void destroyingTheWindowFreesEachPartOnce()
    {
        // Build and destroy a few windows: a part deleted twice would crash here.
        for (int i = 0; i < 3; ++i) {
            // Each window is made, given a second slide, shown and destroyed when the pointer
            // leaves scope.
            QScopedPointer<Scribeo> w(new Scribeo());
            w->projectManager.addNewSlide();
            w->show();
        }
        // The test's own window is untouched by the others.
        QVERIFY(window->isVisible());
    }
};

// Builds main with an application object and runs each private slot of TestMainWindow, with init
// before and cleanup after each test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
