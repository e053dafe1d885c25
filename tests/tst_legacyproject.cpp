/*
 * Covers how legacy ".scbl" projects become current ones. LegacyProject::readLines splits
 * setting.ini into trimmed lines, itemBlocks cuts the lines after the header into item blocks, and
 * convert writes the settings document from the header and blocks within a byte limit. LegacyIni
 * builds a setting.ini line by line with default entries, entries() lets a table row name block
 * entries, and fields and slideLines flatten the written document for comparison. Whole archives
 * are packed from the fixture media by archive() and opened through one ProjectManager, pane and
 * container wired in initTestCase, with FakePrompts answering any dialog. init starts a new
 * project before every slot, so each opening starts from an empty project.
 */
#include "documentmeasure.h"
#include "fakeprompts.h"
#include "keepingencoder.h"
#include "legacyproject.h"
#include "media.h"
#include "pixels.h"
#include "projectfixture.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"
#include "workingfiles.h"
#include "ziptools.h"

#include <QBuffer>
#include <QDomDocument>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// The separator that joins the parts of one entry: the lines of a text, the drawing and fading
// times, the parts of a clip.
const QString kPart = QString(QChar(0x00A7));

// A legacy "setting.ini" put together line by line: a header of 24 lines,
// then item blocks of 34.
class LegacyIni
{
public:
    // Header lines are placeholders h0 to h23 except 19 to 22, which hold height, width, music and
    // voice-over in that order; the constructor takes height before width. A "-" for a sound
    // converts to an empty element.
    LegacyIni(const QString& height = "720", const QString& width = "1280",
              const QString& music = "-", const QString& voiceOver = "-")
    {
        for (int i = 0; i < 24; ++i)
            lines << QString("h%1").arg(i);
        lines[19] = height;
        lines[20] = width;
        lines[21] = music;
        lines[22] = voiceOver;
    }

    // A picture block of 300 x 200, drawn by hand in 3000 ms, with the given
    // entries in place of the defaults. "#" lines may follow any entry.
    LegacyIni& block(const QMap<int, QString>& entries = {}, const QList<int>& hashAfter = {})
    {
        // Entry meanings the tests bear out: 1 the picture or the clip's parts, 6 and 7 width and
        // height, 8 the kind (3 makes a clip), 9 rotation, 10 resize, 13 whether the block starts
        // a slide, 14 the style, 18, 19 and 20 the times before, drawing and after, 27 and 28 font
        // and size, 30 the text.
        QMap<int, QString> b{{1, "star.svg"}, {6, "300"},  {7, "200"},  {8, "1"},
                             {9, "0"},        {10, "0"},   {13, "0"},   {14, "2"},
                             {18, "0"},       {19, "3000"}, {20, "500"}, {27, "-"},
                             {28, "-"},       {30, "-"}};
        for (auto it = entries.begin(); it != entries.end(); ++it)
            b[it.key()] = it.value();
        // Entries not given are the placeholder "b" plus the index; a "#" line goes after each
        // index listed in hashAfter, and itemBlocks must skip it.
        for (int i = 0; i < LegacyProject::kBlockLines; ++i) {
            lines << b.value(i, QString("b%1").arg(i));
            if (hashAfter.contains(i))
                lines << "#";
        }
        return *this;
    }

    // CRLF by default; the reader trims each line, so the same file with bare line feeds reads
    // alike.
    QByteArray bytes(const QString& lineEnd = "\r\n") const
    {
        return lines.join(lineEnd).toUtf8();
    }

    QStringList lines;
};

// Block entries from "index=value" texts, so that a table row can name them.
QMap<int, QString> entries(const QStringList& texts)
{
    QMap<int, QString> map;
    for (const QString& text : texts)
        map[text.section('=', 0, 0).toInt()] = text.section('=', 1);
    return map;
}

// The document the converter writes for a file, on a canvas widget of a size.
QString convert(const QByteArray& ini, const QSize& widget = QSize(1200, 800))
{
    // No background image, the resource hands, a white colour and the widget size; the limit of
    // 2^30 bytes is far above any document these tests write.
    LegacyCanvas canvas{"", ":/draw.png", ":/drag.png", "#FFFFFF", widget};
    return QString::fromUtf8(LegacyProject::convert(ini, canvas, qint64(1) << 30));
}

// An element's children as "name=value", after its attribute "type" if it has one.
QStringList fields(const QDomElement& element)
{
    QStringList list;
    if (element.hasAttribute("type"))
        list << "type=" + element.attribute("type");
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list << e.tagName() + "=" + e.text();
    return list;
}

// The slides of a document, one line each: the itemindex of every item.
QStringList slideLines(const QDomDocument& doc)
{
    QStringList slides;
    const QDomNodeList list = doc.elementsByTagName("slide");
    for (int i = 0; i < list.count(); ++i) {
        QStringList indexes;
        const QDomElement items = list.at(i).firstChildElement("items");
        for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            indexes << e.firstChildElement("itemindex").text();
        slides << indexes.join(' ');
    }
    return slides;
}

} // namespace

// Legacy ".scbl" projects: their "setting.ini" read into blocks, the
// settings document written from it, and whole archives opened through the
// controller with the dialogs answered by the test.
class TestLegacyProject : public QObject
{
    Q_OBJECT

    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;
    // Holds the fixture media and the archives built from them; removed with the test object.
    QTemporaryDir fixtures;

    QString star() const { return fixtures.filePath("star.svg"); }

