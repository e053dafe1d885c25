#include "fakeprompts.h"
#include "imageitem.h"
#include "projectsettings.h"
#include "scribeo.h"
#include "slide.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The main window with its controller: slides added, deleted and moved, the
// new-project flow, the canvas sizing rule and the placement of the panes.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QScopedPointer<Scribeo> window;

    ProjectManager& pm() { return window->projectManager; }
    QString slideInfo() { return window->statusbar.slideInfoLabel.text(); }

    void addSlides(int total)
    {
        while (pm().slides.size() < total)
            pm().addNewSlide();
    }

    // The thumbnails in the order the column shows them.
    QList<Slide*> columnOrder()
    {
        QList<Slide*> order;
        QLayout* layout = pm().slidesContainer->layout();
        for (int i = 0; i < layout->count(); ++i)
            order << qobject_cast<Slide*>(layout->itemAt(i)->widget());
        return order;
    }

private slots:
    void init()
    {
        ProjectSettings::m_currentMode = MODE_EDIT;
        window.reset(new Scribeo());
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    }

    void cleanup() { window.reset(); }

    void startsOnOneEmptySelectedSlide()
    {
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
        QPointer<Slide> gone = before.at(deleted);

        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::Yes;
        QMetaObject::invokeMethod(gone.data(), "OnDeleteSlide"); // its "Delete" menu entry
        QCOMPARE(prompts.asked.first().title, QString("Remove slide?"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(gone.isNull());
        QCOMPARE(pm().slides.size(), 2);
        QCOMPARE(pm().getActiveSlide(), before.at(formerIndexOfNewActive));
        QCOMPARE(window->projectPane.currentSlide, before.at(formerIndexOfNewActive));
        QCOMPARE(slideInfo(), info);
        for (int i = 0; i < pm().slides.size(); ++i)
            QCOMPARE(pm().slides.at(i)->slideIndex, i);
        QCOMPARE(columnOrder(), pm().slides);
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
        s.at(2)->setSelected(true);
        QSignalSpy info(&pm(), &ProjectManager::updateSlideInfo);

        // Nothing moves past either end, and nothing is said.
        emit s.at(0)->moveSlideUp(s.at(0));
        emit s.at(2)->moveSlideDown(s.at(2));
        QCOMPARE(pm().slides, s);
        QCOMPARE(info.count(), 0);

        // The second slide moves up; the status names the active (third) slide.
        emit s.at(1)->moveSlideUp(s.at(1));
        QCOMPARE(pm().slides, (QList<Slide*>{s.at(1), s.at(0), s.at(2)}));
        QCOMPARE(s.at(1)->slideIndex, 0);
        QCOMPARE(s.at(0)->slideIndex, 1);
        QCOMPARE(columnOrder(), pm().slides);
        QCOMPARE(info.count(), 1);
        QCOMPARE(slideInfo(), QString("Slide 3 of 3"));

        emit s.at(1)->moveSlideDown(s.at(1));
        QCOMPARE(pm().slides, s);
        QCOMPARE(columnOrder(), s);
    }

    void slideMenuActsOnlyInEditMode_data()
    {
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
        action->trigger();
        ProjectSettings::m_currentMode = MODE_EDIT;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (mode != MODE_EDIT) {
            QCOMPARE(prompts.asked.size(), 0);
            QCOMPARE(pm().slides, before);
        } else if (entry == "Delete") {
            QCOMPARE(prompts.count("question"), 1);
            QCOMPARE(pm().slides, (QList<Slide*>{before.at(0), before.at(2)}));
        } else {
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
        toolbar.previewButton->click();
        if (signal == "previewTimeout") {
            emit pm().previewTimeout(1240, 4000);
            QVERIFY2(window->statusbar.statusInfoLabel.text().contains("1.24 / 4.00 sec"),
                     qPrintable(window->statusbar.statusInfoLabel.text()));
        } else if (signal == "resetCanvas") {
            ProjectSettings::nCanvasWidth = 1920;
            ProjectSettings::nCanvasHeight = 1080;
            emit pm().resetCanvas();
            QCOMPARE(window->projectPane.size(), QSize(1940, 1100));
            ProjectSettings::resetCanvasDefaults();
        } else {
            const QString output = dir.filePath("film.mp4");
            emit window->projectPane.finishExport(TEMP_WORK_PATH + "no film.mp4", output);
            QCOMPARE(pm().exportOutputPath, output);
            // Nothing could be merged from a missing film: the closing box says so.
            QCOMPARE(prompts.count("warning"), 1);
            QCOMPARE(prompts.count("question"), 0);
            QVERIFY(!pm().progressDialog);
        }
    }

    void itemsLandOnTheActiveSlide()
    {
        addSlides(3);
        Slide* active = pm().slides.at(1);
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
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("closes");
        QTest::newRow("No: closes") << int(QMessageBox::No) << false << true;
        QTest::newRow("Yes, saved: closes") << int(QMessageBox::Yes) << false << true;
        QTest::newRow("Yes, the save fails: stays open") << int(QMessageBox::Yes) << true << false;
    }

    void closingOffersToSaveAndKeepsAProjectThatFailedToSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        pm().getActiveSlide()->addItem(new ImageItem());
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        prompts.fileAnswers << dir.filePath(saveFails ? "missing/p.scb3" : "p.scb3");
        QCOMPARE(window->close(), closes);
        QCOMPARE(prompts.asked.first().title, QString("Save Project?"));
        QCOMPARE(window->isVisible(), !closes);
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
        ProjectSettings::nCanvasWidth = 1280;
        ProjectSettings::nCanvasHeight = 720;
        ProjectSettings::bgColor = "#0000ff";
        window->toolbar.updateProject();
        pm().OnAddMusic("music.mp3", 40, true);
        pm().OnAddVO("voice.mp3", 30);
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
        for (QShortcut* s : {window->openShortcut, window->newShortcut, window->saveShortcut})
            QCOMPARE(s->context(), Qt::ApplicationShortcut);
        QCOMPARE(window->newShortcut->key(), QKeySequence("Ctrl+N"));
        QCOMPARE(window->openShortcut->key(), QKeySequence("Ctrl+O"));
        QCOMPARE(window->saveShortcut->key(), QKeySequence("Ctrl+S"));

        ProjectSettings::m_currentMode = mode;
        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::No;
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
        QCOMPARE(Scribeo::canvasWidgetSize(window.width(), window.height(), toolbar, canvas.width(),
                                           canvas.height()),
                 expected);
    }

    void placesItsPartsOnResize()
    {
        window->resize(1100, 800);
        QTRY_COMPARE(window->size(), QSize(1100, 800));
        const int th = window->toolbar.height();
        QVERIFY(th > 0);
        QCOMPARE(window->toolbar.geometry(), QRect(0, 0, 1100, th));
        QCOMPARE(window->slidesPane.geometry(), QRect(0, th, 170, 800 - th - 30));
        QCOMPARE(window->scrollArea.geometry(), QRect(170, th, 930, 800 - th - 30));
        QCOMPARE(window->statusbar.geometry(), QRect(0, 770, 1100, 30));
        QCOMPARE(window->projectPane.geometry(), QRect(0, 0, 930, 800 - th - 30));
        QCOMPARE(window->scrollArea.widget(), &window->projectPane);
    }

    void settingsChangeResizesTheCanvas()
    {
        ProjectSettings::nCanvasWidth = 1920;
        ProjectSettings::nCanvasHeight = 1080;
        emit window->toolbar.updateProject();
        QCOMPARE(window->projectPane.size(), QSize(1940, 1100));
        QCOMPARE(window->projectPane.canvasRect(), QRect(10, 10, 1920, 1080));
        ProjectSettings::resetCanvasDefaults();
    }

    void destroyingTheWindowFreesEachPartOnce()
    {
        // Build and destroy a few windows: a part deleted twice would crash here.
        for (int i = 0; i < 3; ++i) {
            QScopedPointer<Scribeo> w(new Scribeo());
            w->projectManager.addNewSlide();
            w->show();
        }
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
