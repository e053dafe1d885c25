/*
 * Qt Test suite for the image, backgrounds and hands library windows, and for how ToolbarPane
 * creates, reuses or replaces them. Each slot builds a window, either through makeWindow or
 * directly. It fills a scratch LIBRARY tree with TestPictures helpers, drives the window with
 * synthetic mouse presses, and checks the result through QSignalSpy on the window's signals and
 * direct reads of public members such as imageGrid, folderTree and the buttons. FakePrompts
 * answers folder and file prompts from a queue and records every prompt asked. init and cleanup
 * switch the working folder into and out of a fresh temporary folder, so relative LIBRARY paths
 * resolve there.
 */
#include "backgroundslibrary.h"
#include "fakeprompts.h"
#include "handscoordmap.h"
#include "handslibrary.h"
#include "imageitem.h"
#include "imagelibrary.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "pictures.h"
#include "toolbarpane.h"
#include "utils.h"
#include "windowplacement.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The image, background and hand library windows, and how the toolbar makes
// and keeps them. Each test runs in a scratch application folder of its own,
// holding the LIBRARY folders that the windows read.
class TestLibraryWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> appDir;
    // Working folder at the start, recorded once in initTestCase so cleanup can return to it after
    // every test.
    QString startDir;

    // Absolute path inside the current test's scratch folder; only valid after init has made
    // appDir, e.g. app("LIBRARY/IMAGE") is <scratch>/LIBRARY/IMAGE.
    QString app(const QString& relative) const { return appDir->filePath(relative); }

    // Button texts in the order of the given list, so a test can check both which buttons exist
    // and their order with one comparison.
    static QStringList captions(const QList<QPushButton*>& buttons)
    {
        QStringList list;
        for (QPushButton* b : buttons)
            list << b->text();
        return list;
    }

    // Every file below a folder, as paths relative to it, sorted.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        // Only files are listed, so an empty folder adds nothing; tests that need a folder to
        // exist check it separately. Sorting makes the result independent of iteration order.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Looks the button up by caption so one helper serves every window kind; returns null when no
    // button has that text, as for the hands window.
    static QPushButton* addButtonOf(LibraryWindow& w)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>()) {
            if (b->text() == "Add To Library")
                return b;
        }
        return nullptr;
    }

    // A full press and release, as a user's click on a thumbnail, whereas the button tests only
    // press.
    static void press(QWidget* thumbnail)
    {
        QTest::mousePress(thumbnail, Qt::LeftButton);
        QTest::mouseRelease(thumbnail, Qt::LeftButton);
    }

    // Any other string, "hands" included, yields a HandsLibrary.
    static std::unique_ptr<LibraryWindow> makeWindow(const QString& kind)
    {
        if (kind == "image")
            return std::make_unique<ImageLibrary>();
        if (kind == "backgrounds")
            return std::make_unique<BackgroundsLibrary>();
        return std::make_unique<HandsLibrary>();
    }

    static QString iconOf(QPushButton* button)
    {
        // Which of our small icons the button shows, found by its pixels.
        const QImage shown = button->icon().pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32);
        // Both images are converted to ARGB32 because QImage equality also compares formats.
        // Returns the first name whose pixels match, or an empty string when none does.
        for (const char* name : {"open", "add", "previous", "next", "remove"}) {
            const QImage icon = QImage(QString(":/res/16.%1.png").arg(name))
                                    .convertToFormat(QImage::Format_ARGB32);
            // A resource that fails to load gives a null image; it is skipped so it can never
            // count as a match.
            if (!icon.isNull() && icon == shown)
                return name;
        }
        return QString();
    }

