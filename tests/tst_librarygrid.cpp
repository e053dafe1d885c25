/*
 * Tests FileListTreeWidget and LibraryImageGrid apart from any library window. They run on folders
 * of generated pictures, made in a fresh temporary folder for each test function and data row, and
 * on the hand pictures in the program's resources. A Pair wires the tree's currentItemChanged to
 * the grid's initFolder, and the tests expect tree.init to make the first folder current and show
 * its first page. Other tests drive the grid alone through loadFolder, loadNext, loadPrevious,
 * pictureFiles and the click handlers. QSignalSpy watches the signals it sends for pictures,
 * backgrounds and hands.
 */
#include "filelisttreewidget.h"
#include "imageitem.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "libraryimagegrid.h"
#include "pictures.h"
#include "utils.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

// Lets QList<int> columns carry the expected pages and counts in paging's data rows.
Q_DECLARE_METATYPE(QList<int>)

// The folder tree and the paged thumbnail grid that every library window shows.
class TestLibraryGrid : public QObject
{
    Q_OBJECT

    QString root;
    // Replaced in init before every test function and data row; the old QTemporaryDir is destroyed
    // then, which removes its folder and all it holds.
    std::unique_ptr<QTemporaryDir> scratch;

    // A fresh folder below the scratch folder.
    QString folder(const QString& name)
    {
        // mkpath makes every missing parent, so folder("lib/Animals/Birds") also makes lib and
        // lib/Animals.
        const QString path = scratch->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static QString suffixFor(int libraryType)
    {
        // LIBRARY_SVG gives .svg and LIBRARY_BACKGROUND gives .jpg; every other type, hands
        // included, gives .png.
        return libraryType == LIBRARY_SVG ? ".svg" : libraryType == LIBRARY_BACKGROUND ? ".jpg" : ".png";
    }

    // Writes p0, p1, ... into dir and returns false at the first file that fails; a count of 0
    // writes nothing and returns true.
    static bool writePictures(const QString& dir, int libraryType, int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString path = dir + "/p" + QString::number(i) + suffixFor(libraryType);
            const bool ok = libraryType == LIBRARY_SVG ? TestPictures::writeSvg(path)
                                                       : TestPictures::writeBitmap(path);
            if (!ok)
                return false;
        }
        return true;
    }

    static int shown(const LibraryImageGrid& grid)
    {
        // The tests expect a grid to fill only one of its two lists, so the sum is the thumbnail
        // count of either kind.
        return grid.svgLabels.size() + grid.imageLabels.size();
    }

    static QStringList childTexts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        // Sorted so that comparisons don't depend on the order in which the tree lists folders.
        texts.sort();
        return texts;
    }

    // A tree and a grid wired as the library windows wire them.
    struct Pair
    {
        FileListTreeWidget tree;
        LibraryImageGrid grid;
        explicit Pair(int libraryType, int pageSize = 30)
        {
            grid.libraryType = libraryType;
            grid.pageSize = pageSize;
            // Connected before any init, so the current item that init sets reaches the grid.
            QObject::connect(&tree, &QTreeWidget::currentItemChanged, &grid,
                             &LibraryImageGrid::initFolder);
        }
    };

