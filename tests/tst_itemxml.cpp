/*
 * Checks how items write themselves with getXML and read themselves back with fromXML. It covers
 * element names and order for text and picture items, round trips, and text elements without
 * colour and alignment. It also covers the rules for reading numbers and names, warnings for
 * numbers out of range, the bound on large pictures and the item factory. xmlOf and parse carry an
 * item to a DOM element and back, so each round trip is compared as written text. WarningCapture
 * collects the warnings logged while it lives, and slots filter them for "Item element".
 * initTestCase puts picture.svg in the working folder, so an item that names it loads a real
 * picture when read.
 */
#include "imageitem.h"
#include "itemfactory.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include "pictures.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

namespace {

// The warning lines logged while it lives.
class WarningCapture
{
public:
    // The list is static and shared: each new capture clears what any earlier one collected, then
    // installs its handler, keeping the handler it replaces so the destructor can restore it.
    WarningCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(previous); }
    // A copy of the lines so far; the capture keeps collecting after it.
    QStringList taken() const { return lines(); }

private:
    // A function-local static because the handler is a plain function pointer with no object to
    // store into.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    // Only warnings are kept; every other message is swallowed while a capture lives, not passed
    // on to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler previous;
};

} // namespace

// The item elements of the settings document, written and read back.
class TestItemXml : public QObject
{
    Q_OBJECT

    static QString xmlOf(BaseItem& item)
    {
        QString text;
        QXmlStreamWriter writer(&text);
        item.getXML(writer);
        return text;
    }

    // A parse error is not checked; it yields a null element, which the comparisons that follow
    // then fail on.
    static QDomElement parse(const QString& xml)
    {
        QDomDocument doc;
        doc.setContent(xml);
        return doc.documentElement();
    }

    // Every child node in document order, so comparisons check the order of the elements as well
    // as their names.
    static QStringList childNames(const QDomElement& element)
    {
        QStringList names;
        for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
            names << n.nodeName();
        return names;
    }

    // Distinct values for every common field, so a swapped field shows in the round trip. itempos
    // differs from x and y by one to prove that itemposx and itemposy are written from it, and
    // dragdirection 2 (Right) gives a text item a dragAngle of 90 when read.
    static void fillCommon(BaseItem& item)
    {
        item.itemindex = 3;
        item.x = -12;
        item.y = 40;
        item.width = 120;
        item.height = 80;
        item.rotation = 45;
        item.timebefore = 100;
        item.drawingtime = 3000;
        item.timeafter = 500;
        item.fadingtime = 250;
        item.svgpath = "picture.svg";
        item.resize = 7;
        item.itempos = QPoint(-13, 39);
        item.drawingmode = 3;
        item.dragdirection = 2;
    }