    // A legacy archive of the fixture media and, unless left out, a setting.ini.
    QString archive(const QString& name, const QByteArray& ini, bool withIni = true)
    {
        // setting.ini first when present, then every media file read from the fixtures.
        QList<ZipTools::Entry> entries;
        if (withIni)
            entries << ZipTools::Entry("setting.ini", ini);
        for (const char* media : {"star.svg", "clip.mp4", "quadrants.mp4"})
            entries << ZipTools::Entry(media, WorkingFiles::contents(fixtures.filePath(media)));
        // The music that projects name: a track named but not held is left out.
        entries << ZipTools::Entry("music.mp3", "a sound");
        const QString path = fixtures.filePath(name);
        ZipTools::write(path, entries);
        return path;
    }

    // Opens a file through Open in place of a project that has one, the
    // file dialog answered with it: the status texts sent meanwhile.
    QStringList openThroughDialog(FakePrompts& prompts, const QString& path)
    {
        // The earlier file path lets each slot tell whether an open replaced the project (path
        // cleared) or left it (path kept); fileAnswers queues the name the file dialog returns.
        pm.projectFilePath = fixtures.filePath("earlier.scb3");
        prompts.fileAnswers << path;
        QSignalSpy status(&pm, &ProjectManager::updateStatus);
        pm.OnOpenProject();
        QStringList texts;
        // Each emitted updateStatus in order, first argument only.
        for (const QList<QVariant>& s : status)
            texts << s.at(0).toString();
        return texts;
    }