private slots:
    void initTestCase()
    {
        // Needed so QSignalSpy can store addImageToProject's argument and value<ImageItem*>() can
        // read it back.
        qRegisterMetaType<ImageItem*>();
        Utils::clearTemp();
    }

    void init()
    {
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        root = scratch->path();
    }

    void treeMirrorsTheFoldersAndShowsTheFirst()
    {
        QVERIFY(writePictures(folder("lib/Animals/Birds"), LIBRARY_SVG, 2));
        QVERIFY(writePictures(folder("lib/Animals"), LIBRARY_SVG, 4));
        folder("lib/Tools");
        // A file is no folder, and a link back up the tree is not followed.
        QVERIFY(TestPictures::writeSvg(root + "/lib/loose.svg"));
        // A link from Animals back to lib: following it would never end, and it must not show up
        // beside Birds.
        QVERIFY(QFile::link(root + "/lib", root + "/lib/Animals/loop"));

        Pair pair(LIBRARY_SVG);
        pair.tree.init(root + "/lib");

        // The root is labelled Library, has no tooltip, is open, and lists only the folders right
        // below lib; the loose file is left out.
        QCOMPARE(pair.tree.topLevelItemCount(), 1);
        QTreeWidgetItem* top = pair.tree.topLevelItem(0);
        QCOMPARE(top->text(0), QString("Library"));
        QCOMPARE(pair.tree.headerItem()->text(0), QString("Library"));
        QVERIFY(top->toolTip(0).isEmpty());
        QVERIFY(top->isExpanded());
        QCOMPARE(childTexts(top), QStringList({"Animals", "Tools"}));

        QTreeWidgetItem* animals = nullptr;
        for (int i = 0; i < top->childCount(); ++i) {
            if (top->child(i)->text(0) == "Animals")
                animals = top->child(i);
        }
        QVERIFY(animals);
        QCOMPARE(childTexts(animals), QStringList({"Birds"}));
        // Folder items carry their absolute path as the tooltip, and the grid later receives it as
        // folderPath.
        QCOMPARE(animals->toolTip(0), QDir(root + "/lib/Animals").absolutePath());
        QCOMPARE(animals->child(0)->toolTip(0), QDir(root + "/lib/Animals/Birds").absolutePath());
        // Subfolders start collapsed; only the root is open.
        QVERIFY(!animals->isExpanded());

        // The first folder is current and its first page is shown.
        QCOMPARE(pair.tree.currentItem(), top->child(0));
        QCOMPARE(pair.grid.folderPath, top->child(0)->toolTip(0));
        QCOMPARE(pair.grid.currentPage, 1);
        // Only Animals holds pictures directly, four of them, with Birds' two not counted;
        // whichever folder comes first decides between 4 and 0.
        QCOMPARE(shown(pair.grid), top->child(0) == animals ? 4 : 0);
    }

    void missingLibraryShowsOnlyTheRoot_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing folder") << false;
        QTest::newRow("empty folder") << true;
    }

    void missingLibraryShowsOnlyTheRoot()
    {
        QFETCH(bool, exists);
        if (exists)
            folder("lib");
        Pair pair(LIBRARY_SVG);
        // A folder that doesn't exist and one with no subfolders both give a lone open root, an
        // empty folder path and an empty grid.
        pair.tree.init(root + "/lib");
        QCOMPARE(pair.tree.topLevelItemCount(), 1);
        QTreeWidgetItem* top = pair.tree.topLevelItem(0);
        QCOMPARE(top->childCount(), 0);
        QVERIFY(top->isExpanded());
        // Either no current item or the root itself is accepted.
        QVERIFY(pair.tree.currentItem() == nullptr || pair.tree.currentItem() == top);
        QCOMPARE(shown(pair.grid), 0);
        QVERIFY(pair.grid.folderPath.isEmpty());
    }

    void rootShowsNoPictures()
    {
        // The root names no folder; the pictures of the current folder must not appear.
        const QString here = folder("here");
        QVERIFY(writePictures(here, LIBRARY_SVG, 3));
        QVERIFY(writePictures(folder("lib/One"), LIBRARY_SVG, 2));
        const QString before = QDir::currentPath();
        // A relative or empty path would now resolve to this folder and list its three pictures.
        QDir::setCurrent(here);
        Pair pair(LIBRARY_SVG);
        pair.tree.init(root + "/lib");
        // At first One is current, and its two pictures show.
        QCOMPARE(shown(pair.grid), 2);
        pair.tree.setCurrentItem(pair.tree.topLevelItem(0));
        // Restored before the check, so a failure leaves no later test working from this folder.
        QDir::setCurrent(before);
        QCOMPARE(shown(pair.grid), 0);
    }

    void resourceScanListsHandGroupsFlat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("groups");
        const QStringList drawGroups = {
            "BlackChildFemale", "BlackChildMale", "BlackFemale",      "BlackMale",
            "BrownChildFemale", "BrownChildMale", "BrownFemale",      "BrownMale",
            "WhiteChildFemale", "WhiteChildMale", "WhiteFemale",      "WhiteMale"};
        QTest::newRow("small draw hands") << ":/res/hands/750_draw" << drawGroups;
        QTest::newRow("big draw hands") << ":/res/hands/1200_draw" << drawGroups;
        QTest::newRow("small drag hands") << ":/res/hands/750_drag" << QStringList{"All"};
        QTest::newRow("big drag hands") << ":/res/hands/1200_drag" << QStringList{"All"};
        // The whole hands tree, flat: four size folders, two All groups and the twelve draw groups
        // twice, thirty folders as direct children of the root.
        QTest::newRow("every hand folder, flat")
            << ":/res/hands"
            << QStringList{"1200_drag", "1200_draw", "750_drag", "750_draw", "All", "All"}
                   + drawGroups + drawGroups;
    }

    void resourceScanListsHandGroupsFlat()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, groups);
        Pair pair(LIBRARY_HAND, 12);
        // Set before init, for a tree read from the Qt resource paths given with ":/".
        pair.tree.scanResources = true;
        pair.tree.init(path);
        QTreeWidgetItem* top = pair.tree.topLevelItem(0);
        QStringList sortedGroups = groups;
        sortedGroups.sort();
        QCOMPARE(childTexts(top), sortedGroups);
        for (int i = 0; i < top->childCount(); ++i) {
            // No group has children, however deep it lies; each tooltip is a path below the
            // scanned one.
            QCOMPARE(top->child(i)->childCount(), 0);
            QVERIFY(top->child(i)->toolTip(0).startsWith(path + "/"));
        }
        // seenFolders holds one entry per listed folder, e.g. 30 for the whole hands tree.
        QCOMPARE(pair.tree.seenFolders.size(), groups.size());
        // Each init starts the record afresh.
        pair.tree.init(path);
        // Had the first init's children been kept, the whole tree would count 60 here.
        QCOMPARE(pair.tree.topLevelItem(0)->childCount(), groups.size());
    }

    void handThumbnailsAreTableKeys()
    {
        Pair pair(LIBRARY_HAND, 12);
        pair.tree.scanResources = true;
        // The first and only group, All, becomes current, and its first page of 12 hands shows.
        pair.tree.init(":/res/hands/750_drag");
        QCOMPARE(pair.grid.imageLabels.size(), 12);
        for (ImageLibraryLabel* label : qAsConst(pair.grid.imageLabels)) {
            QVERIFY2(label->toolTip().startsWith(":/res/hands/750_drag/All/"),
                     qPrintable(label->toolTip()));
            // Each hand thumbnail has a loaded pixmap and its resource path as the tooltip.
            QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
        }
    }

    void selectItemTakesTheFirstMatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // below lib/, empty: the current item stays

        // Matching ignores case and takes the first folder found, the outer Zoo/Birds and not
        // Zoo/Birds/Birds.
        QTest::newRow("outer folder of two of one name, any case") << "BIRDS" << "Zoo/Birds";
        // Found even though the folders above it are collapsed.
        QTest::newRow("a folder deep in a collapsed one") << "fish" << "Zoo/Birds/Birds/Fish";
        // The root's own Library label doesn't match; the folder of that name does.
        QTest::newRow("a folder named like the root") << "library" << "Zoo/Library";
        QTest::newRow("no such folder") << "Reptiles" << "";
    }

    void selectItemTakesTheFirstMatch()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QVERIFY(writePictures(folder("lib/Zoo/Birds"), LIBRARY_SVG, 1));
        QVERIFY(writePictures(folder("lib/Zoo/Birds/Birds/Fish"), LIBRARY_SVG, 3));
        QVERIFY(writePictures(folder("lib/Zoo/Library"), LIBRARY_SVG, 2));
        Pair pair(LIBRARY_SVG);
        pair.tree.init(root + "/lib");
        QTreeWidgetItem* before = pair.tree.currentItem();
        QVERIFY(before);

        pair.tree.selectItem(name);
        if (expected.isEmpty()) {
            QCOMPARE(pair.tree.currentItem(), before);
            return;
        }
        const QString path = QDir(root + "/lib/" + expected).absolutePath();
        QCOMPARE(pair.tree.currentItem()->toolTip(0), path);
        QCOMPARE(pair.grid.folderPath, path);
        // All of the folder fits the page of 30, so the grid shows every picture of the chosen
        // folder: 1, 3 or 2.
        QCOMPARE(shown(pair.grid), pair.grid.pictureFiles(path).size());
    }

    void paging_data()
    {
        QTest::addColumn<int>("libraryType");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("turns"); // N: Next, P: Previous
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QList<int>>("counts");

        // 31 pictures in pages of 30: page 2 holds one, and a second Next stays on page 2.
        QTest::newRow("31 pictures: 30, then 1, then Next refused")
            << int(LIBRARY_SVG) << 30 << 31 << "NN" << QList<int>{2, 2} << QList<int>{1, 1};
        // 12 in pages of 12 make one page exactly, so Next is refused and Previous too.
        QTest::newRow("exactly 12 backgrounds: no empty page after the last")
            << int(LIBRARY_BACKGROUND) << 12 << 12 << "NP" << QList<int>{1, 1}
            << QList<int>{12, 12};
        QTest::newRow("Previous on the first page keeps what is shown")
            << int(LIBRARY_SVG) << 30 << 5 << "P" << QList<int>{1} << QList<int>{5};
        // 25 backgrounds in pages of 12 hold 12, 12 and 1; Next reaches 2 and 3, the third Next
        // stays on 3, and Previous goes back to 2 and then 1.
        QTest::newRow("25 backgrounds: 12, 12, 1 and back")
            << int(LIBRARY_BACKGROUND) << 12 << 25 << "NNNPP" << QList<int>{2, 3, 3, 2, 1}
            << QList<int>{12, 1, 1, 12, 12};
        QTest::newRow("24 hands: two full pages")
            << int(LIBRARY_HAND) << 12 << 24 << "NN" << QList<int>{2, 2} << QList<int>{12, 12};
        // An empty folder still has page 1, with nothing on it, and both turns keep it.
        QTest::newRow("empty folder: one empty page")
            << int(LIBRARY_SVG) << 30 << 0 << "NP" << QList<int>{1, 1} << QList<int>{0, 0};
    }

    void paging()
    {
        QFETCH(int, libraryType);
        QFETCH(int, pageSize);
        QFETCH(int, files);
        QFETCH(QString, turns);
        QFETCH(QList<int>, pages);
        QFETCH(QList<int>, counts);
        QVERIFY(writePictures(folder("lib/Only"), libraryType, files));

        Pair pair(libraryType, pageSize);
        pair.tree.init(root + "/lib");
        QCOMPARE(pair.grid.currentPage, 1);
        QCOMPARE(shown(pair.grid), qMin(files, pageSize));
        for (int i = 0; i < turns.size(); ++i) {
            // The labels before the turn, kept to tell a refused turn from a reload.
            QList<QWidget*> before;
            for (auto* l : qAsConst(pair.grid.svgLabels))
                before << l;
            for (auto* l : qAsConst(pair.grid.imageLabels))
                before << l;
            const int pageBefore = pair.grid.currentPage;
            if (turns.at(i) == 'N')
                pair.grid.loadNext();
            else
                pair.grid.loadPrevious();
            QCOMPARE(pair.grid.currentPage, pages.at(i));
            QCOMPARE(shown(pair.grid), counts.at(i));
            // Only the other kind of list stays empty.
            QVERIFY(libraryType == LIBRARY_SVG ? pair.grid.imageLabels.isEmpty()
                                               : pair.grid.svgLabels.isEmpty());
            // An empty folder has no labels before the turn, so the check is skipped there.
            if (pageBefore == pair.grid.currentPage && !before.isEmpty()) {
                // A refused turn keeps the very thumbnails that were shown.
                QCOMPARE(before.first(),
                         libraryType == LIBRARY_SVG
                             ? static_cast<QWidget*>(pair.grid.svgLabels.first())
                             : static_cast<QWidget*>(pair.grid.imageLabels.first()));
            }
        }
        // The grid's child labels are counted too, so the labels of pages turned away from must no
        // longer be its children at the end.
        QCOMPARE(pair.grid.findChildren<ImageLibraryLabelSVG*>().size()
                     + pair.grid.findChildren<ImageLibraryLabel*>().size(),
                 counts.last());
    }

    void loadFolderRefusesPagesOutsideTheFolder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("page 0") << 0 << false;
        QTest::newRow("page -1") << -1 << false;
        QTest::newRow("page 1") << 1 << true;
        QTest::newRow("page 2, the last") << 2 << true;
        QTest::newRow("page 3, past the last") << 3 << false;
    }

    void loadFolderRefusesPagesOutsideTheFolder()
    {
        QFETCH(int, page);
        QFETCH(bool, accepted);
        const QString dir = folder("pics");
        QVERIFY(writePictures(dir, LIBRARY_SVG, 4));
        LibraryImageGrid grid;
        grid.pageSize = 3;
        // 4 pictures in pages of 3 make two pages, 3 and 1; pages below 1 or above 2 return false.
        QVERIFY(grid.loadFolder(dir, 1));
        QCOMPARE(grid.loadFolder(dir, page), accepted);
        // A refused page leaves page 1's three shown; only an accepted page 2 shows one.
        QCOMPARE(shown(grid), accepted && page == 2 ? 1 : 3);
    }

    void thumbnailsStandInRowsOfThree()
    {
        const QString dir = folder("pics");
        QVERIFY(writePictures(dir, LIBRARY_SVG, 7));
        LibraryImageGrid grid;
        QVERIFY(grid.loadFolder(dir, 1));
        // At 500 px wide, seven 120 px labels must stand in rows of 3, 3 and 1.
        grid.resize(500, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const auto& l = grid.svgLabels;
        QCOMPARE(l.size(), 7);
        for (int i = 0; i < l.size(); ++i) {
            QCOMPARE(l[i]->size(), QSize(120, 120));
            // Label i shares the x of label i % 3 and the y of label i / 3 * 3; e.g. label 5 lines
            // up with 2 in x and with 3 in y.
            QCOMPARE(l[i]->x(), l[i % 3]->x());
            QCOMPARE(l[i]->y(), l[(i / 3) * 3]->y());
            QVERIFY2(QFileInfo(l[i]->toolTip()).isAbsolute(), qPrintable(l[i]->toolTip()));
        }
        QVERIFY(l[0]->x() < l[1]->x() && l[1]->x() < l[2]->x());
        QVERIFY(l[0]->y() < l[3]->y() && l[3]->y() < l[6]->y());
    }

    void filtersByLibraryType_data()
    {
        QTest::addColumn<int>("libraryType");
        QTest::addColumn<QStringList>("listed");
        // Extensions match in any case, and backgrounds accept .jpeg as well as .jpg.
        QTest::newRow("pictures") << int(LIBRARY_SVG) << QStringList{"a.svg", "b.SVG"};
        QTest::newRow("backgrounds")
            << int(LIBRARY_BACKGROUND) << QStringList{"c.jpg", "d.JPG", "e.jpeg", "f.JPEG"};
        QTest::newRow("hands") << int(LIBRARY_HAND) << QStringList{"g.png", "h.PNG"};
    }

    void filtersByLibraryType()
    {
        QFETCH(int, libraryType);
        QFETCH(QStringList, listed);
        const QString dir = folder("mixed");
        for (const char* name : {"a.svg", "b.SVG"})
            QVERIFY(TestPictures::writeSvg(dir + "/" + name));
        for (const char* name : {"c.jpg", "d.JPG", "e.jpeg", "f.JPEG", "g.png", "h.PNG"}) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            // Saved as PNG or JPG by the name's ending, so each file's content matches its
            // extension.
            QVERIFY(image.save(dir + "/" + name, QByteArray(name).endsWith("PNG")
                                                      || QByteArray(name).endsWith("png")
                                                  ? "PNG"
                                                  : "JPG"));
        }
        // Folders are never pictures, whatever their names.
        folder("mixed/folder.svg");
        folder("mixed/folder.jpg");
        folder("mixed/folder.png");
        // SVG content under a .txt name must be left out: the name decides, not the content.
        QVERIFY(TestPictures::writeSvg(dir + "/notes.txt"));

        LibraryImageGrid grid;
        grid.libraryType = libraryType;
        QStringList names;
        for (const QString& file : grid.pictureFiles(dir))
            names << QFileInfo(file).fileName();
        names.sort();
        QCOMPARE(names, listed);
    }

    void pressOnOneReleaseOnAnother_data()
    {
        QTest::addColumn<int>("pressOn"); // -1: no press
        QTest::addColumn<int>("buttonValue");
        QTest::addColumn<int>("releaseOn");
        QTest::addColumn<int>("clicked"); // -1: none

        QTest::newRow("press and release on one") << 0 << int(Qt::LeftButton) << 0 << 0;
        // A press on label 0 with the release over label 2 still counts as a click on label 0.
        QTest::newRow("press on one, release on another") << 0 << int(Qt::LeftButton) << 2 << 0;
        // The right button clicks too.
        QTest::newRow("right button") << 1 << int(Qt::RightButton) << 1 << 1;
        // A release with no press before it clicks nothing.
        QTest::newRow("release without a press") << -1 << int(Qt::LeftButton) << 1 << -1;
    }

    void pressOnOneReleaseOnAnother()
    {
        QFETCH(int, pressOn);
        QFETCH(int, buttonValue);
        // The data rows hold the button as an int, cast back here.
        const auto button = Qt::MouseButton(buttonValue);
        QFETCH(int, releaseOn);
        QFETCH(int, clicked);
        // Run once for SVG labels and once for bitmap labels, each in its own folder of three
        // pictures.
        for (int type : {int(LIBRARY_SVG), int(LIBRARY_BACKGROUND)}) {
            const QString dir = folder(QString("pics%1").arg(type));
            QVERIFY(writePictures(dir, type, 3));
            LibraryImageGrid grid;
            grid.libraryType = type;
            QVERIFY(grid.loadFolder(dir, 1));
            grid.resize(450, 200);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            QList<QWidget*> labels;
            for (auto* l : qAsConst(grid.svgLabels))
                labels << l;
            for (auto* l : qAsConst(grid.imageLabels))
                labels << l;
            QCOMPARE(labels.size(), 3);

            // Through the window, as real mouse events come: Qt hands the
            // release to the widget that took the press.
            QSignalSpy images(&grid, &LibraryImageGrid::addImageToProject);
            QSignalSpy backgrounds(&grid, &LibraryImageGrid::addBackgroundToSlide);
            QWindow* window = grid.windowHandle();
            // Label centres in the grid's coordinates, which are the window's too, as the grid is
            // the top-level widget.
            auto centre = [&](int i) { return labels[i]->mapTo(&grid, labels[i]->rect().center()); };
            if (pressOn >= 0)
                QTest::mousePress(window, button, {}, centre(pressOn));
            QTest::mouseRelease(window, button, {}, centre(releaseOn));

            if (type == LIBRARY_SVG) {
                QCOMPARE(images.count(), clicked < 0 ? 0 : 1);
                if (clicked >= 0) {
                    // Each emitted item is a new ImageItem that no receiver takes here, so the
                    // test deletes it.
                    auto* item = images.first().first().value<ImageItem*>();
                    QVERIFY(item);
                    delete item;
                }
            } else {
                QCOMPARE(backgrounds.count(), clicked < 0 ? 0 : 1);
                if (clicked >= 0)
                    QCOMPARE(backgrounds.first().first().toString(), labels[clicked]->toolTip());
            }
            // No label may be left pressed, including one pressed on and released elsewhere.
            for (auto* l : qAsConst(grid.svgLabels))
                QVERIFY(!l->isPressed);
            for (auto* l : qAsConst(grid.imageLabels))
                QVERIFY(!l->isPressed);
        }
    }

    void pictureClickMakesAnItem()
    {
        const QString dir = folder("pics");
        QVERIFY(writePictures(dir, LIBRARY_SVG, 1));
        LibraryImageGrid grid;
        QVERIFY(grid.loadFolder(dir, 1));
        QSignalSpy spy(&grid, &LibraryImageGrid::addImageToProject);
        // Clicking the same thumbnail twice gives two distinct items.
        grid.onImageClicked(grid.svgLabels.first());
        grid.onImageClicked(grid.svgLabels.first());
        QCOMPARE(spy.count(), 2);
        auto* first = spy.at(0).at(0).value<ImageItem*>();
        auto* second = spy.at(1).at(0).value<ImageItem*>();
        QVERIFY(first && second && first != second);
        // The picture was copied into the working folder and read into strokes.
        QVERIFY(QFile::exists(TEMP_WORK_PATH + first->svgpath));
        // Read from the generated picture: 200 by 100, with its strokes and a loaded picture.
        QCOMPARE(QSize(qRound(first->naturalWidth), qRound(first->naturalHeight)), QSize(200, 100));
        QVERIFY(!first->picture.isNull());
        QCOMPARE(first->paths.size(), 3); // move, line, line
        delete first;
        delete second;
    }

    void bitmapClickSignalsByType_data()
    {
        QTest::addColumn<int>("libraryType");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("hand");
        QTest::newRow("backgrounds") << int(LIBRARY_BACKGROUND) << true << false;
        QTest::newRow("hands") << int(LIBRARY_HAND) << false << true;
        QTest::newRow("pictures") << int(LIBRARY_SVG) << false << false;
    }

    void bitmapClickSignalsByType()
    {
        QFETCH(int, libraryType);
        QFETCH(bool, background);
        QFETCH(bool, hand);
        LibraryImageGrid grid;
        grid.libraryType = libraryType;
        QSignalSpy backgrounds(&grid, &LibraryImageGrid::addBackgroundToSlide);
        QSignalSpy hands(&grid, &LibraryImageGrid::addHandToSlide);
        QSignalSpy images(&grid, &LibraryImageGrid::addImageToProject);
        // A lone label with only a tooltip: onLabelClicked passes that path to
        // addBackgroundToSlide for backgrounds and to addHandToSlide for hands, and sends nothing
        // for pictures.
        ImageLibraryLabel label;
        label.setToolTip("/some/where/pic.jpg");
        grid.onLabelClicked(&label);
        QCOMPARE(backgrounds.count(), background ? 1 : 0);
        QCOMPARE(hands.count(), hand ? 1 : 0);
        // A bitmap label never leads to addImageToProject.
        QCOMPARE(images.count(), 0);
        if (background)
            QCOMPARE(backgrounds.first().first().toString(), QString("/some/where/pic.jpg"));
        if (hand)
            QCOMPARE(hands.first().first().toString(), QString("/some/where/pic.jpg"));
    }

    void unreadablePictureStillAnswers()
    {
        const QString dir = folder("pics");
        QFile broken(dir + "/broken.jpg");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Text under a .jpg name: the grid must still list it as a thumbnail.
        broken.write("not a picture at all");
        broken.close();
        LibraryImageGrid grid;
        grid.libraryType = LIBRARY_BACKGROUND;
        QVERIFY(grid.loadFolder(dir, 1));
        QCOMPARE(grid.imageLabels.size(), 1);
        ImageLibraryLabel* label = grid.imageLabels.first();
        // The label has no pixmap, yet it keeps the absolute path as its tooltip and still answers
        // a click.
        QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(label->toolTip(), QFileInfo(broken).absoluteFilePath());
        QSignalSpy spy(&grid, &LibraryImageGrid::addBackgroundToSlide);
        QSignalSpy clicked(label, &ImageLibraryLabel::clicked);
        // Pressed and released on the label itself, so its clicked signal and the grid's
        // background signal each fire once.
        QTest::mousePress(label, Qt::LeftButton);
        QTest::mouseRelease(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestLibraryGrid)
#include "tst_librarygrid.moc"
