/*
 * Drives ProjectManager's Save, Save As, Open and Close actions end to end, with a wired
 * ProjectPane and SlidesContainer. FakePrompts answers file dialogs and message boxes from queued
 * answers and records every prompt, ModalAnswerer handles the real boxes, and saved archives are
 * checked with ZipTools. Opens are judged by comparing ProjectFixture::describe output, slide
 * pointers and a working-folder listing taken before and after. Two renamers installed through
 * Utils::setRenamer let tests refuse a chosen rename, or simulate another local user who takes a
 * freed folder name, to show how the working folder is handed over.
 */
#include "fakeprompts.h"
#include "filesizelimit.h"
#include "imageitem.h"
#include "modalanswerer.h"
#include "projectfixture.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "testfiles.h"
#include "textitem.h"
#include "utils.h"
#include "workingfiles.h"
#include "videoitem.h"
#include "ziptools.h"

#include <QBuffer>
#include <QDomDocument>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace WorkingFiles;

namespace {

// Renames go through until this many have been made, and the next is
// refused; 0 refuses none.
int renamesBeforeRefusal = 0;
// Reset to 0 by RefusedRename and raised on each call to renameUntilRefused while a refusal is
// set.
int renamesMade = 0;

bool renameUntilRefused(const QString& from, const QString& to)
{
    // The call numbered renamesBeforeRefusal, counting from one, is refused; calls before and
    // after it rename as usual. With 2, the first call compares 0 with 1 and renames, and the
    // second compares 1 with 1 and returns false. With 0, the first test fails and the counter is
    // never touched.
    if (renamesBeforeRefusal > 0 && renamesMade++ == renamesBeforeRefusal - 1)
        return false;
    return QDir().rename(from, to);
}

// Another local user, who watches the folders the program renames in and,
// as soon as a rename frees a name, makes a folder of that name that anyone
// may write to, with a file of theirs in it. They can make one only where
// the folder that holds the name lets others write. Counts the folders made.
int foldersTaken = 0;

// Read, write and enter for everyone.
const QFileDevice::Permissions kAnyone = QFileDevice::Permissions(0x7777);

bool renameWatchedByAnotherUser(const QString& from, const QString& to)
{
    // The rename comes first; if it fails, nothing else happens and the failure is passed back.
    if (!QDir().rename(from, to))
        return false;
    const QFileInfo freed(from);
    // The other user steps in only when the folder holding the freed name lets others write; a
    // folder without WriteOther leaves them nothing to make.
    if (!QFileInfo(freed.path()).permissions().testFlag(QFileDevice::WriteOther))
        return true;
    // mkdir succeeds only while the name is still free, and only then is a folder counted as
    // taken.
    if (QDir().mkdir(from)) {
        // Opened to everyone and given a planted picture, so anything the program later put there
        // would sit beside the other user's file.
        QFile::setPermissions(from, kAnyone);
        QFile planted(from + "/planted.svg");
        if (planted.open(QIODevice::WriteOnly))
            planted.write("<svg xmlns='http://www.w3.org/2000/svg'/>");
        ++foldersTaken;
    }
    return true;
}

// Puts the refusing renamer in place while it lives.
struct RefusedRename
{
    // Installs renameUntilRefused with a fresh count; refused is the number of the rename to
    // refuse.
    explicit RefusedRename(int refused)
    {
        renamesBeforeRefusal = refused;
        renamesMade = 0;
        Utils::setRenamer(renameUntilRefused);
    }
    // Clearing the renamer in the destructor restores it even when a failed check leaves the test
    // early.
    ~RefusedRename() { Utils::setRenamer(nullptr); }
};

} // namespace

// Saving, opening and closing projects through the controller, with the
// dialogs answered by the test and the archives checked with unzip.
class TestProjectFiles : public QObject
{
    Q_OBJECT

    ProjectPane pane;
    SlidesContainer container;
    // The controller under test; initTestCase wires it to pane and container.
    ProjectManager pm;
    // Holds the star picture, the made media and every archive the tests open, all outside the
    // working folder.
    QTemporaryDir fixtures;

    QString star() const { return fixtures.filePath("star.svg"); }
    // The folder the save and open dialogs are expected to start in, as their recorded texts show.
    static QString documents()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

    BaseItem* addPicture(Slide* slide)
    {
        // Every call loads the same star file, yet the items get svgpath names of their own, as
        // the element counts in savedElementCount show.
        auto* item = new ImageItem();
        item->loadImage(star());
        slide->OnAddItem(item);
        return item;
    }

    // One slide per number, each with that many pictures.
    void makeSlides(const QList<int>& pictures)
    {
        pm.initNewProject();
        // Each number adds one slide through addNewSlide, with that many star pictures on it. For
        // example, {0, 1} gives an empty slide, then a slide with one picture.
        for (int count : pictures) {
            Slide* slide = pm.addNewSlide();
            for (int i = 0; i < count; ++i)
                addPicture(slide);
        }
    }




    // An archive holding a settings document of our own and a star picture.
    // An archive of the document, a star and, under each of the names in
    // sounds, a file that stands for a sound track.
    QString archiveOf(const QString& document, const QStringList& sounds = {})
    {
        // The working folder is cleared first, so the archive holds only what is staged here; the
        // current project's working files are gone afterwards.
        Utils::clearTemp();
        const QString path = fixtures.filePath("written.scb3");
        for (const QString& sound : sounds) {
            // Each sound name gets a small placeholder file. Any failed step returns an empty
            // string, which callers check before opening.
            if (!put(sound, "a sound"))
                return QString();
        }
        // ArchiveZipios gets settings.xml, star.svg and then the sound names. Every call writes
        // the same written.scb3, replacing the last one.
        if (!put("settings.xml", document.toUtf8())
            || !QFile::copy(star(), TEMP_WORK_PATH + "star.svg")
            || Utils::ArchiveZipios(QStringList{"settings.xml", "star.svg"} + sounds, path) != 0)
            return QString();
        return path;
    }

    // A type 1 item naming star.svg, the picture that archiveOf always stages.
    static QString starItem() { return "<item type=\"1\"><svgpath>star.svg</svgpath></item>"; }

    // A document with its root's content wrapped in elements that many deep.
    static QByteArray nested(const QByteArray& document, int depth)
    {
        // open is just past the root's opening tag, and close is where the root's closing tag
        // starts. For <root><a/></root> and depth 2, the result is
        // <root><x><x><a/></x></x></root>; depth 0 returns the document unchanged.
        const int open = document.indexOf('>') + 1;
        const int close = document.lastIndexOf("</");
        return document.left(open) + QByteArray("<x>").repeated(depth)
               + document.mid(open, close - open) + QByteArray("</x>").repeated(depth)
               + document.mid(close);
    }