    // The open project: canvas and sound, then one line per slide of
    // "type:itemindex:svgpath" for each item; only the type of a clip, whose
    // media and numbers are the clip reader's own.
    QStringList summary() const
    {
        // The canvas size is read from ProjectSettings' statics, which opening a project sets.
        QStringList lines{QString("%1x%2 music=%3 vo=%4")
                              .arg(ProjectSettings::nCanvasWidth)
                              .arg(ProjectSettings::nCanvasHeight)
                              .arg(pm.musicFile, pm.voiceOverFile)};
        for (const Slide* slide : pm.slides) {
            QStringList items;
            for (const BaseItem* item : slide->itemList) {
                items << (item->itemType == ITEM_VIDEO
                              ? QString::number(item->itemType)
                              : QString("%1:%2:%3")
                                    .arg(item->itemType)
                                    .arg(item->itemindex)
                                    .arg(item->svgpath));
            }
            lines << items.join(' ');
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        // Media are made once for all slots; the pane's canvas widget is wired at 1300 by 740, the
        // size that item centring in openLegacyArchive works from.
        QVERIFY(fixtures.isValid());
        QVERIFY(ProjectFixture::writeStar(star(), "#2e7d32"));
        QVERIFY(ProjectFixture::makeMedia(fixtures.path()));
        QVERIFY(TestMedia::makeClip(fixtures.filePath("clip.mp4"), 1, true));
        QVERIFY(
            TestMedia::makeQuadrantClip(fixtures.filePath("quadrants.mp4"), QSize(320, 240), 1));
        QVERIFY(ProjectFixture::wire(pm, pane, container, QSize(1300, 740)));
    }

    void init() { ProjectFixture::startNew(pm); }

    void readLinesTrimsEveryLine()
    {
        const QByteArray ini = "a\r\n  b \r\n\r\n" + kPart.toUtf8() + "\t\n#\r\n";
        // Every line is trimmed, tab included; the empty line and the empty tail after the last
        // CRLF stay as lines, six in all.
        QCOMPARE(LegacyProject::readLines(ini), (QStringList{"a", "b", "", kPart, "#", ""}));
    }

    void linesAreThoseOfTheWholeFile_data()
    {
        // The rows hold marks, sequences cut short, a single line and an empty input, as their
        // names say.
        QTest::addColumn<QByteArray>("ini");
        const QByteArray mark = "\xef\xbb\xbf";
        QTest::newRow("a byte order mark first, and on a later line")
            << mark + "a\n" + mark + "b\n  " + mark + "\n";
        QTest::newRow("sequences cut short before a line feed and at the end")
            << QByteArray("\xe2\x82\nx\xf0\x9f\x98\r\ny\xe2");
        QTest::newRow("no line feed at all") << QByteArray(" \xc2\xa7 ");
        QTest::newRow("nothing") << QByteArray();
    }

    // Read a line at a time, the lines are those of the whole file decoded
    // and split.
    void linesAreThoseOfTheWholeFile()
    {
        QFETCH(QByteArray, ini);
        // The expected lines come from decoding all the bytes at once, so readLines must match
        // that while meeting them line by line; an empty input gives one empty line.
        QStringList whole = QString::fromUtf8(ini).split('\n');
        for (QString& line : whole)
            line = line.trimmed();
        QCOMPARE(LegacyProject::readLines(ini), whole);
    }

    // The document is written into no more than the bytes asked: one byte
    // fewer than it takes, and there is none.
    void documentWithinTheBytesAsked()
    {
        const QByteArray ini = LegacyIni().block({{13, "1"}}).block().bytes();
        const QByteArray whole = convert(ini).toUtf8();
        const LegacyCanvas canvas{"", ":/draw.png", ":/drag.png", "#FFFFFF", QSize(1200, 800)};
        QCOMPARE(LegacyProject::convert(ini, canvas, whole.size()), whole);
        QString failure;
        // One byte short, the result is empty and the failure names the limit asked, not the size
        // the document needed.
        QVERIFY(LegacyProject::convert(ini, canvas, whole.size() - 1, &failure).isEmpty());
        QCOMPARE(failure, QString("The legacy settings make a document larger than any "
                                  "project's: more than %1 bytes")
                              .arg(whole.size() - 1));
    }

    void blockWalk_data()
    {
        // The third figure is the size of the list itemBlocks returns: 35 for a whole block and 31
        // for one cut to 30 lines, whose index 30 exists but is empty. A header alone, or one line
        // short of it, yields no block.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("blocks");
        const QStringList header = LegacyIni().lines;
        const QStringList full = LegacyIni().block({{6, "w1"}, {30, "t1"}}).lines;
        QTest::newRow("23 lines: no block") << QStringList(header.mid(0, 23)) << QStringList();
        QTest::newRow("24 lines: no block") << header << QStringList();
        QTest::newRow("one block") << full << QStringList{"w1 t1 35"};
        // "#" lines after entries 0, 5 and 29 are dropped before entries are counted, so 6 and 30
        // keep their places.
        QTest::newRow("'#' lines inside a block do not shift its entries")
            << LegacyIni().block({{6, "w1"}, {30, "t1"}}, {0, 5, 29}).lines
            << QStringList{"w1 t1 35"};
        // 29 lines are fewer than itemBlocks accepts for a last block; 30 is the least it
        // converts.
        QTest::newRow("a last block of 29 lines is passed over")
            << QStringList(full + LegacyIni().block({{6, "w2"}}).lines.mid(24, 29))
            << QStringList{"w1 t1 35"};
        // 31 lines, two of them "#", are still only 29 lines of entries.
        QTest::newRow("'#' lines do not make 29 lines a block")
            << QStringList(full + LegacyIni().block({{6, "w2"}}, {3, 10}).lines.mid(24, 31))
            << QStringList{"w1 t1 35"};
        QTest::newRow("a last block of 30 lines is converted, its B30 empty")
            << QStringList(full + LegacyIni().block({{6, "w2"}}).lines.mid(24, 30))
            << QStringList{"w1 t1 35", "w2  31"};
    }

    void blockWalk()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, blocks);
        QStringList found;
        // Lines joined and encoded again, since itemBlocks takes the file's bytes.
        for (const QStringList& block : LegacyProject::itemBlocks(lines.join('\n').toUtf8()))
            found << QString("%1 %2 %3").arg(block[6], block[30]).arg(block.size());
        QCOMPARE(found, blocks);
    }

    void documentLayout()
    {
        // Drawing time 3000 with fading 700 in entry 19, rotation 15, resize 4, time before 250
        // and after 900, and a text of three parts, on the default 1200 by 800 widget.
        const QString xml = convert(LegacyIni("720", "1280", "-", "voice.mp3")
                                        .block({{8, "2"}, {13, "1"}, {27, "DejaVu Sans"},
                                                {28, "36"}, {30, "Hello" + kPart + "big" + kPart + "world"},
                                                {19, "3000" + kPart + "700"}, {9, "15"}, {10, "4"},
                                                {18, "250"}, {20, "900"}})
                                        .bytes());
        // No declaration: the document starts with its root.
        QVERIFY(xml.trimmed().startsWith("<root>\n    <version>3.0.1</version>\n"));
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        // The origin centres the 1280 by 720 canvas in the widget: (1200 - 1280) / 2 = -40 and
        // (800 - 720) / 2 = 40. Music given as "-" becomes empty.
        QCOMPARE(fields(doc.documentElement().firstChildElement("canvassettings")),
                 (QStringList{"backgroundimage=", "drawhand=:/draw.png", "draghand=:/drag.png",
                              "backgroundcolor=#FFFFFF", "canvasheight=720", "canvaswidth=1280",
                              "music=", "voiceover=voice.mp3", "canvasorigin=-40,40"}));
        // The item is centred in the widget, (1200 - 300) / 2 = 450 and (800 - 200) / 2 = 300, and
        // itempos likewise; style 2 becomes drawing mode 0 and each text part a line. svgpath and
        // the text elements precede the common ones.
        QCOMPARE(fields(doc.elementsByTagName("item").at(0).toElement()),
                 (QStringList{"type=0", "svgpath=star.svg", "text=Hello\nbig\nworld",
                              "font=DejaVu Sans", "fontsize=36", "rtl=0", "bold=0", "italic=0",
                              "itemindex=0", "width=300", "height=200", "x=450", "y=300",
                              "rotation=15", "timebefore=250", "drawingtime=3000",
                              "fadingtime=700", "timeafter=900", "resize=4", "itemposx=450",
                              "itemposy=300", "drawingmode=0", "dragdirection=0"}));
        QStringList rootChildren;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            rootChildren << e.tagName();
        // One block that starts a slide makes one slide, after the version and the canvas
        // settings.
        QCOMPARE(rootChildren, (QStringList{"version", "canvassettings", "slide"}));
    }

    void itemElements_data()
    {
        QTest::addColumn<QStringList>("block");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QSize widget(1200, 800);
        const QStringList textElements{"text", "font", "fontsize", "rtl", "bold", "italic"};
        const QStringList clipElements{"videofilename", "videoduration", "issketchvideo",
                                       "ishighquality"};
        QTest::newRow("a picture")
            << QStringList() << widget
            << QStringList{"type=1", "svgpath=star.svg", "x=450", "y=300", "itemposx=450",
                           "itemposy=300"}
            << textElements + clipElements;
        // With the default kind the block stays a picture, yet its text, font and size entries are
        // copied as they stand, "-" included.
        QTest::newRow("a picture with a text but no font is a picture with text elements")
            << QStringList{"30=Hi"} << widget
            << QStringList{"type=1", "text=Hi", "font=-", "fontsize=-"} << clipElements;
        QTest::newRow("kind 2 is read like kind 1")
            << QStringList{"8=2", "27=Serif", "28=20", "30=Hi"} << widget
            << QStringList{"type=0", "text=Hi", "font=Serif", "fontsize=20"} << clipElements;
        // Clip entry 1 holds up to five parts: first picture, clip file, sketch flag, duration and
        // quality flag.
        QTest::newRow("a sketch clip of four parts")
            << QStringList{"8=3", "1=first.svg" + kPart + "clip.mp4" + kPart + "1" + kPart + "4000"}
            << widget
            << QStringList{"type=2", "svgpath=first.svg", "videofilename=clip.mp4",
                           "videoduration=4000", "issketchvideo=1"}
            << textElements + QStringList{"ishighquality"};
        // A clip is centred as if it were the 1280 by 720 canvas, (1200 - 1280) / 2 = -40 and (800
        // - 720) / 2 = 40, while its width and height keep the block's 300 and 200.
        QTest::newRow("a clip is centred at the 1280x720 canvas size it is drawn at")
            << QStringList{"8=3", "1=f.png" + kPart + "c.mp4" + kPart + "0" + kPart + "10"}
            << widget
            << QStringList{"width=300", "height=200", "x=-40", "y=40", "itemposx=-40",
                           "itemposy=40"}
            << textElements;
        QTest::newRow("a clip whose quality flag is 1 is of normal quality")
            << QStringList{"8=3", "1=f.png" + kPart + "c.mp4" + kPart + "0" + kPart + "10" + kPart + "1"}
            << widget << QStringList{"type=2", "issketchvideo=0", "ishighquality=0"}
            << textElements;
        QTest::newRow("a clip with another quality flag is of high quality")
            << QStringList{"8=3", "1=f.png" + kPart + "c.mp4" + kPart + "x" + kPart + "10" + kPart + "0"}
            << widget << QStringList{"issketchvideo=0", "ishighquality=1"} << QStringList();
        // An unknown kind still writes the common elements, but no type attribute, svgpath or
        // text.
        QTest::newRow("a kind of its own has no type and no kind elements")
            << QStringList{"8=9", "30=Hi"} << widget << QStringList{"itemindex=0", "width=300"}
            << QStringList{"type", "svgpath"} + textElements;
        // A single-part entry 19 gives fading 500; a third part is ignored.
        QTest::newRow("a drawing time alone: fading 500")
            << QStringList{"19=3000"} << widget
            << QStringList{"drawingtime=3000", "fadingtime=500"} << QStringList();
        QTest::newRow("drawing and fading time")
            << QStringList{"19=3000" + kPart + "700" + kPart + "9"} << widget
            << QStringList{"drawingtime=3000", "fadingtime=700"} << QStringList();
        // Styles map to drawing modes: 0 to 5, 1 to 4, 2 to 0, 3 to 3, 4 to 1, 5 to 2; style 7 and
        // a non-number write no drawingmode element.
        QTest::newRow("style 0 is none") << QStringList{"14=0"} << widget
                                         << QStringList{"drawingmode=5"} << QStringList();
        QTest::newRow("style 1 is draw") << QStringList{"14=1"} << widget
                                         << QStringList{"drawingmode=4"} << QStringList();
        QTest::newRow("style 3 is drag") << QStringList{"14=3"} << widget
                                         << QStringList{"drawingmode=3"} << QStringList();
        QTest::newRow("style 4 is drag by hand") << QStringList{"14=4"} << widget
                                                 << QStringList{"drawingmode=1"} << QStringList();
        QTest::newRow("style 5 is fade in") << QStringList{"14=5"} << widget
                                            << QStringList{"drawingmode=2"} << QStringList();
        QTest::newRow("style 7 gives no drawing mode")
            << QStringList{"14=7"} << widget << QStringList{"dragdirection=0"}
            << QStringList{"drawingmode"};
        QTest::newRow("a style that is no number gives no drawing mode")
            << QStringList{"14=-"} << widget << QStringList() << QStringList{"drawingmode"};
        // The width counts as 101: (661 - 101) / 2 = 280, and (480 - 1000) / 2 = -260; the width
        // element keeps the block's text.
        QTest::newRow("odd sizes on an odd widget: divisions toward zero")
            << QStringList{"6=101.9", "7=1000"} << QSize(661, 480)
            << QStringList{"width=101.9", "height=1000", "x=280", "y=-260", "itemposy=-260"}
            << QStringList();
        QTest::newRow("a character that XML cannot hold is left out of the text")
            << QStringList{"8=2", "27=Serif", "30=bell" + QString(QChar(7))} << widget
            << QStringList{"type=0", "text=bell"} << QStringList();
        // Sizes that are no number count as 0 for the position, (1200 - 0) / 2 = 600 and 800 / 2 =
        // 400, but are written as given.
        QTest::newRow("sizes that are no numbers count as 0 and are copied")
            << QStringList{"6=wide", "7=1e300"} << widget
            << QStringList{"width=wide", "height=1e300", "x=600", "y=400"} << QStringList();
    }

    void itemElements()
    {
        QFETCH(QStringList, block);
        QFETCH(QSize, widget);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QDomDocument doc;
        QVERIFY(doc.setContent(convert(LegacyIni().block(entries(block)).bytes(), widget)));
        const QDomNodeList items = doc.elementsByTagName("item");
        QCOMPARE(items.count(), 1);
        const QStringList found = fields(items.at(0).toElement());
        for (const QString& field : present)
            QVERIFY2(found.contains(field), qPrintable(field + " not in " + found.join(", ")));
        // A name in absent fails on any field that starts with it followed by "=", so "type"
        // checks the attribute.
        for (const QString& name : absent) {
            for (const QString& field : found)
                QVERIFY2(!field.startsWith(name + "="), qPrintable(field));
        }
    }

    void slidesFromBlocks_data()
    {
        // Each value is entry 13 of one block; -1 writes "yes".
        QTest::addColumn<QList<int>>("newSlide");
        QTest::addColumn<QStringList>("slides");
        QTest::newRow("1, 0, 1: two slides of two and one items")
            << QList<int>{1, 0, 1} << QStringList{"0 1", "2"};
        // Blocks before the first flagged one go onto a first slide; itemindex counts on across
        // slides.
        QTest::newRow("items before the first slide go onto a first slide")
            << QList<int>{0, 0, 1, 0} << QStringList{"0 1", "2 3"};
        QTest::newRow("no block starts a slide") << QList<int>{0} << QStringList{"0"};
        QTest::newRow("every block starts a slide") << QList<int>{1, 1, 1}
                                                    << QStringList{"0", "1", "2"};
        QTest::newRow("a flag that is no number starts none") << QList<int>{1, -1, 1}
                                                              << QStringList{"0 1", "2"};
    }

    void slidesFromBlocks()
    {
        QFETCH(QList<int>, newSlide);
        QFETCH(QStringList, slides);
        LegacyIni ini;
        for (int flag : newSlide)
            ini.block({{13, flag < 0 ? "yes" : QString::number(flag)}});
        QDomDocument doc;
        // Bare line feeds, which read as the CRLF files do.
        QVERIFY(doc.setContent(convert(ini.bytes("\n"))));
        QCOMPARE(slideLines(doc), slides);
    }

    void malformedBlocksAreSkipped()
    {
        // A clip without its duration part, then a good picture, then a last
        // block cut short: only the picture, numbered as the first item.
        LegacyIni ini;
        // This clip entry has only three parts, and the block flags a new slide; dropping it must
        // not stop the picture after it from opening a slide, and numbering starts at 0 with that
        // picture.
        ini.block({{8, "3"}, {13, "1"}, {1, "f.png" + kPart + "c.mp4" + kPart + "1"}});
        ini.block({{1, "kept.svg"}});
        // A third block of 20 lines, too short to convert.
        ini.lines << ini.lines.mid(24, 20);
        // ignoreMessage expects the warning about the clip parts and keeps it from the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without its clip parts"));
        QDomDocument doc;
        QVERIFY(doc.setContent(convert(ini.bytes())));
        QCOMPARE(slideLines(doc), QStringList{"0"});
        QCOMPARE(doc.elementsByTagName("svgpath").at(0).toElement().text(), QString("kept.svg"));
    }

    void tooShortForAHeader()
    {
        QString failure;
        const QByteArray lines = LegacyIni().lines.mid(0, 22).join('\n').toUtf8();
        // 22 lines are refused with a failure naming the count; 23 already convert, with no block.
        QVERIFY(LegacyProject::convert(lines, LegacyCanvas(), qint64(1) << 30, &failure).isEmpty());
        QCOMPARE(failure, QString("The legacy settings end before their header does: 22 lines"));
        QVERIFY(!convert(LegacyIni().lines.mid(0, 23).join('\n').toUtf8()).isEmpty());
    }

    void openLegacyArchive()
    {
        // music.mp3 is packed into every archive, so it survives; voice-over "-" means none.
        LegacyIni ini("720", "1280", "music.mp3", "-");
        // Before any block that starts a slide.
        ini.block({{14, "5"}, {19, "2000" + kPart + "700"}, {18, "100"}, {20, "300"}});
        // A text block that starts the second slide, with "#" lines after entries 2 and 7,
        // rotation 30 and style 2.
        ini.block({{8, "2"}, {13, "1"}, {27, "DejaVu Sans"}, {28, "36"},
                   {30, "Hello" + kPart + "big" + kPart + "world"}, {14, "2"}, {9, "30"}},
                  {2, 7});
        // The clip joins the text's slide; the fourth block is flagged and starts a third.
        ini.block({{8, "3"}, {1, "star.svg" + kPart + "clip.mp4" + kPart + "0" + kPart + "1000"}});
        ini.block({{13, "1"}, {14, "7"}, {6, "200"}, {7, "160"}});
        FakePrompts prompts;
        // The upper-case extension still opens as a legacy archive.
        const QStringList status = openThroughDialog(prompts, archive("Old Talk.SCBL", ini.bytes()));
        // Only the file dialog is asked: the new project from init has nothing to save.
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked[0].kind, QString("file"));
        // The project it replaced had a file; the converted one has none yet.
        QVERIFY(pm.projectFilePath.isEmpty());
        QCOMPARE(status.last(), QString("Project loading complete"));
        // itemindex runs 0 and 1, then the clip, then 3, across the slides.
        QCOMPARE(summary(), (QStringList{"1280x720 music=music.mp3 vo=", "1:0:star.svg",
                                         "0:1:star.svg 2", "1:3:star.svg"}));

        const BaseItem* picture = pm.slides[0]->itemList[0];
        // Style 5 gives fade in, drawing mode 2, and entry 19's second part gives the fading of
        // 700.
        QCOMPARE(QList<int>({picture->timebefore, picture->drawingtime, picture->fadingtime,
                             picture->timeafter, picture->drawingmode, picture->dragdirection}),
                 QList<int>({100, 2000, 700, 300, 2, 0}));
        // Centred in the canvas widget of 1300 x 740, not in the 1280 x 720 canvas.
        QCOMPARE(QList<int>({picture->x, picture->y, picture->itempos.x(), picture->itempos.y(),
                             picture->width, picture->height}),
                 QList<int>({500, 270, 500, 270, 300, 200}));
        // The natural width comes from the picture file, not from the block's width of 300.
        QCOMPARE(picture->naturalWidth, 200.0);
        QVERIFY(!picture->paths.isEmpty());

        const auto* text = dynamic_cast<const TextItem*>(pm.slides[1]->itemList[0]);
        QVERIFY(text);
        QCOMPARE(text->text, QString("Hello\nbig\nworld"));
        QCOMPARE(text->font, QString("DejaVu Sans"));
        // Fading 500 is the default for a single-part entry 19, and style 2 gives mode 0.
        QCOMPARE(QList<int>({text->fontsize, text->rotation, text->drawingmode, text->rtl,
                             text->bold, text->italic, text->fadingtime}),
                 QList<int>({36, 30, 0, 0, 0, 0, 500}));
        QVERIFY(dynamic_cast<const VideoItem*>(pm.slides[1]->itemList[1]));

        // Style 7 wrote no drawing mode: the item keeps its own default.
        const BaseItem* last = pm.slides[2]->itemList[0];
        // Width 200 and height 160 centre at (1300 - 200) / 2 = 550 and (740 - 160) / 2 = 290.
        QCOMPARE(QList<int>({last->drawingmode, last->x, last->y}), QList<int>({0, 550, 290}));

        // The next Save asks for a ".scb3" name instead of writing over the legacy file.
        prompts.asked.clear();
        pm.OnSaveProject();
        QCOMPARE(prompts.count("file"), 1);
        QCOMPARE(prompts.asked[0].title, QString("Save Project"));
        QVERIFY(prompts.asked[0].text.endsWith("/NameYourVideo.scb3|scb3(*.scb3)"));
    }

    // The converted document takes a new project's background, hands and
    // colour, whatever the project it replaces had.
    void convertsForANewProject()
    {
        // build first opens a project of its own, so the values checked cannot be left over from a
        // blank start.
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        LegacyIni ini;
        ini.block({{13, "1"}});
        FakePrompts prompts;
        openThroughDialog(prompts, archive("plain.scbl", ini.bytes()));
        QCOMPARE(prompts.count("critical"), 0);
        QDomDocument doc;
        // The converted document is read from settings.xml in the working folder.
        QVERIFY(doc.setContent(WorkingFiles::contents(TEMP_WORK_PATH + "settings.xml")));
        QStringList settings = fields(doc.elementsByTagName("canvassettings").at(0).toElement());
        // Where the canvas lies in the widget depends on the widget alone.
        QCOMPARE(settings.takeLast().section('=', 0, 0), QString("canvasorigin"));
        QCOMPARE(settings,
                 (QStringList{"backgroundimage=", "drawhand=" + ProjectPane::defaultDrawHand(),
                              "draghand=" + ProjectPane::defaultDragHand(), "backgroundcolor=#FFFFFF",
                              "canvasheight=720", "canvaswidth=1280", "music=", "voiceover="}));
        // The first seven description lines, canvas, sounds and hands, all at a new project's
        // values.
        QCOMPARE(ProjectFixture::describe(pm, pane).mid(0, 7),
                 (QStringList{"canvas 1280x720 #FFFFFF", "background  (no file)",
                              "music  (no file)", "music volume 100, loop 0, voice-over volume 100",
                              "voiceover  (no file)",
                              "drawhand " + ProjectPane::defaultDrawHand(),
                              "draghand " + ProjectPane::defaultDragHand()}));
        QCOMPARE(summary(), (QStringList{"1280x720 music= vo=", "1:0:star.svg"}));
    }

    void convertedItemsAreCentredOnTheCanvasTheWindowShows_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("640x480") << "640" << "480" << QSize(640, 480);
        QTest::newRow("1280x720") << "1280" << "720" << QSize(1280, 720);
        // A canvas size that is no number falls back to 640 by 480.
        QTest::newRow("a size not offered opens at 640x480") << "1000" << "wide" << QSize(640, 480);
    }

    void convertedItemsAreCentredOnTheCanvasTheWindowShows()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, canvas);
        // The canvas widget of an earlier, larger canvas; once the converted
        // canvas size is read, the window fits the widget to it, as the main
        // window does.
        pane.resize(2000, 1200);
        // Resizes reach the widget through the event loop, so the size is awaited.
        QTRY_COMPARE(pane.size(), QSize(2000, 1200));
        // Every canvas reset sizes the widget to the canvas plus 60 pixels each way.
        connect(&pm, &ProjectManager::resetCanvas, this, [this]() {
            pane.resize(ProjectSettings::nCanvasWidth + 60, ProjectSettings::nCanvasHeight + 60);
        });
        connect(&pane, &ProjectPane::canvasMoved, &pm, &ProjectManager::OnCanvasMoved);
        LegacyIni ini(height, width);
        ini.block();
        FakePrompts prompts;
        openThroughDialog(prompts, archive("centred.scbl", ini.bytes()));
        // Disconnected before the checks, so later slots keep the widget size they set.
        disconnect(&pm, &ProjectManager::resetCanvas, this, nullptr);
        disconnect(&pane, &ProjectPane::canvasMoved, &pm, &ProjectManager::OnCanvasMoved);
        QTRY_COMPARE(pane.size(), canvas + QSize(60, 60));
        const QRect r = pane.canvasRect();
        // Back to the wired 1300 by 740, the size other slots work from.
        pane.resize(1300, 740);
        QTRY_COMPARE(pane.size(), QSize(1300, 740));

        QCOMPARE(r.size(), canvas);
        QCOMPARE(pm.slides.size(), 1);
        const BaseItem* picture = pm.slides[0]->itemList.value(0);
        QVERIFY(picture);
        // 300 x 200, centred on the canvas.
        QCOMPARE(QPoint(picture->x, picture->y) - r.topLeft(),
                 QPoint((canvas.width() - 300) / 2, (canvas.height() - 200) / 2));
        QCOMPARE(picture->itempos, QPoint(picture->x, picture->y));
    }

    // A legacy block gives a clip the size it had in the old program, but a
    // clip is drawn at the canvas size: the film shows it from corner to corner.
    void convertedClipFillsTheFilm_data()
    {
        QTest::addColumn<QString>("canvasWidth");
        QTest::addColumn<QString>("canvasHeight");
        QTest::addColumn<QStringList>("block");
        QTest::addColumn<QSize>("canvas");
        // The time of the frame looked at: the clip's drawing and fading are over.
        QTest::addColumn<int>("at");
        // Clip parts: first picture, clip, sketch flag, duration 1000 and quality flag 0, high
        // quality.
        const QString plain = "1=first.png" + kPart + "quadrants.mp4" + kPart + "0" + kPart
                              + "1000" + kPart + "0";
        const QString sketch = "1=first.svg" + kPart + "quadrants.mp4" + kPart + "1" + kPart
                               + "1000" + kPart + "0";
        // Style 0 (none) with no drawing and 500 of fading after a time before of 0, so the clip
        // is fully shown by 800 ms.
        const QStringList small{"8=3", plain, "6=320", "7=240", "14=0", "19=0" + kPart + "500"};
        QTest::newRow("a plain clip of 320x240 on a 640x480 canvas")
            << "640" << "480" << small << QSize(640, 480) << 800;
        // Style 2 with drawing 500 and fading 300, over at 800 ms, before the frame at 1200.
        QTest::newRow("a sketch clip of 1000x100 on a 1280x720 canvas")
            << "1280" << "720"
            << QStringList{"8=3", sketch, "6=1000", "7=100", "14=2", "19=500" + kPart + "300"}
            << QSize(1280, 720) << 1200;
        QTest::newRow("a clip on a canvas size not offered, opened at 640x480")
            << "1000" << "wide" << small << QSize(640, 480) << 800;
    }

    void convertedClipFillsTheFilm()
    {
        QFETCH(QString, canvasWidth);
        QFETCH(QString, canvasHeight);
        QFETCH(QStringList, block);
        QFETCH(QSize, canvas);
        QFETCH(int, at);
        LegacyIni ini(canvasHeight, canvasWidth);
        // Entry 13 is set so that the clip starts the only slide.
        ini.block(entries(block + QStringList{"13=1"}));
        FakePrompts prompts;
        // openProjectFile takes the path itself, so no dialog is asked.
        QVERIFY(pm.openProjectFile(archive("quadrants.scbl", ini.bytes())));
        QCOMPARE(prompts.asked.size(), 0);
        QCOMPARE(QSize(ProjectSettings::nCanvasWidth, ProjectSettings::nCanvasHeight), canvas);
        QCOMPARE(pm.slides.size(), 1);
        const BaseItem* clip = pm.slides[0]->itemList.value(0);
        QVERIFY(clip && clip->itemType == ITEM_VIDEO);
        // Where a clip imported in the program stands: on the canvas itself.
        QCOMPARE(QSize(clip->width, clip->height), canvas);
        // Measured from the canvas's top-left corner.
        QCOMPARE(ProjectFixture::placeOnCanvas(clip, pane.canvasRect().topLeft()),
                 QString("0,0 0,0"));

        // The encoder keeps every frame written; the pane holds it only for this export.
        auto* film = new KeepingEncoder();
        pane.videoEncoder = film;
        ProjectSettings::m_currentMode = MODE_EXPORT;
        // The preview timer is stopped and timeouts are driven by hand until the pane's time
        // reaches at, so the frame looked at does not depend on the clock.
        pm.OnPreviewProject(true);
        pm.previewTimer.stop();
        while (pane.currentTime < at)
            pm.OnPreviewTimeout();
        // Edit mode and a null encoder are restored before film is deleted, so the pane keeps no
        // pointer to it.
        ProjectSettings::m_currentMode = MODE_EDIT;
        pm.OnPreviewProject(false);
        pane.videoEncoder = nullptr;
        const QImage frame = film->frames.isEmpty() ? QImage() : film->frames.last();
        delete film;

        QCOMPARE(frame.size(), canvas);
        // Points 8 pixels in from each edge, inside each quadrant's colour; a clip drawn smaller
        // than the film would show other colours there.
        const int right = canvas.width() - 9;
        const int bottom = canvas.height() - 9;
        const QList<QPair<QPoint, QColor>> corners{{QPoint(8, 8), Qt::red},
                                                   {QPoint(right, 8), QColor(0, 255, 0)},
                                                   {QPoint(8, bottom), Qt::blue},
                                                   {QPoint(right, bottom), Qt::yellow}};
        for (const auto& corner : corners) {
            const QRgb found = frame.pixel(corner.first);
            QVERIFY2(Pixels::near(found, corner.second, 60),
                     qPrintable(QString("%1,%2 is %3, not %4")
                                    .arg(corner.first.x())
                                    .arg(corner.first.y())
                                    .arg(QColor(found).name(), corner.second.name())));
        }
    }

    void namesFromTheFileStayInTheWorkingFolder()
    {
        // Every name carries a directory part, so none survives: music, voice-over and the
        // picture's svgpath are all empty.
        LegacyIni ini("480", "640", "../../music.mp3", "/tmp/voice.mp3");
        ini.block({{13, "1"}, {1, "../star.svg"}});
        QVERIFY(pm.openProjectFile(archive("names.scbl", ini.bytes())));
        QCOMPARE(summary(), (QStringList{"640x480 music= vo=", "1:0:"}));
    }

    void failedImport_data()
    {
        QTest::addColumn<bool>("zipped");
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("an archive without setting.ini") << true << false << QByteArray();
        QTest::newRow("an empty setting.ini") << true << true << QByteArray();
        QTest::newRow("a setting.ini of 22 lines")
            << true << true << LegacyIni().lines.mid(0, 22).join("\r\n").toUtf8();
        QTest::newRow("a setting.ini that is no zip archive")
            << false << true << LegacyIni().block().bytes();
        QTest::newRow("an archive whose setting.ini is damaged")
            << true << true << QByteArray("damaged");
        // kMaxItems + 1 blocks, alternately starting slides: one more item than a project may
        // hold.
        LegacyIni tooMany;
        for (int i = 0; i <= DocumentMeasure::kMaxItems; ++i)
            tooMany.block({{13, i % 2 ? "0" : "1"}});
        QTest::newRow("a setting.ini of more items than any project holds")
            << true << true << tooMany.bytes();
        QTest::newRow("a setting.ini whose document would be larger than any project's")
            << true << true
            << QByteArray("1\n").repeated(int(DocumentMeasure::kMaxDocumentBytes / 8));
    }

    void failedImport()
    {
        QFETCH(bool, zipped);
        QFETCH(bool, withIni);
        QFETCH(QByteArray, ini);
        QString path = fixtures.filePath("broken.scbl");
        // The "damaged" row builds its archive by hand from raw entries.
        if (ini == "damaged") {
            // A sound file whose entry declares another CRC.
            const QByteArray text = LegacyIni().block({{13, "1"}}).bytes();
            ZipTools::RawEntry entry = ZipTools::sound("setting.ini", text);
            entry.crc ^= 1;
            QVERIFY(ZipTools::writeRaw(path, {entry, ZipTools::sound("star.svg", WorkingFiles::contents(star()))}));
        } else if (zipped) {
            path = archive("broken.scbl", ini, withIni);
            // The archive must hold exactly one setting.ini, so the failure lies in its content.
            if (withIni)
                QCOMPARE(ZipTools::list(path).count("setting.ini"), 1);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(ini);
        }
        // A project with items, so opening first asks whether to save it.
        QVERIFY(ProjectFixture::build(pm, pane, fixtures.path()));
        // Snapshots of the description, slide pointers, working folder and file path, each of
        // which must be unchanged after the failed open.
        const QStringList before = ProjectFixture::describe(pm, pane);
        const QList<Slide*> slidesBefore = pm.slides;
        const QStringList filesBefore = QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        FakePrompts prompts;
        const QStringList status = openThroughDialog(prompts, path);
        // The save question for the project with items, the file, and one box.
        QCOMPARE(prompts.asked.size(), 3);
        QCOMPARE(prompts.asked[2].kind, QString("critical"));
        QCOMPARE(prompts.asked[2].title, QString("Error in importing v2 file"));
        QCOMPARE(prompts.asked[2].text,
                 QString("There was an error in importing the older version file to this "
                         "version. Please contact support for more assistance."));
        // The project that was open stays, with its file.
        QCOMPARE(pm.slides, slidesBefore);
        QCOMPARE(ProjectFixture::describe(pm, pane), before);
        QCOMPARE(QDir(TEMP_WORK_PATH).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        QCOMPARE(pm.projectFilePath, fixtures.filePath("earlier.scb3"));
        // No completion status was sent for the failed open.
        QVERIFY(!status.contains("Project loading complete"));
    }

    void junkBlocksOpenWithoutACrash()
    {
        // Every entry of every block is some mix of digits, markers,
        // characters XML must escape and one it cannot hold at all.
        const QString alphabet = "0123456789-#<>&\"' x\x01" + kPart;
        // A fixed seed, so the junk is the same on every run.
        QRandomGenerator random(23);
        LegacyIni ini;
        // After the header: six whole blocks and a tail of 17 lines, too short to convert.
        for (int i = 0; i < 6 * LegacyProject::kBlockLines + 17; ++i) {
            QString line;
            for (int n = random.bounded(6); n > 0; --n)
                line += alphabet[random.bounded(alphabet.size())];
            ini.lines << line;
        }
        FakePrompts prompts;
        QVERIFY(pm.openProjectFile(archive("junk.scbl", ini.bytes())));
        QCOMPARE(prompts.asked.size(), 0);
        int items = 0;
        for (const Slide* slide : pm.slides)
            items += slide->itemList.size();
        // At least four items must open, though blocks whose kind or parts make no sense may be
        // dropped.
        QVERIFY(items >= 4);
        // The last slide is the active one after opening.
        QCOMPARE(pm.getActiveSlide(), pm.slides.last());
    }
};

QTEST_MAIN(TestLegacyProject)
#include "tst_legacyproject.moc"