private slots:
    // Registering ImageItem* lets QSignalSpy store addImageToProject's argument, which tests read
    // back with value<ImageItem*>(). initHandsCoordMap fills HANDS_COORD_MAP, which
    // handPicturesHaveTheirTips reads.
    void initTestCase()
    {
        qRegisterMetaType<ImageItem*>();
        initHandsCoordMap();
        startDir = QDir::currentPath();
        Utils::clearTemp();
    }

    // Replacing appDir destroys the previous test's folder. If the QVERIFY fails, init returns and
    // Qt Test skips the test.
    void init()
    {
        appDir = std::make_unique<QTemporaryDir>();
        QVERIFY(appDir->isValid());
        QDir::setCurrent(appDir->path());
    }

    // Leaves the scratch folder so it is no longer the working folder when the next init or the
    // test object's destruction discards it.
    void cleanup()
    {
        QDir::setCurrent(startDir);
    }

    // One row per window kind: title, libraryType and page size as plain integers, then button
    // captions and icon names, both in the order findChildren yields the buttons.
    void windowForm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("libraryType");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("icons");

        QTest::newRow("image") << "image" << "Image Library" << 0 << 30
                               << QStringList{"Load Image from PC", "Add To Library", "Previous",
                                              "Next"}
                               << QStringList{"open", "add", "previous", "next"};
        QTest::newRow("backgrounds")
            << "backgrounds" << "Backgrounds Library" << 1 << 12
            << QStringList{"Remove Background", "Previous", "Next", "Add To Library"}
            << QStringList{"remove", "previous", "next", "add"};
        QTest::newRow("hands") << "hands" << "Hands Library" << 2 << 12
                               << QStringList{"Previous", "Next"}
                               << QStringList{"previous", "next"};
    }

    void windowForm()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(int, libraryType);
        QFETCH(int, pageSize);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, icons);

        std::unique_ptr<LibraryWindow> w = makeWindow(kind);
        QCOMPARE(w->windowTitle(), title);
        QVERIFY(!w->parent());
        // Equal minimum and maximum sizes fix the window at 700 by 500.
        QCOMPARE(w->minimumSize(), QSize(700, 500));
        QCOMPARE(w->maximumSize(), QSize(700, 500));
        QVERIFY(w->windowFlags() & Qt::Dialog);
        QVERIFY(w->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QVERIFY(!w->windowIcon().isNull());
        // Compared before show, so the window must already be centred on the desktop when it is
        // constructed.
        QCOMPARE(w->pos(), WindowPlacement::centredTopLeft(WindowPlacement::desktopRect(),
                                                           QSize(700, 500)));

        QCOMPARE(w->imageGrid.libraryType, libraryType);
        QCOMPARE(w->imageGrid.pageSize, pageSize);
        QCOMPARE(w->scrollArea.widget(), &w->imageGrid);
        QVERIFY(w->scrollArea.widgetResizable());
        // Only the hands window scans the compiled-in resources; the others read LIBRARY folders
        // from disk.
        QCOMPARE(w->folderTree.scanResources, kind == "hands");

        // Captions and icons are compared in findChildren's order, so creating the buttons in
        // another order changes the expected lists.
        const QList<QPushButton*> found = w->findChildren<QPushButton*>();
        QCOMPARE(captions(found), buttons);
        QStringList shownIcons;
        for (QPushButton* b : found) {
            QCOMPARE(b->iconSize(), QSize(16, 16));
            shownIcons << iconOf(b);
        }
        QCOMPARE(shownIcons, icons);

        // The folder row: the tree beside the scroll area, inside the window.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->folderTree.isVisible() && w->scrollArea.isVisible());
        // The tree's right edge lies left of the scroll area's left edge: tree first, grid beside
        // it.
        QVERIFY(w->folderTree.geometry().right() < w->scrollArea.geometry().left());
        QVERIFY(w->rect().contains(w->scrollArea.geometry()));
    }

    void windowsDeleteTheirGridOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("image") << "image";
        QTest::newRow("backgrounds") << "backgrounds";
        QTest::newRow("hands") << "hands";
    }

    // Over three rounds, each window is destroyed at the end of the inner block, and its grid and
    // scroll area must each report destruction exactly once. The counters outlive the window, so
    // the reference-capturing lambdas stay valid while destruction runs.
    void windowsDeleteTheirGridOnce()
    {
        QFETCH(QString, kind);
        // Both folders are written whatever the kind, so every window has pictures to load before
        // it is destroyed.
        QVERIFY(TestPictures::writeSvgs(app("LIBRARY/IMAGE/A"), 3));
        QVERIFY(TestPictures::writeBitmap(app("LIBRARY/BACKGROUND/A/a.jpg")));
        for (int round = 0; round < 3; ++round) {
            int gridGone = 0;
            int areaGone = 0;
            {
                std::unique_ptr<LibraryWindow> w = makeWindow(kind);
                w->refresh();
                w->show();
                QVERIFY(QTest::qWaitForWindowExposed(w.get()));
                // Connected after show, so only the destruction at the block's end is counted.
                connect(&w->imageGrid, &QObject::destroyed, [&] { ++gridGone; });
                connect(&w->scrollArea, &QObject::destroyed, [&] { ++areaGone; });
            }
            QCOMPARE(gridGone, 1);
            QCOMPARE(areaGone, 1);
        }
    }

    // 31 pictures with an image page size of 30 give page 1 with 30 labels and page 2 with 31 - 30
    // = 1.
    void buttonsActOnPress()
    {
        QVERIFY(TestPictures::writeSvgs(app("LIBRARY/IMAGE/Many"), 31));
        ImageLibrary w;
        w.refresh();
        QCOMPARE(w.imageGrid.svgLabels.size(), 30);
        // Pressed, not yet released: the page has turned already.
        QTest::mousePress(w.nextButton, Qt::LeftButton);
        QCOMPARE(w.imageGrid.currentPage, 2);
        QCOMPARE(w.imageGrid.svgLabels.size(), 1);
        // Releasing after the press must not turn the page again.
        QTest::mouseRelease(w.nextButton, Qt::LeftButton);
        QCOMPARE(w.imageGrid.currentPage, 2);
        QTest::mousePress(w.previousButton, Qt::LeftButton);
        QCOMPARE(w.imageGrid.currentPage, 1);
        QCOMPARE(w.imageGrid.svgLabels.size(), 30);
    }

    // Pressing the second thumbnail emits one ImageItem. Its svgpath names a file under
    // TEMP_WORK_PATH, and the window hides afterwards. The test owns the item and deletes it.
    void imageChoiceMakesAnItemAndCloses()
    {
        QVERIFY(TestPictures::writeSvgs(app("LIBRARY/IMAGE/Shapes"), 2));
        ImageLibrary w;
        w.refresh();
        w.show();
        QSignalSpy spy(&w, &ImageLibrary::addImageToProject);
        // "Load Image from PC" leaves the library open behind the loader.
        QTest::mousePress(w.loadExternalButton, Qt::LeftButton);
        QVERIFY(w.isVisible());
        // Opening the loader emits nothing.
        QCOMPARE(spy.count(), 0);

        press(w.imageGrid.svgLabels.at(1));
        QCOMPARE(spy.count(), 1);
        auto* item = spy.first().first().value<ImageItem*>();
        QVERIFY(item);
        QVERIFY(!item->paths.isEmpty());
        QVERIFY(QFile::exists(TEMP_WORK_PATH + item->svgpath));
        QVERIFY(!w.isVisible());
        delete item;
    }

    // FakePrompts answers the loader's Browse prompt with the picture's path. Add then makes an
    // item, and the library re-emits it as addImageToProject.
    void pictureFromThePcComesThroughTheLibrary()
    {
        QTemporaryDir pc;
        const QString picture = pc.filePath("drawing.svg");
        QVERIFY(TestPictures::writeSvg(picture));
        ImageLibrary w;
        w.refresh();
        w.show();
        QSignalSpy spy(&w, &ImageLibrary::addImageToProject);
        FakePrompts prompts;
        prompts.fileAnswers << picture;

        QTest::mousePress(w.loadExternalButton, Qt::LeftButton);
        QVERIFY(w.imageLoader.isVisible());
        QVERIFY(w.isVisible());
        // Finds a loader button by caption. The cast gives both returns the same type, which the
        // lambda's return type deduction needs; the lambda yields null when no caption matches.
        const auto button = [&w](const QString& text) {
            for (QPushButton* b : w.imageLoader.findChildren<QPushButton*>()) {
                if (b->text() == text)
                    return b;
            }
            return static_cast<QPushButton*>(nullptr);
        };
        QTest::mousePress(button("Browse"), Qt::LeftButton);
        QTest::mousePress(button("Add"), Qt::LeftButton);

        // The loader's item leaves through the library, which then closes.
        QCOMPARE(spy.count(), 1);
        auto* item = spy.first().first().value<ImageItem*>();
        QVERIFY(item && !item->paths.isEmpty());
        QVERIFY(!w.isVisible());
        delete item;
    }

    // Two ways to leave the backgrounds window: pressing a thumbnail or pressing Remove
    // Background.
    void backgroundChoiceAndRemoval_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("a thumbnail") << false;
        QTest::newRow("Remove Background") << true;
    }

    void backgroundChoiceAndRemoval()
    {
        QFETCH(bool, remove);
        QVERIFY(TestPictures::writeBitmap(app("LIBRARY/BACKGROUND/Paper/white.jpg"), Qt::white));
        BackgroundsLibrary w;
        w.refresh();
        w.show();
        QSignalSpy spy(&w, &BackgroundsLibrary::addBackgroundToSlide);
        QCOMPARE(w.imageGrid.imageLabels.size(), 1);
        if (remove)
            QTest::mousePress(w.removeButton, Qt::LeftButton);
        else
            press(w.imageGrid.imageLabels.first());
        QCOMPARE(spy.count(), 1);
        // Removal sends an empty string; a choice sends the picture's absolute path. Either way
        // the window then hides.
        QCOMPARE(spy.first().first().toString(),
                 remove ? QString("") : QFileInfo(app("LIBRARY/BACKGROUND/Paper/white.jpg"))
                                            .absoluteFilePath());
        QVERIFY(!w.isVisible());
    }

    void handFolderChoice_data()
    {
        QTest::addColumn<bool>("draw");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<bool>("big");
        QTest::addColumn<QString>("folder");
        QTest::newRow("draw, small") << true << false << false << ":/res/hands/750_draw";
        QTest::newRow("draw, big") << true << false << true << ":/res/hands/1200_draw";
        QTest::newRow("drag, small") << false << true << false << ":/res/hands/750_drag";
        QTest::newRow("drag, big") << false << true << true << ":/res/hands/1200_drag";
        QTest::newRow("neither type keeps the folder") << false << false << true << "unchanged";
    }

    // Maps the draw, drag and size flags to a resource folder. The rows never set both draw and
    // drag; when neither is set, the fourth argument comes back unchanged.
    void handFolderChoice()
    {
        QFETCH(bool, draw);
        QFETCH(bool, drag);
        QFETCH(bool, big);
        QFETCH(QString, folder);
        QCOMPARE(HandsLibrary::handsFolderFor(draw, drag, big, "unchanged"), folder);
    }

    void handChoice_data()
    {
        QTest::addColumn<bool>("dragType");
        QTest::addColumn<bool>("bigSize");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("groups");
        QTest::newRow("draw hand, small") << false << false << ":/res/hands/750_draw" << 12;
        QTest::newRow("draw hand, big") << false << true << ":/res/hands/1200_draw" << 12;
        QTest::newRow("drag hand, small") << true << false << ":/res/hands/750_drag" << 1;
        QTest::newRow("drag hand, big") << true << true << ":/res/hands/1200_drag" << 1;
    }

    // The window opens with draw and small checked. Clicks on the other radios must change
    // handsFolder and rebuild the tree. The tree then has one top item with one child per group
    // (12 for draw hands, 1 for drag hands), and the first group is selected.
    void handChoice()
    {
        QFETCH(bool, dragType);
        QFETCH(bool, bigSize);
        QFETCH(QString, folder);
        QFETCH(int, groups);
        HandsLibrary w;
        QVERIFY(w.drawHandRadio.isChecked() && w.smallSizeRadio.isChecked());
        w.show();
        // mouseClick needs the radios on screen, hence the wait for exposure.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (dragType)
            QTest::mouseClick(&w.dragHandRadio, Qt::LeftButton);
        if (bigSize)
            QTest::mouseClick(&w.bigSizeRadio, Qt::LeftButton);
        QCOMPARE(w.drawHandRadio.isChecked(), !dragType);
        QCOMPARE(w.bigSizeRadio.isChecked(), bigSize);
        QCOMPARE(w.handsFolder, folder);

        QTreeWidgetItem* top = w.folderTree.topLevelItem(0);
        QCOMPARE(top->childCount(), groups);
        QCOMPARE(w.folderTree.currentItem(), top->child(0));
        QVERIFY(!w.imageGrid.imageLabels.isEmpty());
        ImageLibraryLabel* thumbnail = w.imageGrid.imageLabels.first();
        // A hand thumbnail's tooltip is its file path, which must lie inside the folder named by
        // the selected group's tooltip.
        const QString path = thumbnail->toolTip();
        QVERIFY2(path.startsWith(top->child(0)->toolTip(0) + "/"), qPrintable(path));
        QVERIFY(QFile::exists(path));

        QSignalSpy draws(&w, &HandsLibrary::changeDrawHand);
        QSignalSpy drags(&w, &HandsLibrary::changeDragHand);
        press(thumbnail);
        // Exactly one of the two signals fires, chosen by the hand type, and it carries the
        // thumbnail's path.
        QCOMPARE(draws.count(), dragType ? 0 : 1);
        QCOMPARE(drags.count(), dragType ? 1 : 0);
        QCOMPARE((dragType ? drags : draws).first().first().toString(), path);
        QVERIFY(!w.isVisible());
    }

    // Walks all four type and size combinations. setChecked alone, without showing the window, is
    // enough for the tree to follow, because the top item is read after each change.
    void handPicturesHaveTheirTips()
    {
        // Every hand the window offers is one the canvas can place.
        HandsLibrary w;
        QStringList offered;
        // Pictures are gathered from every group of every combination, so duplicates across
        // folders would each count.
        for (bool drag : {false, true}) {
            for (bool big : {false, true}) {
                (drag ? w.dragHandRadio : w.drawHandRadio).setChecked(true);
                (big ? w.bigSizeRadio : w.smallSizeRadio).setChecked(true);
                QTreeWidgetItem* top = w.folderTree.topLevelItem(0);
                for (int g = 0; g < top->childCount(); ++g)
                    offered += w.imageGrid.pictureFiles(top->child(g)->toolTip(0));
            }
        }
        // Every hand picture compiled in: one line of the build's list each.
        QFile list(SCB_SOURCE_DIR "/resources/hands/hands.txt");
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        int pictures = 0;
        for (const QByteArray& line : list.readAll().split('\n'))
            pictures += !line.trimmed().isEmpty() && !line.startsWith('#');
        QCOMPARE(offered.size(), pictures);
        for (const QString& path : qAsConst(offered)) {
            if (path.endsWith("1200_draw/WhiteChildFemale/white_female_child_chalk_1200.png"))
                continue; // the one picture without an entry: drawn at the tip itself
            // Each offered path must be a key of HANDS_COORD_MAP, the map filled in initTestCase.
            QVERIFY2(HANDS_COORD_MAP.contains(path), qPrintable(path));
        }
    }

    // Rows show that an image folder keeps only .svg files in any case, not .png or .jpg. A
    // backgrounds folder keeps .jpg and .jpeg in any case, and sub-folders come along (In/g.jpeg).
    // A same-named library folder is merged into, and a folder with no matching picture is still
    // made but stays empty.
    void addFolderCopies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("existing"); // below the library folder
        QTest::addColumn<QStringList>("chosen");   // below the chosen folder "src/<name>"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected"); // below the library folder

        QTest::newRow("merge into a folder of that name")
            << "image" << QStringList{"Animals/old.svg", "Animals/same.svg"}
            << QStringList{"new.svg", "same.svg", "Birds/owl.svg"} << "Animals"
            << QStringList{"Animals/Birds/owl.svg", "Animals/new.svg", "Animals/old.svg",
                           "Animals/same.svg"};
        QTest::newRow("pictures only, in any case")
            << "image" << QStringList{} << QStringList{"a.svg", "B.SVG", "c.png", "d.txt", "e.jpg"}
            << "Mixed" << QStringList{"Mixed/B.SVG", "Mixed/a.svg"};
        QTest::newRow("backgrounds: .jpg and .jpeg")
            << "backgrounds" << QStringList{}
            << QStringList{"a.jpg", "b.JPG", "c.jpeg", "d.JPEG", "e.png", "f.svg", "In/g.jpeg"}
            << "Walls"
            << QStringList{"Walls/In/g.jpeg", "Walls/a.jpg", "Walls/b.JPG", "Walls/c.jpeg",
                           "Walls/d.JPEG"};
        QTest::newRow("no matching picture: an empty folder")
            << "image" << QStringList{"Other/x.svg"} << QStringList{"readme.txt"} << "Empty"
            << QStringList{"Other/x.svg"};
    }

    void addFolderCopies()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, chosen);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        const bool images = kind == "image";
        const QString library = app(images ? "LIBRARY/IMAGE" : "LIBRARY/BACKGROUND");
        for (const QString& f : existing) {
            QVERIFY(images ? TestPictures::writeSvg(library + "/" + f)
                           : TestPictures::writeBitmap(library + "/" + f));
        }
        const QString source = app("src/" + name);
        QDir().mkpath(source);
        for (const QString& f : chosen) {
            const QString path = source + "/" + f;
            // Files are written by extension: jpg, jpeg and png as yellow bitmaps, everything else
            // as SVG. So d.txt holds SVG content, yet the row still expects it left out, which
            // shows the copy goes by file name.
            const bool bitmap = f.endsWith("jpg", Qt::CaseInsensitive)
                                || f.endsWith("jpeg", Qt::CaseInsensitive)
                                || f.endsWith("png", Qt::CaseInsensitive);
            QVERIFY(bitmap ? TestPictures::writeBitmap(path, Qt::yellow)
                           : TestPictures::writeSvg(path));
        }
        // A file of the chosen folder that the library already holds stays
        // as the library has it.
        if (chosen.contains("same.svg")) {
            // Overwriting the source copy lets the later check tell which version of same.svg
            // ended up in the library.
            QFile f(source + "/same.svg");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("new content");
        }

        FakePrompts prompts;
        // The queued folder becomes the answer to the single folder prompt the Add button raises.
        prompts.fileAnswers.enqueue(source);
        std::unique_ptr<LibraryWindow> w = makeWindow(kind);
        w->refresh();
        QTest::mousePress(addButtonOf(*w), Qt::LeftButton);

        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QString("file"));
        QCOMPARE(prompts.asked.first().title,
                 images ? QString("Select Images Folder") : QString("Select Backgrounds Folder"));
        // FakePrompts records the prompt's text as the starting folder, the home folder, followed
        // by a bar.
        QCOMPARE(prompts.asked.first().text, QDir::homePath() + "|");

        QCOMPARE(filesBelow(library), expected);
        QVERIFY(QFileInfo(library + "/" + name).isDir());
        if (chosen.contains("same.svg")) {
            // Animals is hard-coded because only that row chooses same.svg.
            QFile kept(library + "/Animals/same.svg");
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY(kept.readAll() != "new content");
        }
        // The tree was read again and shows the added folder's first page.
        QTreeWidgetItem* current = w->folderTree.currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(0), name);
        QCOMPARE(w->imageGrid.folderPath, current->toolTip(0));
        QCOMPARE(w->imageGrid.currentPage, 1);
        const int pictures = w->imageGrid.pictureFiles(current->toolTip(0)).size();
        // The two label lists are summed because image folders fill svgLabels and background
        // folders fill imageLabels. All pictures of the added folder fit on one page in these
        // rows.
        QCOMPARE(w->imageGrid.svgLabels.size() + w->imageGrid.imageLabels.size(), pictures);
    }

    // An empty chosen value stands for a cancelled prompt; a value starting with '/' is used as it
    // is; any other value is relative to the scratch folder.
    void addFolderRefusedOrFailing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("chosen"); // below the application folder, or absolute
        QTest::addColumn<QString>("box");    // a piece of the box's text, empty for none

        QTest::newRow("cancelled") << "image" << "" << "";
        QTest::newRow("the library itself") << "image" << "LIBRARY/IMAGE" << "is the library";
        QTest::newRow("the library, with a slash")
            << "backgrounds" << "LIBRARY/BACKGROUND/" << "is the library";
        QTest::newRow("a folder above the library") << "image" << "LIBRARY" << "holds it";
        QTest::newRow("the application folder") << "backgrounds" << "." << "holds it";
        QTest::newRow("the file-system root") << "image" << "/" << "root folder";
        QTest::newRow("a link to a folder") << "image" << "link" << "is a link";
        QTest::newRow("a link to the library") << "image" << "liblink" << "is a link";
        QTest::newRow("no such folder") << "image" << "nowhere" << "not a folder that can be read";
        QTest::newRow("a library folder that cannot be made")
            << "image" << "src/Blocked" << "could not be made";
        QTest::newRow("a picture that cannot be copied")
            << "image" << "src/Partly" << "1 picture could not be copied";
    }

    void addFolderRefusedOrFailing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(QString, box);
        const bool images = kind == "image";
        const QString library = app(images ? "LIBRARY/IMAGE" : "LIBRARY/BACKGROUND");
        // Both libraries get one picture so the window has a current tree item to compare against
        // later. Two symlinks are made: "link" points at a plain source folder, "liblink" at the
        // library itself.
        QVERIFY(TestPictures::writeSvg(app("LIBRARY/IMAGE/Shapes/a.svg")));
        QVERIFY(TestPictures::writeBitmap(app("LIBRARY/BACKGROUND/Paper/a.jpg")));
        QVERIFY(TestPictures::writeSvgs(app("src/Pictures"), 2));
        QVERIFY(QFile::link(app("src/Pictures"), app("link")));
        QVERIFY(QFile::link(library, app("liblink")));
        // A file stands where the library folder would go.
        QVERIFY(TestPictures::writeSvg(app("src/Blocked/a.svg")));
        // A file named Blocked in the library takes the place of the folder the copy would make.
        QVERIFY(TestPictures::writeSvg(library + "/Blocked"));
        // A file stands where one sub-folder would go.
        QVERIFY(TestPictures::writeSvg(app("src/Partly/a.svg")));
        QVERIFY(TestPictures::writeSvg(app("src/Partly/Sub/b.svg")));
        // A file at Partly/Sub stops the sub-folder, so a.svg copies and b.svg does not.
        QVERIFY(TestPictures::writeSvg(library + "/Partly/Sub"));
        // A snapshot of every library file, used to prove that nothing else changed.
        const QStringList before = filesBelow(app("LIBRARY"));

        FakePrompts prompts;
        const QString answer = chosen.isEmpty()       ? QString()
                               : chosen.startsWith('/') ? chosen
                                                        : app(chosen);
        prompts.fileAnswers.enqueue(answer);
        std::unique_ptr<LibraryWindow> w = makeWindow(kind);
        w->refresh();
        QTreeWidgetItem* shown = w->folderTree.currentItem();
        // Exactly one folder prompt follows, plus a warning titled "Add To Library" only when box
        // is non-empty.
        QTest::mousePress(addButtonOf(*w), Qt::LeftButton);

        QCOMPARE(prompts.count("file"), 1);
        QCOMPARE(prompts.count("warning"), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(prompts.asked.last().title, QString("Add To Library"));
            QVERIFY2(prompts.asked.last().text.contains(box), qPrintable(prompts.asked.last().text));
        }
        // The partial copy keeps the one picture that could be copied, and the tree moves to the
        // new folder.
        if (chosen == "src/Partly") {
            QStringList expected = QStringList(before) << "IMAGE/Partly/a.svg";
            expected.sort();
            QCOMPARE(filesBelow(app("LIBRARY")), expected);
            QCOMPARE(w->folderTree.currentItem()->text(0), QString("Partly"));
            return;
        }
        // Nothing was copied, and a refused folder leaves the window as it was.
        QCOMPARE(filesBelow(app("LIBRARY")), before);
        // Blocked is excluded here; the test places no demand on the tree in that case.
        if (chosen != "src/Blocked")
            QCOMPARE(w->folderTree.currentItem(), shown);
    }

    // The toolbar keeps one image window and one hands window. Closing and reopening, even with
    // two clicks in a row, brings back the same object with its page and radio choices kept. Both
    // windows are top-level.
    void toolbarKeepsImageAndHandLibraries()
    {
        QVERIFY(TestPictures::writeSvgs(app("LIBRARY/IMAGE/Many"), 31));
        ToolbarPane tb;
        QSignalSpy images(&tb, &ToolbarPane::addImageToProject);
        QSignalSpy drags(&tb, &ToolbarPane::changeDragHand);
        QSignalSpy draws(&tb, &ToolbarPane::changeDrawHand);

        tb.imageButton->click();
        // QPointer becomes null if the window is deleted, so the identity check after reopening
        // would fail.
        QPointer<ImageLibrary> library = tb.imageLibrary;
        QVERIFY(library && library->isVisible() && !library->parent());
        QTest::mousePress(library->nextButton, Qt::LeftButton);
        QCOMPARE(library->imageGrid.currentPage, 2);
        library->close();
        tb.imageButton->click();
        tb.imageButton->click();
        QCOMPARE(tb.imageLibrary.data(), library.data());
        QVERIFY(library->isVisible());
        // The folder and the page are where they were left.
        QCOMPARE(library->imageGrid.currentPage, 2);
        QCOMPARE(library->imageGrid.svgLabels.size(), 1);
        press(library->imageGrid.svgLabels.first());
        QCOMPARE(images.count(), 1);
        // The emitted ImageItem belongs to the test, which deletes it.
        delete images.first().first().value<ImageItem*>();

        tb.handsButton->click();
        QPointer<HandsLibrary> hands = tb.handsLibrary;
        QVERIFY(hands && hands->isVisible());
        hands->dragHandRadio.setChecked(true);
        hands->close();
        tb.handsButton->click();
        QCOMPARE(tb.handsLibrary.data(), hands.data());
        QVERIFY(hands->dragHandRadio.isChecked());
        press(hands->imageGrid.imageLabels.first());
        QCOMPARE(drags.count(), 1);
        QCOMPARE(draws.count(), 0);
        // Only the type radio was changed, so small remains checked and the path is under the
        // small drag folder's All group.
        QVERIFY(drags.first().first().toString().startsWith(":/res/hands/750_drag/All/"));

        // The bar does not own its windows.
        delete library.data();
        delete hands.data();
    }

    // Unlike the other windows, each backgrounds click makes a new window and deletes the previous
    // one. 13 bitmaps with a page size of 12 make a second page, so the fresh window's page 1 with
    // 12 labels shows that nothing carried over.
    void toolbarMakesBackgroundsAnew()
    {
        for (int i = 0; i < 13; ++i)
            QVERIFY(TestPictures::writeBitmap(app(QString("LIBRARY/BACKGROUND/Paper/%1.jpg").arg(i))));
        ToolbarPane tb;
        QSignalSpy spy(&tb, &ToolbarPane::addBackgroundToSlide);
        tb.backgroundsButton->click();
        QPointer<BackgroundsLibrary> first = tb.backgroundsLibrary;
        QVERIFY(first && first->isVisible() && !first->parent());
        QTest::mousePress(first->nextButton, Qt::LeftButton);
        QCOMPARE(first->imageGrid.currentPage, 2);

        tb.backgroundsButton->click();
        // QPointer turned null, which proves the first window was deleted rather than hidden.
        QVERIFY(first.isNull()); // the earlier window is gone
        QPointer<BackgroundsLibrary> second = tb.backgroundsLibrary;
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->imageGrid.currentPage, 1);
        QCOMPARE(second->imageGrid.imageLabels.size(), 12);
        QTest::mousePress(second->removeButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // The toolbar passes the window's empty removal string on unchanged.
        QCOMPARE(spy.first().first().toString(), QString(""));
        delete second.data();
    }
};

// QTEST_MAIN makes the application object and runs each private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestLibraryWindows)
#include "tst_librarywindows.moc"