    // The order in which every item writes its common elements, before the elements of its own
    // type.
    const QStringList common{"itemindex", "x", "y", "width", "height", "rotation",
                             "timebefore", "drawingtime", "timeafter", "fadingtime", "svgpath",
                             "resize", "itemposx", "itemposy", "drawingmode", "dragdirection"};

private slots:
    // picture.svg is 120 by 80 with one stroked path, so an item read with it gets a natural width
    // of 120 and paths to draw.
    void initTestCase()
    {
        Utils::clearTemp();
        QFile svg(TEMP_WORK_PATH + "picture.svg");
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                  "<path d=\"M10 10 L110 10 L110 70\" stroke=\"black\" fill=\"none\"/></svg>");
    }

    void textItemElement()
    {
        TextItem item;
        fillCommon(item);
        // Markup characters, which the writer must escape and the reader must give back unchanged.
        item.text = "Hello <world> & \"you\"";
        item.font = "Arial";
        item.fontsize = 72;
        item.bold = true;
        item.textColor = "#ff8800";
        item.alignment = 132;
        const QDomElement e = parse(xmlOf(item));
        QCOMPARE(e.tagName(), QString("item"));
        QCOMPARE(e.attribute("type"), QString("0"));
        const QStringList own{"text", "font", "fontsize", "rtl", "bold", "italic", "textcolor", "alignment"};
        // The text item's own elements follow all the common ones.
        QCOMPARE(childNames(e), common + own);
        QCOMPARE(e.firstChildElement("text").text(), item.text);
        QCOMPARE(e.firstChildElement("fontsize").text(), QString("72"));
        QCOMPARE(e.firstChildElement("rtl").text(), QString("0"));
        QCOMPARE(e.firstChildElement("bold").text(), QString("1"));
        QCOMPARE(e.firstChildElement("italic").text(), QString("0"));

        TextItem back;
        back.fromXML(e);
        // Writing the read item gives the same text, so every written field is read back into the
        // member it came from.
        QCOMPARE(xmlOf(back), xmlOf(item));
        QCOMPARE(back.textColor, QString("#ff8800"));
        QCOMPARE(back.alignment, 132);
        QCOMPARE(back.dragAngle, 90); // read with direction 2
        QCOMPARE(back.naturalWidth, 120.0);
        QVERIFY(!back.paths.isEmpty());
        QVERIFY(!back.picture.isNull());
    }

    void imageItemElement()
    {
        ImageItem item;
        fillCommon(item);
        const QDomElement e = parse(xmlOf(item));
        QCOMPARE(e.attribute("type"), QString("1"));
        // A picture item writes the common elements and nothing of its own.
        QCOMPARE(childNames(e), common);
        ImageItem back;
        back.fromXML(e);
        QCOMPARE(xmlOf(back), xmlOf(item));
        QCOMPARE(back.dragAngle, 0); // the canvas sets it when it draws a drag
    }

    void olderTextElementWithoutColourAndAlignment()
    {
        const QString xml = "<item type=\"0\"><text>Hi</text><font>Serif</font><fontsize>20</fontsize>"
                            "<rtl>1</rtl><bold>0</bold><italic>1</italic><svgpath>picture.svg</svgpath>"
                            "<width>120</width><height>80</height></item>";
        TextItem item;
        // Without textcolor or alignment the colour reads as empty and the alignment as 0, so such
        // a text element still opens.
        item.fromXML(parse(xml));
        QCOMPARE(item.text, QString("Hi"));
        QCOMPARE(item.font, QString("Serif"));
        QCOMPARE(item.fontsize, 20);
        QVERIFY(item.rtl && !item.bold && item.italic);
        QCOMPARE(item.textColor, QString());
        QCOMPARE(item.alignment, 0);
    }

    // Width and x follow different rules: a real width is truncated, 120.9 to 120, while a real x
    // fails to parse as an integer and reads as 0. svgpath keeps only a bare file name; one with a
    // directory part reads as empty.
    void readRules_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("a real width is cut to whole pixels") << "<width>120.9</width>" << "width" << QVariant(120);
        QTest::newRow("a real x does not parse as an integer") << "<x>12.5</x>" << "x" << QVariant(0);
        QTest::newRow("garbage reads as 0") << "<rotation>abc</rotation>" << "rotation" << QVariant(0);
        QTest::newRow("a repeated element: the last wins")
            << "<timebefore>5</timebefore><timebefore>9</timebefore>" << "timebefore" << QVariant(9);
        QTest::newRow("an unknown element is passed over")
            << "<colour>red</colour><y>4</y>" << "y" << QVariant(4);
        QTest::newRow("names are matched with case") << "<X>5</X>" << "x" << QVariant(0);
        QTest::newRow("an empty element reads as 0") << "<resize/>" << "resize" << QVariant(0);
        QTest::newRow("order does not matter")
            << "<itemposy>7</itemposy><itemposx>6</itemposx>" << "itempos" << QVariant(QPoint(6, 7));
        QTest::newRow("a path is not a media name") << "<svgpath>../../etc/passwd</svgpath>" << "svgpath" << QVariant(QString());
        QTest::newRow("an absolute name neither") << "<svgpath>/tmp/x.svg</svgpath>" << "svgpath" << QVariant(QString());
        QTest::newRow("a bare name is kept") << "<svgpath>missing.svg</svgpath>" << "svgpath" << QVariant(QString("missing.svg"));
    }

    void readRules()
    {
        QFETCH(QString, children);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // Both item kinds come from the factory, showing that these rules hold for each kind
        // alike.
        for (int kind : {ITEM_TEXT, ITEM_IMAGE}) {
            QScopedPointer<BaseItem> item(ItemFactory::getItemObject(ITEM_TYPE(kind)));
            item->fromXML(parse("<item>" + children + "</item>"));
            // Maps the row's field name to the member; any name not listed falls through to
            // svgpath.
            const QVariant actual = field == "width" ? QVariant(item->width)
                                    : field == "x" ? QVariant(item->x)
                                    : field == "rotation" ? QVariant(item->rotation)
                                    : field == "timebefore" ? QVariant(item->timebefore)
                                    : field == "y" ? QVariant(item->y)
                                    : field == "resize" ? QVariant(item->resize)
                                    : field == "itempos" ? QVariant(item->itempos)
                                    : QVariant(item->svgpath);
            QCOMPARE(actual, value);
        }
    }

    // Bounds the rows trace: width and height are truncated and kept up to 100000, x is kept from
    // -100000 to 100000, and times from 0 to 86400000 ms, one day. resize has a bound that depends
    // on the item's size: 1000 passes on 100 by 100 but 1978 does not. dragdirection keeps any
    // int. An empty warned column means no warning is expected.
    void numbersOutOfRange_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("warned");

        QTest::newRow("width: infinite") << "<width>inf</width>" << "width" << 0 << "width";
        QTest::newRow("width: not a number") << "<width>nan</width>" << "width" << 0 << "width";
        QTest::newRow("width: 1e20") << "<width>1e20</width>" << "width" << 0 << "width";
        QTest::newRow("height: -1e20") << "<height>-1e20</height>" << "height" << 0 << "height";
        QTest::newRow("height: at the limit, cut") << "<height>100000.9</height>" << "height" << 100000 << "";
        QTest::newRow("height: past the limit") << "<height>100001</height>" << "height" << 0 << "height";
        QTest::newRow("x: past an int") << "<x>2147483648</x>" << "x" << 0 << "x";
        QTest::newRow("x: at the lower limit") << "<x>-100000</x>" << "x" << -100000 << "";
        QTest::newRow("x: past the limit") << "<x>100001</x>" << "x" << 0 << "x";
        QTest::newRow("itemposy: not an integer") << "<itemposy>1e5</itemposy>" << "itemposy" << 0 << "itemposy";
        QTest::newRow("rotation: far out") << "<rotation>-2147483647</rotation>" << "rotation" << 0 << "rotation";
        QTest::newRow("timebefore: negative") << "<timebefore>-1</timebefore>" << "timebefore" << 0 << "timebefore";
        QTest::newRow("drawingtime: a whole day") << "<drawingtime>86400000</drawingtime>" << "drawingtime" << 86400000 << "";
        QTest::newRow("drawingtime: past a day") << "<drawingtime>86400001</drawingtime>" << "drawingtime" << 0 << "drawingtime";
        QTest::newRow("fadingtime: not a number") << "<fadingtime>nan</fadingtime>" << "fadingtime" << 0 << "fadingtime";
        QTest::newRow("timeafter: largest int") << "<timeafter>2147483647</timeafter>" << "timeafter" << 0 << "timeafter";
        QTest::newRow("resize: two thousand million")
            << "<width>100</width><height>100</height><resize>2000000000</resize>" << "resize" << 0 << "resize";
        QTest::newRow("resize: infinite")
            << "<width>100</width><height>100</height><resize>inf</resize>" << "resize" << 0 << "resize";
        QTest::newRow("resize: within the bound")
            << "<width>100</width><height>100</height><resize>1000</resize>" << "resize" << 1000 << "";
        QTest::newRow("resize: past the bound for the item's size")
            << "<width>100</width><height>100</height><resize>1978</resize>" << "resize" << 0 << "resize";
        // resize comes first here, yet the width and height read after it still rule it out, so it
        // is judged once the whole element is read.
        QTest::newRow("resize: read before the size that rules it out")
            << "<resize>1500</resize><width>4000</width><height>10</height>" << "resize" << 0 << "resize";
        // A negative resize on an item already larger than the bound passes, so a shrinking resize
        // is not held to the bound for this size.
        QTest::newRow("resize: shrinking an item larger than the bound")
            << "<width>60000</width><height>60000</height><resize>-100</resize>" << "resize" << -100 << "";
        QTest::newRow("drawingmode: not a number") << "<drawingmode>x</drawingmode>" << "drawingmode" << 0 << "drawingmode";
        QTest::newRow("dragdirection: any int is kept") << "<dragdirection>-7</dragdirection>" << "dragdirection" << -7 << "";
    }

    // A number that is not finite or not within its field's range reads as 0,
    // with a warning that names the element.
    void numbersOutOfRange()
    {
        QFETCH(QString, children);
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(QString, warned);
        for (int kind : {ITEM_TEXT, ITEM_IMAGE}) {
            QScopedPointer<BaseItem> item(ItemFactory::getItemObject(ITEM_TYPE(kind)));
            WarningCapture warnings;
            item->fromXML(parse("<item>" + children + "</item>"));
            const QMap<QString, int> fields{
                {"width", item->width},           {"height", item->height},
                {"x", item->x},                   {"itemposy", item->itempos.y()},
                {"rotation", item->rotation},     {"timebefore", item->timebefore},
                {"drawingtime", item->drawingtime}, {"fadingtime", item->fadingtime},
                {"timeafter", item->timeafter},   {"resize", item->resize},
                {"drawingmode", item->drawingmode}, {"dragdirection", item->dragdirection}};
            QVERIFY(fields.contains(field));
            QCOMPARE(fields.value(field), value);
            // Filtering on "Item element" keeps out warnings from elsewhere; exactly one line must
            // name the rejected element in angle brackets.
            const QStringList lines = warnings.taken().filter("Item element");
            if (warned.isEmpty()) {
                QCOMPARE(lines, QStringList());
            } else {
                QCOMPARE(lines.size(), 1);
                QVERIFY2(lines[0].contains("<" + warned + ">"), qPrintable(lines[0]));
            }
        }
    }

    void textItemNumbers()
    {
        TextItem item;
        WarningCapture warnings;
        // Both bad elements warn: fontsize 1e30 reads as 0 and bold's text "yes" reads as false,
        // while the valid alignment is kept.
        item.fromXML(parse("<item type=\"0\"><fontsize>1e30</fontsize><bold>yes</bold>"
                           "<alignment>132</alignment></item>"));
        QCOMPARE(item.fontsize, 0);
        QVERIFY(!item.bold);
        QCOMPARE(item.alignment, 132);
        QCOMPARE(warnings.taken().filter("Item element").size(), 2);
    }

    // An item read with a picture far larger than the bound keeps its size and
    // gets a picture no larger than the bound.
    void largePictureReadBounded()
    {
        QFile svg(TEMP_WORK_PATH + "huge.svg");
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60000\" height=\"60000\">"
                  "<rect width=\"60000\" height=\"60000\" fill=\"#00ff00\"/></svg>");
        svg.close();
        ImageItem item;
        item.fromXML(parse("<item type=\"1\"><svgpath>huge.svg</svgpath><width>60000</width>"
                           "<height>60000</height><rotation>30</rotation></item>"));
        QCOMPARE(item.width, 60000);
        QCOMPARE(item.naturalWidth, 60000.0);
        // The picture is scaled down to the bound on both sides while the item keeps its size of
        // 60000; the green pixel at its centre shows the content was drawn into it rather than
        // left blank.
        QCOMPARE(item.picture.size(), QSize(BaseItem::kMaxPictureSide, BaseItem::kMaxPictureSide));
        const int c = BaseItem::kMaxPictureSide / 2;
        QCOMPARE(item.picture.toImage().pixelColor(c, c), QColor(Qt::green));
        QCOMPARE(item.paths.size(), 4);
    }

    // Each row's expected size keeps the picture's shape and fits within the 100000 a width or
    // height may hold: the declared 400000 by 100000 becomes 100000 by 25000, a quarter of each
    // side.
    void farReachingPictureReopensAsSaved_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("no declared size, strokes reaching 1.6e9 pixels")
            << TestPictures::farReachingSvg() << 100000 << 100000;
        QTest::newRow("declared 400000 x 100000")
            << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='400000' height='100000'>"
                          "<path d='M 0 0 L 400000 100000'/></svg>")
            << 100000 << 25000;
    }

    // A picture item saved and read again stands as it stood, whatever size
    // its file gives itself.
    void farReachingPictureReopensAsSaved()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, width);
        QFETCH(int, height);
        const QString file = TEMP_WORK_PATH + "far-source.svg";
        QFile svg(file);
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write(content);
        svg.close();
        ImageItem added;
        added.loadImage(file);
        // The position stays within the ±100000 the reader accepts: for 100000 by 100000, x is
        // -50000 and y is 240 - 100000 = -99760.
        added.x = added.itempos.rx() = -width / 2;
        added.y = added.itempos.ry() = 240 - height;
        const QString saved = xmlOf(added);

        WarningCapture warnings;
        ImageItem reopened;
        reopened.fromXML(parse(saved));
        // No element of what was saved is rejected when read.
        QCOMPARE(warnings.taken().filter("Item element"), QStringList());
        QCOMPARE(QSize(reopened.width, reopened.height), QSize(width, height));
        QCOMPARE(QSizeF(reopened.naturalWidth, reopened.naturalHeight), QSizeF(width, height));
        // Writing the reopened item gives back exactly the saved text.
        QCOMPARE(xmlOf(reopened), saved);
    }

    void missingMediaKeepsStoredSize()
    {
        ImageItem item;
        // svgpath names a file that is not in the working folder: no picture, no paths and no
        // natural width, but the stored width and height are kept.
        item.fromXML(parse("<item><svgpath>gone.svg</svgpath><width>50</width><height>40</height></item>"));
        QVERIFY(item.picture.isNull());
        QVERIFY(item.paths.isEmpty());
        QCOMPARE(item.naturalWidth, 0.0);
        QCOMPARE(item.width, 50);
        QCOMPARE(item.height, 40);
    }

    void factory()
    {
        QScopedPointer<BaseItem> text(ItemFactory::getItemObject(ITEM_TEXT));
        QScopedPointer<BaseItem> image(ItemFactory::getItemObject(ITEM_IMAGE));
        QScopedPointer<BaseItem> video(ItemFactory::getItemObject(ITEM_VIDEO));
        QVERIFY(dynamic_cast<TextItem*>(text.data()));
        QVERIFY(dynamic_cast<ImageItem*>(image.data()));
        QVERIFY(dynamic_cast<VideoItem*>(video.data()));
        // Each known type gives its own class; type 3 is none of them and gives null.
        QCOMPARE(ItemFactory::getItemObject(ITEM_TYPE(3)), nullptr);
    }
};

QTEST_MAIN(TestItemXml)
#include "tst_itemxml.moc"
