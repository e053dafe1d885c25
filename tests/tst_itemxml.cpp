#include "imageitem.h"
#include "itemfactory.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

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

    static QDomElement parse(const QString& xml)
    {
        QDomDocument doc;
        doc.setContent(xml);
        return doc.documentElement();
    }

    static QStringList childNames(const QDomElement& element)
    {
        QStringList names;
        for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
            names << n.nodeName();
        return names;
    }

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

    const QStringList common{"itemindex", "x", "y", "width", "height", "rotation",
                             "timebefore", "drawingtime", "timeafter", "fadingtime", "svgpath",
                             "resize", "itemposx", "itemposy", "drawingmode", "dragdirection"};

private slots:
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
        QCOMPARE(childNames(e), common + own);
        QCOMPARE(e.firstChildElement("text").text(), item.text);
        QCOMPARE(e.firstChildElement("fontsize").text(), QString("72"));
        QCOMPARE(e.firstChildElement("rtl").text(), QString("0"));
        QCOMPARE(e.firstChildElement("bold").text(), QString("1"));
        QCOMPARE(e.firstChildElement("italic").text(), QString("0"));

        TextItem back;
        back.fromXML(e);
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
        item.fromXML(parse(xml));
        QCOMPARE(item.text, QString("Hi"));
        QCOMPARE(item.font, QString("Serif"));
        QCOMPARE(item.fontsize, 20);
        QVERIFY(item.rtl && !item.bold && item.italic);
        QCOMPARE(item.textColor, QString());
        QCOMPARE(item.alignment, 0);
    }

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
        for (int kind : {ITEM_TEXT, ITEM_IMAGE}) {
            QScopedPointer<BaseItem> item(ItemFactory::getItemObject(ITEM_TYPE(kind)));
            item->fromXML(parse("<item>" + children + "</item>"));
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

    void missingMediaKeepsStoredSize()
    {
        ImageItem item;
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
        QCOMPARE(ItemFactory::getItemObject(ITEM_TYPE(3)), nullptr);
    }
};

QTEST_MAIN(TestItemXml)
#include "tst_itemxml.moc"