    // The working folder's files with a digest of each.
    static QStringList workingFolder()
    {
        QStringList list;
        // Folders and hidden entries are listed too, so a stray folder or dot file shows up in the
        // comparison.
        for (const QString& name : QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                                  | QDir::Hidden, QDir::Name))
            list << ProjectFixture::media(name);
        return list;
    }

    QString canvasSummary() const
    {
        // A hand path equal to a fresh ProjectPane's shows as default, so summaries do not depend
        // on where the built-in hands are stored.
        const auto hand = [](const QString& path, const QString& fresh) {
            return path == fresh ? QString("default") : path;
        };
        // The two ints fill %1 and %2, then the six strings fill %3 to %8 in a single arg call, so
        // a value holding a percent sign is not substituted again.
        return QString("%1x%2 %3 bg=%4 music=%5 vo=%6 draw=%7 drag=%8")
            .arg(ProjectSettings::nCanvasWidth)
            .arg(ProjectSettings::nCanvasHeight)
            .arg(ProjectSettings::bgColor, pane.backgroundFile, pm.musicFile, pm.voiceOverFile,
                 hand(pane.drawHand, ProjectPane().drawHand),
                 hand(pane.dragHand, ProjectPane().dragHand));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        // writeStar makes the picture every image item loads; makeMedia fills fixtures with the
        // media that ProjectFixture::build uses.
        QVERIFY(ProjectFixture::writeStar(star(), "#f9a825"));
        QVERIFY(ProjectFixture::makeMedia(fixtures.path()));
        // The pane starts at 1300x740; the canvas-origin test resizes it and then sets it back to
        // this size.
        QVERIFY(ProjectFixture::wire(pm, pane, container, QSize(1300, 740)));
    }

    // Every test starts from a fresh project.
    void init() { ProjectFixture::startNew(pm); }

    void settingsDocumentLayout()
    {
        // build gives a project with a background, music, voice-over, hands and canvas values,
        // plus four items on two slides, as the checks below spell out.
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // writeSettingsDocument returns the items' media names in document order; they are
        // compared below with each item's svgpath.
        const QStringList media = pm.writeSettingsDocument(buffer);
        const QString xml = QString::fromUtf8(buffer.data());

        // No declaration: the document starts with its root.
        QVERIFY(xml.trimmed().startsWith("<root>"));
        // The version element sits on its own line, indented by four spaces, which pins the
        // writer's indentation.
        QVERIFY(xml.contains("\n    <version>3.0.0</version>\n"));
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        QStringList rootChildren;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            rootChildren << e.tagName();
        // The root's children come in this order: version, then canvassettings, then one element
        // per slide.
        QCOMPARE(rootChildren, (QStringList{"version", "canvassettings", "slide", "slide"}));

        QStringList settings;
        const QDomElement canvas = doc.documentElement().firstChildElement("canvassettings");
        for (QDomElement e = canvas.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            settings << e.tagName() + "=" + e.text();
        // Canvas settings are compared in written order, names and values both, including music
        // repeat and the two volumes.
        QCOMPARE(settings, (QStringList{"backgroundimage=bg-1700000000.jpg",
                                        "music=element-music.mp3", "voiceover=element-voice.mp3",
                                        "drawhand=" + ProjectFixture::kDrawHand,
                                        "draghand=" + ProjectFixture::kDragHand,
                                        "canvaswidth=1280", "canvasheight=720",
                                        "backgroundcolor=#336699", "canvasorigin=10,10",
                                        "musicrepeat=1", "musicvolume=70", "voiceovervolume=40"}));

        // Each slide: one items element holding only item elements.
        QStringList types;
        QStringList itemMedia;
        const QDomNodeList slides = doc.elementsByTagName("slide");
        for (int i = 0; i < slides.count(); ++i) {
            const QDomNodeList children = slides.at(i).childNodes();
            // Each slide element must have exactly one child, items, with no text or other nodes
            // beside it.
            QCOMPARE(children.count(), 1);
            QCOMPARE(children.at(0).nodeName(), QString("items"));
            const QDomNodeList items = children.at(0).childNodes();
            for (int j = 0; j < items.count(); ++j) {
                QCOMPARE(items.at(j).nodeName(), QString("item"));
                types << items.at(j).toElement().attribute("type");
                itemMedia << items.at(j).firstChildElement("svgpath").text();
            }
        }
        // One item of type 0 and three of type 1, in slide order.
        QCOMPARE(types, (QStringList{"0", "1", "1", "1"}));
        QCOMPARE(media, itemMedia);
        // archiveList puts settings.xml first, then the background, music and voice-over, then the
        // item media.
        QCOMPARE(pm.archiveList(media),
                 QStringList({"settings.xml", "bg-1700000000.jpg", "element-music.mp3",
                              "element-voice.mp3"})
                     + media);
    }

    void roundTripKeepsEveryValue()
    {
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        const QStringList before = ProjectFixture::describe(pm, pane);
        QTemporaryDir target;
        FakePrompts prompts;
        // Answered without the extension, which the save adds, as projectFilePath shows.
        prompts.fileAnswers << target.filePath("talk");
        pm.OnSaveProject();
        const QString path = target.filePath("talk.scb3");
        QCOMPARE(pm.projectFilePath, path);
        // Two prompts in all: the name dialog, then the information box.
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked[0].title, QString("Save Project"));
        // The recorded text joins the start path and the filter with a bar. Save asks with
        // scb3(*.scb3), while Save As, in emptyProjectRules, asks with scb3 files (*.scb3).
        QCOMPARE(prompts.asked[0].text, documents() + "/NameYourVideo.scb3|scb3(*.scb3)");
        QCOMPARE(prompts.asked[1].kind, QString("information"));
        QCOMPARE(prompts.asked[1].title, QString("File Saved"));
        // 7 elements: the background, music and voice-over plus the four item media; settings.xml
        // is not counted.
        QCOMPARE(prompts.asked[1].text, QString("File saved with 7 elements."));

        // The archive must hold exactly settings.xml, the three project media and every item's
        // file, compared after sorting.
        QStringList expected{"settings.xml", "bg-1700000000.jpg", "element-music.mp3",
                             "element-voice.mp3"};
        for (Slide* slide : pm.slides)
            for (BaseItem* item : slide->itemList)
                expected << item->svgpath;
        expected.sort();
        QCOMPARE(ZipTools::list(path), expected);
        QVERIFY(ZipTools::verify(path));
        // The settings document carries no XML declaration.
        QVERIFY(!ZipTools::read(path, "settings.xml").startsWith("<?xml"));

        // Opened again: the same project, its music's loop and volumes too.
        prompts.asked.clear();
        // No answers the offer to save the current project; the path answers the open dialog.
        prompts.buttonAnswers << QMessageBox::No;
        prompts.fileAnswers << path;
        QSignalSpy status(&pm, &ProjectManager::updateStatus);
        QSignalSpy refit(&pm, &ProjectManager::resetCanvas);
        pm.OnOpenProject();
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked[0].kind, QString("question"));
        QCOMPARE(prompts.asked[0].title, QString("Save Project?"));
        QCOMPARE(prompts.asked[0].text, QString("Do you want to save the current project?"));
        QCOMPARE(prompts.asked[1].title, QString("Load Project"));
        QCOMPARE(prompts.asked[1].text, documents() + "|scbl files (*.scbl *.scb3)");
        // The reopened project describes the same as it did before saving.
        QCOMPARE(ProjectFixture::describe(pm, pane), before);
        QCOMPARE(pm.musicVolume, 70);
        QCOMPARE(pm.voiceOverVolume, 40);
        QVERIFY(pm.musicRepeat);
        QCOMPARE(pm.projectFilePath, path);
        // The last status message says loading finished, and the canvas was refit at least once.
        QCOMPARE(status.last().at(0).toString(), QString("Project loading complete"));
        QVERIFY(refit.count() >= 1);
        // Opening also draws the first slide's thumbnail.
        QVERIFY(!pm.slides.first()->thumbnail.isNull());
    }

    void laterSavesReuseTheFile()
    {
        makeSlides({3});
        QTemporaryDir target;
        const QString path = target.filePath("pictures.scb3");
        FakePrompts prompts;
        prompts.fileAnswers << path;
        // The first Save asks for the name and records it; the second Save below asks for nothing.
        pm.OnSaveProject();
        QCOMPARE(prompts.asked.last().text, QString("File saved with 3 elements."));
        Slide* slide = pm.slides.first();
        // Off its slide, the item is the test's to delete.
        const std::unique_ptr<BaseItem> removedItem(slide->itemList.takeLast());
        const QString removed = removedItem->svgpath;
        // The removed item's file is in the first archive once. The second save must drop it,
        // leaving settings.xml and the two remaining items' files.
        QCOMPARE(ZipTools::list(path).count(removed), 1);

        prompts.asked.clear();
        pm.OnSaveProject();
        QCOMPARE(prompts.count("file"), 0);
        QCOMPARE(prompts.asked.last().text, QString("File saved with 2 elements."));
        QStringList expected{"settings.xml", slide->itemList[0]->svgpath,
                             slide->itemList[1]->svgpath};
        expected.sort();
        QCOMPARE(ZipTools::list(path), expected);
    }

    void savedElementCount_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("shareOneFile");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("music");
        QTest::addColumn<bool>("voiceOver");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("archived");
        // One picture, music and voice-over count as 3 elements; with settings.xml, the archive
        // holds 4 entries.
        QTest::newRow("one picture, music and a voice-over")
            << 1 << false << false << true << true << "File saved with 3 elements." << 4;
        // Both items name one file, so it is written once and counted once; the archive holds
        // settings.xml and that file.
        QTest::newRow("two pictures of one file: written once, counted once")
            << 2 << true << false << false << false << "File saved with 1 elements." << 2;
        QTest::newRow("background and three pictures")
            << 3 << false << true << false << false << "File saved with 4 elements." << 5;
    }

    void savedElementCount()
    {
        QFETCH(int, pictures);
        QFETCH(bool, shareOneFile);
        QFETCH(bool, background);
        QFETCH(bool, music);
        QFETCH(bool, voiceOver);
        QFETCH(QString, text);
        QFETCH(int, archived);
        makeSlides({pictures});
        QList<BaseItem*>& items = pm.slides.first()->itemList;
        // The last item takes the first item's file name, so two items name one file.
        if (shareOneFile)
            items.last()->svgpath = items.first()->svgpath;
        if (background) {
            // Each medium is a small placeholder file, staged before it is set on the project.
            QVERIFY(put("bg-1.jpg", "jpeg"));
            pane.setBackgroundImage("bg-1.jpg");
        }
        if (music) {
            QVERIFY(put("m.mp3", "mp3"));
            pm.OnAddMusic("m.mp3", 50, false);
        }
        if (voiceOver) {
            QVERIFY(put("v.mp3", "mp3"));
            pm.OnAddVO("v.mp3", 50);
        }
        QTemporaryDir target;
        FakePrompts prompts;
        prompts.fileAnswers << target.filePath("count.scb3");
        pm.OnSaveProject();
        QCOMPARE(prompts.asked.last().text, text);
        QCOMPARE(ZipTools::list(target.filePath("count.scb3")).size(), archived);
    }

    void emptyProjectRules_data()
    {
        QTest::addColumn<QList<int>>("pictures");
        QTest::addColumn<bool>("empty");
        QTest::newRow("one empty slide") << QList<int>{0} << true;
        QTest::newRow("three empty slides") << QList<int>{0, 0, 0} << true;
        // A picture on any slide makes the project count as not empty.
        QTest::newRow("an empty first slide, a picture on the second") << QList<int>{0, 1} << false;
        QTest::newRow("a picture on the first slide") << QList<int>{1, 0} << false;
    }

    void emptyProjectRules()
    {
        QFETCH(QList<int>, pictures);
        QFETCH(bool, empty);
        makeSlides(pictures);
        QCOMPARE(pm.isProjectEmpty(), empty);
        QTemporaryDir target;
        FakePrompts prompts;

        // Save: nothing at all for an empty project.
        prompts.fileAnswers << target.filePath("a.scb3");
        pm.OnSaveProject();
        // For an empty project, Save asks for no name, shows no message and writes nothing.
        QCOMPARE(prompts.count("file"), empty ? 0 : 1);
        QCOMPARE(prompts.count("information"), empty ? 0 : 1);
        QCOMPARE(QFileInfo::exists(target.filePath("a.scb3")), !empty);

        // Save As: the name is taken either way; only a project with items is written.
        prompts.asked.clear();
        prompts.fileAnswers.clear();
        prompts.fileAnswers << target.filePath("b.scb3");
        // Save As asks even for an empty project and takes the name, but writes a file only when
        // there are items.
        pm.OnSaveAsProject();
        QCOMPARE(prompts.count("file"), 1);
        QCOMPARE(prompts.asked.first().text, documents() + "/NameYourVideo.scb3|scb3 files (*.scb3)");
        QCOMPARE(pm.projectFilePath, target.filePath("b.scb3"));
        QCOMPARE(QFileInfo::exists(target.filePath("b.scb3")), !empty);

        // Closing and opening ask to save only a project with items.
        prompts.asked.clear();
        // Closing offers to save only when the project has items.
        pm.OnCloseSCB();
        QCOMPARE(prompts.count("question"), empty ? 0 : 1);
        prompts.asked.clear();
        const QList<Slide*> slidesBefore = pm.slides;
        QSignalSpy refit(&pm, &ProjectManager::resetCanvas);
        // The only file answer was used by Save As, so the open dialog gets none.
        pm.OnOpenProject(); // the file dialog is cancelled
        QCOMPARE(prompts.count("question"), empty ? 0 : 1);
        QCOMPARE(prompts.count("file"), 1);
        // The canvas is refit once even when the open is cancelled, and the slide list holds the
        // same pointers.
        QCOMPARE(refit.count(), 1);
        QCOMPARE(pm.slides, slidesBefore);
    }

    void saveNames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("saved");
        QTest::newRow("a name without extension gets .scb3") << "talk" << "talk.scb3";
        QTest::newRow(".scb3 is kept") << "talk.scb3" << "talk.scb3";
        // An extension in other letters counts as present, so nothing is added.
        QTest::newRow("capital letters are kept") << "Talk.SCB3" << "Talk.SCB3";
        // Quotes, spaces and a hash stay in the name; only the extension is added.
        QTest::newRow("spaces, quotes and a hash") << "my \"talk\" #2" << "my \"talk\" #2.scb3";
        QTest::newRow("a cancelled dialog") << "" << "";
        // White space alone counts as no answer: nothing is saved and no name is kept.
        QTest::newRow("only white space") << "   " << "";
    }

    void saveNames()
    {
        QFETCH(QString, answer);
        QFETCH(QString, saved);
        // Each answer is tried with Save and then with Save As, each time with a fresh project,
        // folder and prompts.
        for (bool saveAs : {false, true}) {
            makeSlides({1});
            QTemporaryDir target;
            FakePrompts prompts;
            // Blank answers are passed as they are; joining them onto the folder would turn them
            // into the folder's own path.
            prompts.fileAnswers << (answer.trimmed().isEmpty() ? answer : target.filePath(answer));
            saveAs ? pm.OnSaveAsProject() : pm.OnSaveProject();
            const QString path = saved.isEmpty() ? QString() : target.filePath(saved);
            QCOMPARE(pm.projectFilePath, path);
            QCOMPARE(QDir(target.path()).entryList(QDir::Files),
                     saved.isEmpty() ? QStringList() : QStringList{saved});
            // The information box appears only when a file was written.
            QCOMPARE(prompts.count("information"), saved.isEmpty() ? 0 : 1);
        }
    }

    void offersToSaveBeforeOpenAndClose_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("open, Yes") << false << int(QMessageBox::Yes) << true;
        QTest::newRow("open, No") << false << int(QMessageBox::No) << true;
        QTest::newRow("open, Cancel: nothing is opened") << false << int(QMessageBox::Cancel)
                                                         << false;
        QTest::newRow("close, Yes") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("close, No") << true << int(QMessageBox::No) << true;
        QTest::newRow("close, Cancel: the window stays") << true << int(QMessageBox::Cancel)
                                                         << false;
    }

    void offersToSaveBeforeOpenAndClose()
    {
        QFETCH(bool, closing);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        makeSlides({2});
        QTemporaryDir target;
        FakePrompts prompts;
        // The first button answer goes to the offer to save.
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        const bool yes = answer == QMessageBox::Yes;
        // Yes also needs a name for the save, queued before the empty answer that cancels the open
        // dialog.
        if (yes)
            prompts.fileAnswers << target.filePath("kept.scb3");
        prompts.fileAnswers << QString(); // the open dialog is cancelled
        if (closing)
            QCOMPARE(pm.OnCloseSCB(), goesOn);
        else
            pm.OnOpenProject();
        // Whatever the answer, the first prompt is the offer, with Yes, No and Cancel, and Yes as
        // the default.
        const FakePrompts::Asked offer = prompts.asked.first();
        QCOMPARE(offer.title, QString("Save Project?"));
        QCOMPARE(offer.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(offer.defaultButton, QMessageBox::Yes);
        // The name to save under, and the project to open when the open goes on.
        QCOMPARE(prompts.count("file"), (yes ? 1 : 0) + (!closing && goesOn ? 1 : 0));
        QCOMPARE(QFileInfo::exists(target.filePath("kept.scb3")), yes);
        QCOMPARE(prompts.count("information"), yes ? 1 : 0);
        // In every row, the slides stay as they were: one slide with two pictures.
        QCOMPARE(pm.slides.size(), 1);
        QCOMPARE(pm.slides.first()->itemList.size(), 2);
    }

    // The real box, answered from the keyboard: Escape and closing the box go
    // back to the project; Return takes Yes and asks for a name.
    void theRealOfferToSaveGoesBackOnEscape_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("dialogs");
        const QStringList offer{"Save Project?"};
        for (bool closing : {true, false}) {
            const char* what = closing ? "closing the window" : "opening another project";
            QTest::addRow("%s: Escape", what) << closing << "escape" << offer;
            QTest::addRow("%s: the box closed", what) << closing << "close" << offer;
            QTest::addRow("%s: Return is Yes, the name dialog cancelled", what)
                << closing << "return" << offer + QStringList{"Save Project"};
        }
    }

    void theRealOfferToSaveGoesBackOnEscape()
    {
        QFETCH(bool, closing);
        QFETCH(QString, how);
        QFETCH(QStringList, dialogs);
        makeSlides({2});
        const QStringList before = workingFolder();
        QMessageBox::StandardButtons offered;
        // The callback gets each modal dialog. Anything that is not a message box, such as the
        // name dialog after Return, is rejected.
        ModalAnswerer answerer({[&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box) {
                dialog->reject();
                return;
            }
            // The buttons the real box offered are kept for the check below.
            offered = box->standardButtons();
            // close shuts the box without choosing a button; the other ways send Escape or Return
            // to it.
            if (how == "close")
                box->close();
            else
                QTest::keyClick(box, how == "escape" ? Qt::Key_Escape : Qt::Key_Return);
        }});
        if (closing)
            QVERIFY(!pm.OnCloseSCB());
        else
            pm.OnOpenProject();
        // No other dialog came: above all, no project to open.
        QCOMPARE(answerer.titles, dialogs);
        QCOMPARE(offered, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(pm.slides.size(), 1);
        QCOMPARE(pm.slides.first()->itemList.size(), 2);
        // The working folder's entries and digests are unchanged, and no file name was taken.
        QCOMPARE(workingFolder(), before);
        QVERIFY(pm.projectFilePath.isEmpty());
    }

    void aSaveThatDidNotHappenKeepsTheProject_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("warnings");
        for (bool closing : {true, false}) {
            const char* what = closing ? "closing the window" : "opening another project";
            // A folder that does not exist: the save fails with one warning.
            QTest::addRow("%s: a folder that does not exist", what) << closing << "missing" << 1;
            QTest::addRow("%s: the name dialog cancelled", what) << closing << "cancelled" << 0;
            QTest::addRow("%s: an existing file kept", what) << closing << "kept" << 0;
        }
    }

    void aSaveThatDidNotHappenKeepsTheProject()
    {
        QFETCH(bool, closing);
        QFETCH(QString, how);
        QFETCH(int, warnings);
        makeSlides({2});
        QTemporaryDir target;
        const QString kept = target.filePath("kept.scb3");
        FakePrompts prompts;
        // Yes to the offer in every row; the rows differ in how the save then does not happen.
        prompts.buttonAnswers << QMessageBox::Yes;
        if (how == "missing") {
            // The save is sent into a folder that was never made.
            prompts.fileAnswers << target.filePath("missing/kept.scb3");
        } else if (how == "cancelled") {
            prompts.fileAnswers << QString();
        } else {
            // Typed without its extension: the dialog asked about nothing.
            QVERIFY(!TestFiles::writeBytes(kept, "an older project").isEmpty());
            prompts.fileAnswers << target.filePath("kept");
            // A second button answer declines replacing the existing kept.scb3.
            prompts.buttonAnswers << QMessageBox::No;
        }
        // A name queued for the open dialog; the single file prompt counted below shows it is
        // never asked for.
        prompts.fileAnswers << target.filePath("other.scb3");
        if (closing)
            QVERIFY(!pm.OnCloseSCB());
        else
            pm.OnOpenProject();
        QCOMPARE(prompts.count("warning"), warnings);
        QCOMPARE(prompts.count("information"), 0);
        // No file question for the project to open; the project is as it was.
        QCOMPARE(prompts.count("file"), 1);
        QCOMPARE(pm.slides.size(), 1);
        QCOMPARE(pm.slides.first()->itemList.size(), 2);
        QVERIFY(pm.projectFilePath.isEmpty());
        // After No, the earlier file keeps its bytes.
        if (how == "kept")
            QCOMPARE(contents(kept), QByteArray("an older project"));
    }

    void aCompletedNameAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        for (bool saveAs : {false, true}) {
            const char* how = saveAs ? "Save As" : "first Save";
            QTest::addRow("%s: typed without .scb3, No keeps the file", how)
                << saveAs << "proj" << int(QMessageBox::No) << true << false;
            QTest::addRow("%s: typed without .scb3, Yes replaces it", how)
                << saveAs << "proj" << int(QMessageBox::Yes) << true << true;
            // The file dialog itself asked about the name as typed.
            QTest::addRow("%s: typed in full, no second question", how)
                << saveAs << "proj.scb3" << int(QMessageBox::No) << false << true;
        }
    }

    void aCompletedNameAsksBeforeReplacing()
    {
        QFETCH(bool, saveAs);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        makeSlides({1});
        QTemporaryDir target;
        const QString path = target.filePath("proj.scb3");
        // An existing file that the save would replace.
        QVERIFY(!TestFiles::writeBytes(path, "an older project").isEmpty());
        FakePrompts prompts;
        // target.filePath(typed) gives proj or proj.scb3 in the folder; only the completed name
        // makes the program ask its own question.
        prompts.fileAnswers << target.filePath(typed);
        prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        saveAs ? pm.OnSaveAsProject() : pm.OnSaveProject();

        QCOMPARE(prompts.count("question"), asked ? 1 : 0);
        if (asked) {
            // Index 0 is the name dialog; the replace question comes second, with No as its
            // default.
            const FakePrompts::Asked& question = prompts.asked.at(1);
            QCOMPARE(question.title, QString("Save Project"));
            QCOMPARE(question.text, QString("proj.scb3 already exists. Do you want to replace it?"));
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        // The old bytes remain exactly when the file was not replaced.
        QCOMPARE(contents(path) == "an older project", !replaced);
        QCOMPARE(prompts.count("information"), replaced ? 1 : 0);
        // A declined replace takes no file name.
        QCOMPARE(pm.projectFilePath, replaced ? path : QString());
        // Only proj.scb3 is in the folder: no file named proj, and nothing else left from writing.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{"proj.scb3"});
    }

    void aFailedSaveKeepsTheEarlierName_data()
    {
        QTest::addColumn<bool>("savedBefore");
        QTest::newRow("Save As after a save: the next Save goes to the earlier file") << true;
        QTest::newRow("a first Save that failed: the next Save asks again") << false;
    }

    void aFailedSaveKeepsTheEarlierName()
    {
        QFETCH(bool, savedBefore);
        makeSlides({1});
        QTemporaryDir target;
        const QString earlier = target.filePath("earlier.scb3");
        // A path inside a folder that does not exist, so the save fails with a warning.
        const QString refused = target.filePath("missing/refused.scb3");
        FakePrompts prompts;
        if (savedBefore) {
            prompts.fileAnswers << earlier;
            pm.OnSaveProject();
            QCOMPARE(pm.projectFilePath, earlier);
            prompts.fileAnswers << refused;
            // Save As after a good save; its failure must leave projectFilePath at the earlier
            // file.
            pm.OnSaveAsProject();
        } else {
            prompts.fileAnswers << refused;
            pm.OnSaveProject();
        }
        QCOMPARE(prompts.count("warning"), 1);
        // A first Save that failed keeps no name at all.
        QCOMPARE(pm.projectFilePath, savedBefore ? earlier : QString());

        // A picture more, and Save.
        addPicture(pm.slides.first());
        prompts.asked.clear();
        prompts.fileAnswers.clear();
        prompts.fileAnswers << target.filePath("asked.scb3");
        pm.OnSaveProject();
        QCOMPARE(prompts.count("warning"), 0);
        // With a name kept, Save asks nothing; without one, it asks again and uses asked.scb3.
        QCOMPARE(prompts.count("file"), savedBefore ? 0 : 1);
        const QString saved = savedBefore ? earlier : target.filePath("asked.scb3");
        QCOMPARE(pm.projectFilePath, saved);
        QCOMPARE(prompts.asked.last().text, QString("File saved with 2 elements."));
        // Two pictures now: settings.xml and their two files make 3 entries, and the box says 2
        // elements.
        QCOMPARE(ZipTools::list(saved).size(), 3);
    }

    void failedOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no such file") << "missing";
        QTest::newRow("not a zip archive") << "text";
        QTest::newRow("an archive cut short") << "cut";
        QTest::newRow("an archive without settings.xml") << "nosettings";
        QTest::newRow("a corrupt settings.xml") << "corrupt";
        QTest::newRow("an empty settings.xml") << "empty";
        QTest::newRow("a settings.xml nested 30000 deep") << "deep";
        QTest::newRow("a settings.xml nested past any project") << "nested";
        // Each archive fault that ZipTools::writeDamaged can build becomes a row of its own.
        for (const char* kind : {"bad CRC", "short entry", "longer than declared", "damaged bytes",
                                 "oversized declaration", "one name past the free space",
                                 "overlapping entries", "overlapping names", "quoted entry",
                                 "another method", "NUL in a name"})
            QTest::newRow(kind) << kind;
    }

    // Whatever the file, a failed open leaves the open project as it was:
    // slides, items, canvas, sound, file name and working files.
    void failedOpen()
    {
        QFETCH(QString, kind);
        // Removed first, so the missing row finds no file and every other row writes the file
        // afresh.
        QString path = fixtures.filePath("broken.scb3");
        QFile::remove(path);
        // The document in sound has a 1920x1080 canvas and one star item, unlike the built
        // project, so any part of it that was applied would show in describe.
        const QString sound = "<root><canvassettings><canvaswidth>1920</canvaswidth>"
                              "<canvasheight>1080</canvasheight></canvassettings>"
                              "<slide><items>" + starItem() + "</items></slide></root>";
        if (kind == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a zip\n");
        } else if (kind == "cut") {
            // cut takes the archive writeDamaged makes for kind sound, which
            // opensDespiteOddEntries opens, and cuts 30 bytes off its end.
            QVERIFY(ZipTools::writeDamaged(path, "sound", sound.toUtf8(), contents(star())));
            QFile file(path);
            QVERIFY(file.resize(file.size() - 30));
        } else if (kind == "nosettings") {
            ZipTools::write(path, {{"picture.svg", "<svg/>"}});
        } else if (kind == "corrupt") {
            ZipTools::write(path, {{"settings.xml", "<root><canvassettings><canvaswidth>1280"}});
        } else if (kind == "empty") {
            ZipTools::write(path, {{"settings.xml", ""}});
        } else if (kind == "deep" || kind == "nested") {
            // deep nests 30000 levels; nested uses 300, more than the 200 that
            // opensDespiteOddEntries opens.
            const int depth = kind == "deep" ? 30000 : 300;
            ZipTools::write(path, {{"settings.xml", nested(sound.toUtf8(), depth)}});
        } else if (kind != "missing") {
            QVERIFY(ZipTools::writeDamaged(path, kind, sound.toUtf8(), contents(star())));
        }
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        // Set so the test can show that the failed open does not replace the file name.
        pm.projectFilePath = fixtures.filePath("earlier.scb3");
        const QStringList before = ProjectFixture::describe(pm, pane);
        const QList<Slide*> slidesBefore = pm.slides;
        // Snapshots of the project, its slide pointers and its working files, each compared after
        // the open.
        const QStringList filesBefore = workingFolder();

        FakePrompts prompts;
        prompts.fileAnswers << path;
        QSignalSpy status(&pm, &ProjectManager::updateStatus);
        pm.OnOpenProject();
        // Asked to save the project with items, answered No; then the file.
        QCOMPARE(prompts.count("question"), 1);
        // One warning, the Open failed box naming the path, is the last prompt.
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.last().title, QString("Open failed"));
        QCOMPARE(prompts.asked.last().text, "The project " + path + " could not be opened.");
        QCOMPARE(pm.slides, slidesBefore);
        QCOMPARE(ProjectFixture::describe(pm, pane), before);
        QCOMPARE(pm.projectFilePath, fixtures.filePath("earlier.scb3"));
        QCOMPARE(workingFolder(), filesBefore);
        // No status message may say that loading finished.
        for (const QList<QVariant>& s : status)
            QVERIFY(s.at(0).toString() != "Project loading complete");
    }

    void handOverIsWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("refused");
        QTest::newRow("every rename made: the project opens") << "handed.scb3" << 0;
        // The first rename is refused.
        QTest::newRow("the working folder cannot be set aside") << "handed.scb3" << 1;
        // The second rename is refused.
        QTest::newRow("the unpacked project cannot take its place") << "handed.scb3" << 2;
        QTest::newRow("a legacy project cannot take its place") << "handed.scbl" << 2;
    }

    // The opened project's files take the working folder's place whole, or
    // the open fails and leaves the open project as it was. Either way the
    // working folder keeps its name and stays its owner's alone, and nothing
    // is left beside it.
    void handOverIsWhole()
    {
        QFETCH(QString, name);
        QFETCH(int, refused);
        const bool legacy = name.endsWith(".scbl");
        const QString path = fixtures.filePath(name);
        QFile::remove(path);
        if (legacy) {
            // The legacy archive holds setting.ini, 24 lines h0 to h23 joined with CR LF, with
            // entries 19 and 20 set to 720 and 1280 and entries 21 and 22 to a dash, plus
            // star.svg.
            QStringList ini;
            for (int i = 0; i < 24; ++i)
                ini << QString("h%1").arg(i);
            ini[19] = "720";
            ini[20] = "1280";
            ini[21] = ini[22] = "-";
            ZipTools::write(path, {{"setting.ini", ini.join("\r\n").toUtf8()},
                                   {"star.svg", contents(star())}});
        } else {
            // The current format: settings.xml with one slide holding one star item, plus
            // star.svg.
            ZipTools::write(path, {{"settings.xml", "<root><slide><items>" + starItem().toUtf8()
                                                        + "</items></slide></root>"},
                                   {"star.svg", contents(star())}});
        }
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        pm.projectFilePath = fixtures.filePath("earlier.scb3");
        const QStringList before = ProjectFixture::describe(pm, pane);
        const QList<Slide*> slidesBefore = pm.slides;
        const QStringList filesBefore = workingFolder();
        // The working folder's path without a trailing slash, kept to compare its name and
        // permissions after the open.
        const QString working = QDir::cleanPath(TEMP_WORK_PATH);

        FakePrompts prompts;
        prompts.fileAnswers << path;
        {
            // The renamer lives only for the open, so the checks below run with renames working
            // normally.
            RefusedRename refusal(refused);
            pm.OnOpenProject();
        }
        // In every row, the working folder keeps its path.
        QCOMPARE(QDir::cleanPath(TEMP_WORK_PATH), working);
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Masked to the rwx bits of owner, group and others, only the owner's three may be set.
        QCOMPARE(QFileInfo(working).permissions() & (owner | others), owner);
        // No entry named after the working folder and a dash remains beside it, so nothing set
        // aside or unpacked is left over.
        QCOMPARE(QDir(QFileInfo(working).path()).entryList({QFileInfo(working).fileName() + "-*"},
                                                           QDir::AllEntries | QDir::Hidden),
                 QStringList());
        if (!refused) {
            // With every rename made, no warning or critical box appears, and the project opens
            // with its one star item.
            QCOMPARE(prompts.count("warning") + prompts.count("critical"), 0);
            QCOMPARE(pm.projectFilePath, path);
            QCOMPARE(pm.slides.size(), 1);
            QCOMPARE(pm.slides.first()->itemList.size(), 1);
            QCOMPARE(pm.slides.first()->itemList.first()->naturalWidth, 200.0);
            QCOMPARE(QDir(working).entryList(QDir::Files, QDir::Name),
                     (QStringList{"settings.xml", "star.svg"}));
            return;
        }
        QCOMPARE(prompts.count("question"), 1);
        // A refused legacy open is reported as a critical box with its own title; a refused open
        // of the current format gives the Open failed warning.
        if (legacy) {
            QCOMPARE(prompts.count("warning"), 0);
            QCOMPARE(prompts.count("critical"), 1);
            QCOMPARE(prompts.asked.last().title, QString("Error in importing v2 file"));
        } else {
            QCOMPARE(prompts.count("warning"), 1);
            QCOMPARE(prompts.asked.last().title, QString("Open failed"));
        }
        // Otherwise the open project, its name and its working files are as they were.
        QCOMPARE(pm.slides, slidesBefore);
        QCOMPARE(ProjectFixture::describe(pm, pane), before);
        QCOMPARE(pm.projectFilePath, fixtures.filePath("earlier.scb3"));
        QCOMPARE(workingFolder(), filesBefore);
    }

    // Opening a project renames folders: the working folder aside, and the
    // unpacked one into its place. Each rename frees a name for a moment.
    // Another user who takes it must not become the owner of the program's
    // working folder: the program makes every such name inside a folder of
    // its own that no one else may write to.
    void anotherUserCannotTakeTheWorkingFoldersName()
    {
        const QString path = fixtures.filePath("watched.scb3");
        // The archive opened while the other user watches: one slide with one star item.
        ZipTools::write(path, {{"settings.xml", "<root><slide><items>" + starItem().toUtf8()
                                                    + "</items></slide></root>"},
                               {"star.svg", contents(star())}});
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        // The temp folder as the system's is: anyone may make names in it.
        const QString temp = QDir::tempPath();
        // Kept so the temp folder's permissions can be put back.
        const QFile::Permissions tempPermissions = QFileInfo(temp).permissions();
        // Lets everyone make names in temp, so any rename whose freed name lies directly in it
        // gives the other user a chance.
        QVERIFY(QFile::setPermissions(temp, kAnyone));

        FakePrompts prompts;
        prompts.buttonAnswers << QMessageBox::No;
        prompts.fileAnswers << path;
        foldersTaken = 0;
        // The watching renamer is installed only around the open.
        Utils::setRenamer(renameWatchedByAnotherUser);
        pm.OnOpenProject();
        Utils::setRenamer(nullptr);
        // Restored before any check, so a failing check does not leave temp open to everyone.
        QFile::setPermissions(temp, tempPermissions);

        // No name was free for them, and the project opened in the
        // program's own folder.
        QCOMPARE(foldersTaken, 0);
        // No warning or critical box appears, and the project took its path and its one item.
        QCOMPARE(prompts.count("warning") + prompts.count("critical"), 0);
        QCOMPARE(pm.projectFilePath, path);
        QCOMPARE(pm.slides.size(), 1);
        QCOMPARE(pm.slides.first()->itemList.size(), 1);
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        const QFileInfo working(QDir::cleanPath(TEMP_WORK_PATH));
        // The working folder is a real folder, not a link, and only its owner may use it.
        QVERIFY(working.isDir() && !working.isSymLink());
        QCOMPARE(working.permissions() & (owner | others), owner);
        // It holds exactly the opened project's two files, with no planted picture.
        QCOMPARE(QDir(working.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                    QDir::Name),
                 (QStringList{"settings.xml", "star.svg"}));
        // The folder that holds it is the program's, and only its.
        const QFileInfo parent(working.path());
        // Its parent lies directly in temp, has a name starting with SCB-, and belongs to its
        // owner alone.
        QCOMPARE(parent.path(), temp);
        QVERIFY(parent.fileName().startsWith("SCB-"));
        QCOMPARE(parent.permissions() & (owner | others), owner);
    }

    void saveSaysWhichFilesAreMissing_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<bool>("everyMedium");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        const int none = QMessageBox::NoButton;
        QTest::newRow("first save, the music missing: saved without it, and said")
            << "none" << false << none << true;
        QTest::newRow("every media file missing, the archive held them, No: it stays")
            << "archive" << true << int(QMessageBox::No) << false;
        QTest::newRow("every media file missing, the archive held them, Yes: replaced, and said")
            << "archive" << true << int(QMessageBox::Yes) << true;
        QTest::newRow("the music missing, the archive never held it: replaced, and said")
            << "archive without music" << false << none << true;
        QTest::newRow("the music missing, the file there is no archive, No: it stays")
            << "not an archive" << false << int(QMessageBox::No) << false;
    }

    // Save writes what it has, counts what it wrote, and names what the
    // project lacks. An earlier archive that holds what is missing now is
    // replaced only when the user says so.
    void saveSaysWhichFilesAreMissing()
    {
        QFETCH(QString, earlier);
        QFETCH(bool, everyMedium);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        QTemporaryDir target;
        const QString path = target.filePath("talk.scb3");
        // The project already carries this name, so the Save below writes without a name dialog.
        pm.projectFilePath = path;
        if (earlier == "archive") {
            // An earlier archive of the full project: 7 elements.
            QCOMPARE(pm.saveProjectFile(path), 7);
        } else if (earlier == "archive without music") {
            // The music is cleared for a save of 6 elements, then set back, so the project names
            // it while its archive never held it.
            pm.OnAddMusic(QString(), 70, true);
            QCOMPARE(pm.saveProjectFile(path), 6);
            pm.OnAddMusic("element-music.mp3", 70, true);
        } else if (earlier == "not an archive") {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            // A file of the user's own at the path, not an archive.
            other.write("notes of mine");
        }
        const QByteArray before = contents(path);

        // The files the archive would hold, in its list's order.
        QBuffer document;
        document.open(QIODevice::WriteOnly);
        // The list the save would use, in its order; mid(1) skips settings.xml, which comes first.
        const QStringList list = pm.archiveList(pm.writeSettingsDocument(document));
        QStringList missing;
        for (const QString& name : list.mid(1)) {
            if (everyMedium || name == "element-music.mp3")
                missing << name;
        }
        // Either the seven media of the built project, or just the music.
        QCOMPARE(missing.size(), everyMedium ? 7 : 1);
        // The missing files are removed from the working folder, while the project still names
        // them.
        for (const QString& name : missing)
            QVERIFY(QFile::remove(TEMP_WORK_PATH + name));

        FakePrompts prompts;
        // Only rows that expect a question queue an answer.
        if (answer != QMessageBox::NoButton)
            prompts.buttonAnswers << QMessageBox::StandardButton(answer);
        pm.OnSaveProject();
        if (answer != QMessageBox::NoButton) {
            QCOMPARE(prompts.asked.first().kind, QString("question"));
            QCOMPARE(prompts.asked.first().title, QString("Save Project"));
            // The question lists the missing names in archive order and names the path that holds
            // them; No is the default.
            QCOMPARE(prompts.asked.first().text,
                     "These files of the project are missing from its working folder: "
                         + missing.join(", ") + ". " + path
                         + " holds them, and saved now it would lose them. Save without them?");
            QCOMPARE(prompts.asked.first().defaultButton, QMessageBox::No);
        } else {
            QCOMPARE(prompts.count("question"), 0);
        }
        if (!replaced) {
            // Not replaced: only the question was asked, and the file keeps every byte.
            QCOMPARE(prompts.asked.size(), 1);
            QCOMPARE(contents(path), before);
            return;
        }
        const QStringList archived = ZipTools::list(path);
        QVERIFY(ZipTools::verify(path));
        // The archive holds settings.xml plus the media still present. With only the music
        // missing, that is 1 + 7 - 1 = 7 entries, and the warning reports 6 elements.
        QCOMPARE(archived.size(), 1 + 7 - missing.size());
        for (const QString& name : missing)
            QVERIFY(!archived.contains(name));
        // A save with missing files ends in a warning titled File Saved, not in the information
        // box.
        QCOMPARE(prompts.asked.last().kind, QString("warning"));
        QCOMPARE(prompts.asked.last().title, QString("File Saved"));
        QCOMPARE(prompts.asked.last().text,
                 QString("File saved with %1 elements. These files of the project are missing "
                         "from its working folder and are not in it: %2.")
                     .arg(archived.size() - 1)
                     .arg(missing.join(", ")));
        QCOMPARE(pm.projectFilePath, path);
    }

    void opensDespiteOddEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("depth");
        QTest::newRow("an entry without a name") << "empty name" << 0;
        QTest::newRow("an entry named Workspace") << "Workspace" << 0;
        // Kind sound, with its document nested 200 deep.
        QTest::newRow("a slide under 200 levels") << "sound" << 200;
    }

    // Such an archive opens as the project it holds, and saves again.
    void opensDespiteOddEntries()
    {
        QFETCH(QString, kind);
        QFETCH(int, depth);
        const QByteArray document = nested("<root><canvassettings><canvaswidth>1280</canvaswidth>"
                                           "<canvasheight>720</canvasheight></canvassettings>"
                                           "<slide><items>" + starItem().toUtf8()
                                               + "</items></slide></root>",
                                           depth);
        const QString path = fixtures.filePath("odd.scb3");
        QFile::remove(path);
        // writeDamaged puts the named odd entry beside the document and the star.
        QVERIFY(ZipTools::writeDamaged(path, kind, document, contents(star())));
        FakePrompts prompts;
        prompts.fileAnswers << path;
        pm.OnOpenProject();
        QCOMPARE(prompts.count("warning"), 0);
        QCOMPARE(pm.projectFilePath, path);
        QCOMPARE(pm.slides.size(), 1);
        QCOMPARE(pm.slides.first()->itemList.size(), 1);
        QCOMPARE(pm.slides.first()->itemList.first()->naturalWidth, 200.0);
        // The canvas takes the document's 1280x720; everything else is at its default.
        QCOMPARE(canvasSummary(), QString("1280x720 #FFFFFF bg= music= vo= draw=default drag=default"));

        prompts.asked.clear();
        // Saving again asks nothing and writes only settings.xml and star.svg, so the odd entry is
        // not carried over.
        pm.OnSaveProject();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.last().title, QString("File Saved"));
        QCOMPARE(ZipTools::list(path), (QStringList{"settings.xml", "star.svg"}));
        QVERIFY(ZipTools::verify(path));
    }

    void readingCanvasSettings_data()
    {
        QTest::addColumn<QString>("canvas");
        QTest::addColumn<QString>("summary");
        const QString draw = ProjectFixture::kDrawHand;
        QTest::newRow("another order and names of its own")
            << "<backgroundcolor>#102030</backgroundcolor><canvasheight>1080</canvasheight>"
               "<extra>1</extra><music>m.mp3</music><canvaswidth>1920</canvaswidth>"
               "<drawhand>" + draw + "</drawhand><backgroundimage>bg-2.jpg</backgroundimage>"
            << "1920x1080 #102030 bg=bg-2.jpg music=m.mp3 vo= draw=" + draw + " drag=default";
        // Element names are matched with their case: Music and VOICEOVER are not read, while the
        // lower-case voiceover is.
        QTest::newRow("a name in other letters is not read")
            << "<Music>m.mp3</Music><VOICEOVER>v.mp3</VOICEOVER><voiceover>v2.mp3</voiceover>"
            << "640x480 #FFFFFF bg= music= vo=v2.mp3 draw=default drag=default";
        // The last drawhand is a path outside the hands and is refused, and the first one is not
        // used in its place, so draw ends at default.
        QTest::newRow("a repeated element: the last wins")
            << "<music>a.mp3</music><music>b.mp3</music><drawhand>" + draw
                   + "</drawhand><drawhand>/tmp/hand.png</drawhand>"
            << "640x480 #FFFFFF bg= music=b.mp3 vo= draw=default drag=default";
        // Names with a folder part, a parent step or an absolute path are all dropped.
        QTest::newRow("names that lead out of the working folder")
            << "<backgroundimage>../../etc/passwd</backgroundimage><music>/tmp/m.mp3</music>"
               "<voiceover>sub/v.mp3</voiceover>"
            << "640x480 #FFFFFF bg= music= vo= draw=default drag=default";
        QTest::newRow("hands that are no hand pictures")
            << "<drawhand>/etc/hand.png</drawhand><draghand>:/res/16.delete.png</draghand>"
            << "640x480 #FFFFFF bg= music= vo= draw=default drag=default";
        // A resource path that names no picture falls back to the default hand.
        QTest::newRow("a hand path that names no picture")
            << "<draghand>:/res/hands/none.png</draghand>"
            << "640x480 #FFFFFF bg= music= vo= draw=default drag=default";
        QTest::newRow("a size the window offers")
            << "<canvaswidth>1280</canvaswidth><canvasheight>720</canvasheight>"
            << "1280x720 #FFFFFF bg= music= vo= draw=default drag=default";
        // A zero size, a pair that is not an offered size, and a width that is not a number all
        // give the 640x480 canvas.
        QTest::newRow("a zero size")
            << "<canvaswidth>0</canvaswidth><canvasheight>0</canvasheight>"
            << "640x480 #FFFFFF bg= music= vo= draw=default drag=default";
        QTest::newRow("a width and height of two sizes")
            << "<canvaswidth>1280</canvaswidth><canvasheight>1080</canvasheight>"
            << "640x480 #FFFFFF bg= music= vo= draw=default drag=default";
        QTest::newRow("a size that is no number")
            << "<canvaswidth>wide</canvaswidth><canvasheight>720</canvasheight>"
            << "640x480 #FFFFFF bg= music= vo= draw=default drag=default";
    }

    void readingCanvasSettings()
    {
        QFETCH(QString, canvas);
        QFETCH(QString, summary);
        // Every track named is in the archive.
        const QString path =
            archiveOf("<root><version>3.0.0</version><canvassettings>" + canvas
                          + "</canvassettings></root>",
                      {"m.mp3", "a.mp3", "b.mp3", "v.mp3", "v2.mp3"});
        QVERIFY(!path.isEmpty());
        FakePrompts prompts;
        // openProjectFile is called directly, so no prompt is expected, not even the offer to
        // save.
        QVERIFY(pm.openProjectFile(path));
        QCOMPARE(prompts.asked.size(), 0);
        QCOMPARE(canvasSummary(), summary);
        QCOMPARE(pm.slides.size(), 1);
        QCOMPARE(pm.projectFilePath, path);
    }

    void readingMusicSettings_data()
    {
        QTest::addColumn<QString>("canvas");
        QTest::addColumn<QString>("music");
        QTest::newRow("none of them, as in older files: once, at full volume")
            << "" << "loop 0, music 100, voice-over 100";
        QTest::newRow("1 and two volumes")
            << "<musicrepeat>1</musicrepeat><musicvolume>30</musicvolume>"
               "<voiceovervolume>60</voiceovervolume>"
            << "loop 1, music 30, voice-over 60";
        // Spaces around the value are ignored, and so is the case of its letters.
        QTest::newRow("true in any letters") << "<musicrepeat> True </musicrepeat>"
                                             << "loop 1, music 100, voice-over 100";
        QTest::newRow("false, and a volume of 0")
            << "<musicrepeat>false</musicrepeat><musicvolume>0</musicvolume>"
            << "loop 0, music 0, voice-over 100";
        // 250 is held at 100, and -5 at 0.
        QTest::newRow("volumes outside 0 to 100 are kept within it")
            << "<musicvolume>250</musicvolume><voiceovervolume>-5</voiceovervolume>"
            << "loop 0, music 100, voice-over 0";
        // yes is not a flag, loud is not a number and the empty volume has no value; each takes
        // the value used when the element is absent.
        QTest::newRow("values that are no flag or number: as without them")
            << "<musicrepeat>yes</musicrepeat><musicvolume>loud</musicvolume>"
               "<voiceovervolume></voiceovervolume>"
            << "loop 0, music 100, voice-over 100";
    }

    void readingMusicSettings()
    {
        QFETCH(QString, canvas);
        QFETCH(QString, music);
        // What the last project had must not carry over.
        pm.OnAddMusic("earlier.mp3", 20, true);
        // The music set just above and this voice-over, with volumes of 20 and repeat on, must not
        // carry over into the opened project.
        pm.OnAddVO("earlier.mp3", 20);
        const QString path =
            archiveOf("<root><canvassettings><music>m.mp3</music>" + canvas
                          + "</canvassettings></root>",
                      {"m.mp3"});
        QVERIFY(!path.isEmpty());
        // The last projectMusicChanged emission carries the music name, volume and repeat that
        // were read.
        QSignalSpy shown(&pm, &ProjectManager::projectMusicChanged);
        QVERIFY(pm.openProjectFile(path));
        QCOMPARE(QString("loop %1, music %2, voice-over %3")
                     .arg(pm.musicRepeat)
                     .arg(pm.musicVolume)
                     .arg(pm.voiceOverVolume),
                 music);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().at(0).toString(), QString("m.mp3"));
        QCOMPARE(shown.last().at(1).toInt(), pm.musicVolume);
        QCOMPARE(shown.last().at(2).toBool(), pm.musicRepeat);
    }

    void readingSlides_data()
    {
        QTest::addColumn<QString>("slides");
        QTest::addColumn<QList<int>>("items");
        const QString picture = "<item type=\"1\"><svgpath>star.svg</svgpath></item>";
        // Even with no slide element, the project gets one empty slide.
        QTest::newRow("no slide element: one empty slide") << "" << QList<int>{0};
        // slide elements are found inside other elements too, and taken in document order.
        QTest::newRow("slides at any depth, in document order")
            << "<group><slide><items>" + picture + picture + "</items></slide></group>"
                   "<slide><items/></slide><slide><items>" + picture + "</items></slide>"
            << QList<int>{2, 0, 1};
        // type 7 is not a known kind, so that item is dropped and the next one kept.
        QTest::newRow("an item of an unknown kind is passed over")
            << "<slide><items><item type=\"7\"/>" + picture + "</items></slide>"
            << QList<int>{1};
    }

    void readingSlides()
    {
        QFETCH(QString, slides);
        QFETCH(QList<int>, items);
        const QString path = archiveOf("<root><canvassettings/>" + slides + "</root>");
        QVERIFY(!path.isEmpty());
        QSignalSpy status(&pm, &ProjectManager::updateStatus);
        QVERIFY(pm.openProjectFile(path));
        QList<int> counts;
        for (Slide* slide : pm.slides) {
            counts << slide->itemList.size();
            for (BaseItem* item : slide->itemList)
                QCOMPARE(item->naturalWidth, 200.0);
        }
        QCOMPARE(counts, items);
        // After opening, the last slide is the active one.
        QCOMPARE(pm.getActiveSlide(), pm.slides.last());
        QCOMPARE(status.last().at(0).toString(), QString("Project loading complete"));
    }

    void openingInAnotherCanvasWidgetKeepsThePlaceOnTheCanvas_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("onTheCanvas");
        QTest::newRow("the corner as saved: the same place on the canvas") << "" << true;
        // Without canvasorigin, item coordinates are taken as they are written.
        QTest::newRow("no corner, as in older files: the coordinates as they stand")
            << "-" << false;
        QTest::newRow("a corner that is no pair of numbers: as they stand") << "12;x" << false;
        // 100001 lies outside the accepted range, so this corner is ignored too.
        QTest::newRow("a corner out of range: as they stand") << "100001,0" << false;
    }

    void openingInAnotherCanvasWidgetKeepsThePlaceOnTheCanvas()
    {
        QFETCH(QString, origin);
        QFETCH(bool, onTheCanvas);
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        const QString path = fixtures.filePath("placed.scb3");
        QVERIFY(pm.saveProjectFile(path) > 0);
        // Only rows with an origin rewrite the archive. The saved 10,10 is replaced by the row's
        // text, or removed for the dash, and every other entry is copied as it was.
        if (!origin.isEmpty()) {
            QList<ZipTools::Entry> entries;
            for (const QString& name : ZipTools::list(path)) {
                QByteArray bytes = ZipTools::read(path, name);
                if (name == "settings.xml") {
                    QString xml = QString::fromUtf8(bytes);
                    QVERIFY(xml.contains("<canvasorigin>10,10</canvasorigin>"));
                    xml.replace("<canvasorigin>10,10</canvasorigin>",
                                origin == "-" ? QString() : "<canvasorigin>" + origin + "</canvasorigin>");
                    bytes = xml.toUtf8();
                }
                entries << ZipTools::Entry(name, bytes);
            }
            ZipTools::write(path, entries);
        }
        // Lists every item's place, measured from the given canvas corner.
        auto places = [this](QPoint origin) {
            QStringList lines;
            for (const Slide* slide : pm.slides)
                for (const BaseItem* item : slide->itemList)
                    lines << ProjectFixture::placeOnCanvas(item, origin);
            return lines;
        };
        const QPoint saved = pane.canvasRect().topLeft();
        const QStringList before = places(saved);

        // A different pane size moves the canvas corner, so an open that ignored the saved corner
        // would shift items on the canvas.
        pane.resize(1000, 800);
        QTRY_COMPARE(pane.size(), QSize(1000, 800));
        const bool opened = pm.openProjectFile(path);
        const QPoint now = pane.canvasRect().topLeft();
        // With a usable corner, places measured from the new corner match those from before;
        // otherwise they match only when measured from the old corner, which means the raw
        // coordinates were kept.
        const QStringList after = places(onTheCanvas ? now : saved);
        // The pane is set back before any check can end the test, so later tests see 1300x740.
        pane.resize(1300, 740);
        QTRY_COMPARE(pane.size(), QSize(1300, 740));
        QVERIFY(opened);
        // The corner must really have moved, or the comparison would prove nothing.
        QVERIFY(now != saved);
        QCOMPARE(after, before);
    }

    void aFarCanvasCornerKeepsThePlaceThroughSaveAndOpen_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("opened");
        QTest::addColumn<bool>("held");
        // This window's canvas corner is (330, 130).
        QTest::newRow("moved within the range")
            << "10,10" << QPoint(600, 100) << QPoint(920, 220) << false;
        // With corner 10,10 and this window's 330,130, stored 600,100 opens at 600 - 10 + 330 =
        // 920 and 100 - 10 + 130 = 220. Here, 60000 + 50000 + 330 = 110330 is held at 100000,
        // while y gives 100 + 130 = 230. Likewise -109670 and 104130 are held at -100000 and
        // 100000.
        QTest::newRow("moved past the right end: held at it")
            << "-50000,0" << QPoint(60000, 100) << QPoint(100000, 230) << true;
        QTest::newRow("moved past the left end: held at it")
            << "50000,0" << QPoint(-60000, 100) << QPoint(-100000, 230) << true;
        QTest::newRow("moved past the bottom end: held at it")
            << "0,-99000" << QPoint(0, 5000) << QPoint(330, 100000) << true;
    }

    // An item of a document whose canvas corner lay far from this window's
    // opens where a project file can place it, and stays there through Save
    // and Open.
    void aFarCanvasCornerKeepsThePlaceThroughSaveAndOpen()
    {
        QFETCH(QString, origin);
        QFETCH(QPoint, stored);
        QFETCH(QPoint, opened);
        // Both the x, y pair and the itemposx, itemposy pair are written with the same stored
        // point.
        const QString place = QString("<x>%1</x><y>%2</y><itemposx>%1</itemposx>"
                                      "<itemposy>%2</itemposy>")
                                  .arg(stored.x())
                                  .arg(stored.y());
        const QString path = archiveOf("<root><canvassettings><canvasorigin>" + origin
                                       + "</canvasorigin></canvassettings><slide><items>"
                                         "<item type=\"1\"><svgpath>star.svg</svgpath>" + place
                                       + "</item></items></slide></root>");
        QVERIFY(!path.isEmpty());
        QFETCH(bool, held);
        // Rows that go past the range expect the warning about a place beyond 100000.
        if (held)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("would be placed beyond 100000"));
        QVERIFY(pm.openProjectFile(path));
        // The canvas corner here is 330,130, the value the rows' numbers assume.
        QCOMPARE(pane.canvasRect().topLeft(), QPoint(330, 130));
        const auto placeNow = [this] {
            const BaseItem* item = pm.slides.value(0)->itemList.value(0);
            return item ? QString("x %1 y %2 at %3,%4")
                              .arg(item->x)
                              .arg(item->y)
                              .arg(item->itempos.x())
                              .arg(item->itempos.y())
                        : QString("no item");
        };
        // x, y and itempos must all equal the opened point.
        const QString expected = QString("x %1 y %2 at %1,%2").arg(opened.x()).arg(opened.y());
        QCOMPARE(placeNow(), expected);

        const QString saved = fixtures.filePath("far-corner.scb3");
        // Saved from this window and opened again, the item keeps the same place.
        QVERIFY(pm.saveProjectFile(saved) > 0);
        QVERIFY(pm.openProjectFile(saved));
        QCOMPARE(placeNow(), expected);
    }

    void videoClipIsSavedWithItsElement_data()
    {
        QTest::addColumn<bool>("sketch");
        QTest::newRow("a plain clip: the clip alone") << false;
        QTest::newRow("a sketch clip: the clip and its sketch") << true;
    }

    void videoClipIsSavedWithItsElement()
    {
        QFETCH(bool, sketch);
        makeSlides({1});
        auto* clip = new VideoItem();
        // Staged placeholders for the clip and its frame picture.
        QVERIFY(put("clip.mp4", "mp4"));
        QVERIFY(put("frame.svg", "svg"));
        clip->videofilename = "clip.mp4";
        clip->svgpath = "frame.svg";
        clip->videoduration = 1234;
        clip->issketchvideo = sketch;
        pm.slides.first()->addItem(clip);
        QTemporaryDir target;
        const QString path = target.filePath("clip.scb3");
        FakePrompts prompts;
        prompts.fileAnswers << path;
        pm.OnSaveProject();
        // The picture plus the clip make 2 elements; a sketch clip adds its frame picture, for 3.
        QCOMPARE(prompts.asked.last().text,
                 QString("File saved with %1 elements.").arg(sketch ? 3 : 2));
        const QString picture = pm.slides.first()->itemList.first()->svgpath;
        QStringList expected{picture, "clip.mp4", "settings.xml"};
        if (sketch)
            expected << "frame.svg";
        expected.sort();
        QCOMPARE(ZipTools::list(path), expected);
        QDomDocument doc;
        QVERIFY(doc.setContent(ZipTools::read(path, "settings.xml")));
        // The second child of the first items element is the clip, written as type 2 with its file
        // name, duration and sketch flag.
        const QDomNodeList items = doc.elementsByTagName("items").at(0).childNodes();
        QCOMPARE(items.count(), 2);
        const QDomElement element = items.at(1).toElement();
        QCOMPARE(element.attribute("type"), QString("2"));
        QCOMPARE(element.firstChildElement("videofilename").text(), QString("clip.mp4"));
        QCOMPARE(element.firstChildElement("videoduration").text(), QString("1234"));
        QCOMPARE(element.firstChildElement("issketchvideo").text(), QString(sketch ? "1" : "0"));
    }

    void saveToAnUnwritablePlace_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("a folder that does not exist") << false;
        QTest::newRow("a file size limit, as on a full disk") << true;
    }

    void saveToAnUnwritablePlace()
    {
        QFETCH(bool, sizeLimit);
        makeSlides({1});
        QTemporaryDir target;
        const QString path = sizeLimit ? target.filePath("kept.scb3")
                                       : target.filePath("missing/kept.scb3");
        FakePrompts prompts;
        prompts.fileAnswers << path;
        // earlier holds whatever is at the path now; in the size-limit row, it is replaced by the
        // first save's bytes.
        QByteArray earlier = contents(path);
        if (sizeLimit) {
            // With a size limit, a first save of the small project is made without the limit, so a
            // file is there to be kept.
            pm.OnSaveProject();
            earlier = contents(path);
            QVERIFY(!earlier.isEmpty());
            prompts.asked.clear();
        }
        // Each file small enough to stage, the archive of them all too large.
        QVERIFY(put("m.mp3", randomBytes(60000, 1)));
        // Each 60000-byte track fits under the 100 KiB limit on its own, while an archive holding
        // both cannot.
        QVERIFY(put("v.mp3", randomBytes(60000, 2)));
        pm.OnAddMusic("m.mp3", 100, false);
        pm.OnAddVO("v.mp3", 100);
        {
            FileSizeLimit limit(sizeLimit ? 100 * 1024 : RLIM_INFINITY);
            QVERIFY(limit.isSet());
            // The limit holds only for this save; the checks run without it.
            pm.OnSaveProject();
        }
        QCOMPARE(prompts.count("information"), 0);
        QCOMPARE(prompts.count("warning"), 1);
        QCOMPARE(prompts.asked.last().title, QString("Save failed"));
        // One Save failed warning, naming the path and saying the earlier file is unchanged, and
        // no information box.
        QCOMPARE(prompts.asked.last().text, "The project could not be saved to " + path
                                                + ". A file that was there before is unchanged.");
        QCOMPARE(contents(path), earlier);
        // The folder holds kept.scb3 alone, or nothing when the folder was missing, so no staging
        // file remains.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 sizeLimit ? QStringList{"kept.scb3"} : QStringList());
    }
};

QTEST_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
