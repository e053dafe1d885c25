/*
 * Tests a slide widget and the column that lists slide widgets. A slide is filled with items, then
 * its timings, the placement of new items, item order, thumbnail painting, XML writing and
 * reading, and mouse selection are compared with fixed numbers. Settings live in static
 * ProjectSettings members and are reset before every test by init. The shared ProjectPane member
 * is told to show no slide at the end of tests that give it one, since those slides are locals
 * that die with the test.
 */
#include "imageitem.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "slidespane.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include <QDomDocument>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

// A slide: timings, placement of new items, item order, the thumbnail, its
// XML, and the column of thumbnails.
class TestSlide : public QObject
{
    Q_OBJECT

    ProjectPane pane;

    // Sets the four timings in milliseconds and returns the item, so it can go straight into
    // addItem.
    static BaseItem* timed(BaseItem* item, int before, int drawing, int fading, int after)
    {
        item->timebefore = before;
        item->drawingtime = drawing;
        item->fadingtime = fading;
        item->timeafter = after;
        return item;
    }

private slots:
    void initTestCase()
    {
        // Empties the temp folder, then writes a 101x60 SVG that the XML tests load by the
        // relative name pic.svg.
        Utils::clearTemp();
        QFile svg(TEMP_WORK_PATH + "pic.svg");
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"101\" height=\"60\">"
                  "<path d=\"M0 0 L100 50\" stroke=\"black\"/></svg>");
    }

    void init()
    {
        // Tests change the static canvas size and mode; resetting them here keeps one test's
        // values out of the next.
        ProjectSettings::resetCanvasDefaults();
        ProjectSettings::m_currentMode = MODE_EDIT;
    }

    void timings()
    {
        Slide slide;
        // The first item lasts 0 + 3000 + 500 + 500 = 4000 ms. The second lasts 5000 ms and starts
        // at 4000. The clip adds its 5000 ms length to its 1000 ms of timings, lasting 6000 ms
        // from 9000.
        slide.addItem(timed(new ImageItem(), 0, 3000, 500, 500));
        slide.addItem(timed(new TextItem(), 1000, 3000, 500, 500));
        auto* clip = new VideoItem();
        clip->videoduration = 5000;
        slide.addItem(timed(clip, 0, 0, 500, 500));
        QCOMPARE(slide.updateTimings(), 9000 + 6000);
        QCOMPARE(slide.duration, 15000);
        QCOMPARE(slide.itemList[0]->startTime, 0);
        QCOMPARE(slide.itemList[1]->startTime, 4000);
        QCOMPARE(slide.itemList[2]->startTime, 9000);
        // A slide with no items lasts 0.
        Slide empty;
        QCOMPARE(empty.updateTimings(), 0);
    }

    void longSlideIsHeldAtADay_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("timing");
        QTest::addColumn<int>("clipLength");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("lastStart");
        QTest::addColumn<bool>("held");

        // 86,400,000 ms.
        const int day = 24 * 60 * 60 * 1000;
        // Seven items of four day-long timings would sum to 28 days, 2,419,200,000 ms, past the
        // largest int. The row checks the held value, not a wrapped one.
        QTest::newRow("seven items of a day in every timing") << 7 << day << -1 << day << day << true;
        QTest::newRow("seven clips of a day in every timing and length") << 7 << day << day << day << day << true;
        // Each item lasts four timings of day/8, which is day/2, plus a 1 ms clip. Two come to day
        // + 2, which is held at day. The second item starts at day/2 + 1.
        QTest::newRow("just past a day") << 2 << day / 8 << 1 << day << day / 2 + 1 << true;
        // With 0 ms clips the sum is exactly a day, so nothing is held and no warning is logged.
        QTest::newRow("exactly a day") << 2 << day / 8 << 0 << day << day / 2 << false;
        // Four day-long timings plus a day-long clip are held at a day, and the only item starts
        // at 0.
        QTest::newRow("one clip of the largest timings a file may hold") << 1 << day << day << day << 0 << true;
    }

    // Each timing of a file may reach a day, and a slide may hold any number
    // of items: the slide lasts a day at most, and no item starts after it.
    void longSlideIsHeldAtADay()
    {
        QFETCH(int, items);
        QFETCH(int, timing);
        QFETCH(int, clipLength);
        QFETCH(int, duration);
        QFETCH(int, lastStart);
        QFETCH(bool, held);
        Slide slide;
        const auto make = [&]() -> BaseItem* {
            if (clipLength < 0)
                return new ImageItem();
            auto* clip = new VideoItem();
            clip->videoduration = clipLength;
            return clip;
        };
        for (int i = 0; i < items; ++i)
            slide.addItem(timed(make(), timing, timing, timing, timing));
        // The warning is declared only for rows that exceed a day, where it must appear.
        if (held)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("held at a day"));
        QCOMPARE(slide.updateTimings(), duration);
        QCOMPARE(slide.duration, duration);
        QCOMPARE(slide.itemList.last()->startTime, lastStart);
        // Every start lies within the held duration.
        for (const BaseItem* item : qAsConst(slide.itemList))
            QVERIFY(item->startTime >= 0 && item->startTime <= duration);
    }

    void placementAndDefaults_data()
    {
        QTest::addColumn<int>("paneWidth");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sketch");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("itemposX");
        QTest::addColumn<int>("drawingtime");
        QTest::newRow("odd widget: x and itempos agree") << 661 << int(ITEM_IMAGE) << true << 280 << 280 << 3000;
        QTest::newRow("even widget, odd item: itempos one less") << 660 << int(ITEM_IMAGE) << true << 280 << 279 << 3000;
        QTest::newRow("a plain clip draws for 0 ms") << 660 << int(ITEM_VIDEO) << false << 280 << 279 << 0;
        QTest::newRow("a sketch clip draws for 3000 ms") << 660 << int(ITEM_VIDEO) << true << 280 << 279 << 3000;
    }

    void placementAndDefaults()
    {
        QFETCH(int, paneWidth);
        QFETCH(int, kind);
        QFETCH(bool, sketch);
        QFETCH(int, x);
        QFETCH(int, itemposX);
        QFETCH(int, drawingtime);
        pane.resize(paneWidth, 500);
        Slide slide;
        // OnAddItem places the new item relative to this pane.
        slide.projectPane = &pane;
        // An existing item, so that the new one gets index 1.
        slide.addItem(new ImageItem());
        BaseItem* item = kind == ITEM_VIDEO ? static_cast<BaseItem*>(new VideoItem()) : new ImageItem();
        if (kind == ITEM_VIDEO)
            static_cast<VideoItem*>(item)->issketchvideo = sketch;
        item->width = 101;
        item->height = 60;
        // The expected values centre the item. (661 - 101) / 2 is exactly 280, while (660 - 101) /
        // 2 is 279.5, shown as 280 in x and 279 in itempos. Vertically, (500 - 60) / 2 = 220. Only
        // a clip that is not a sketch gets 0 ms of drawing.
        slide.OnAddItem(item);
        QCOMPARE(item->itemindex, 1);
        QCOMPARE(item->x, x);
        QCOMPARE(item->itempos.x(), itemposX);
        QCOMPARE(item->y, 250 - 30);
        QCOMPARE(item->itempos.y(), 220);
        QCOMPARE(item->timebefore, 0);
        QCOMPARE(item->drawingtime, drawingtime);
        QCOMPARE(item->fadingtime, 500);
        QCOMPARE(item->timeafter, 500);
        QCOMPARE(slide.itemList.last(), item);
    }

    void itemOrder()
    {
        Slide slide;
        BaseItem* a = new ImageItem();
        BaseItem* b = new ImageItem();
        BaseItem* c = new ImageItem();
        for (BaseItem* i : {a, b, c})
            slide.addItem(i);
        ImageItem stranger;
        // "Up" moves an item one place towards the end of the list and "down" one place towards
        // the front. The end items do not move, and an item not on the slide changes nothing.
        slide.moveActiveItemUp(c);        // last: stays
        slide.moveActiveItemDown(a);      // first: stays
        slide.moveActiveItemUp(&stranger); // not on the slide
        QCOMPARE(slide.itemList, (QList<BaseItem*>{a, b, c}));
        slide.moveActiveItemUp(a);
        QCOMPARE(slide.itemList, (QList<BaseItem*>{b, a, c}));
        slide.moveActiveItemDown(c);
        QCOMPARE(slide.itemList, (QList<BaseItem*>{b, c, a}));
    }

    void thumbnailGeometry_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("height");
        QTest::newRow("640x480") << QSize(640, 480) << 96;
        QTest::newRow("1280x720") << QSize(1280, 720) << 72;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 67;
        QTest::newRow("narrower than the thumbnail") << QSize(100, 100) << 100;
    }

    void thumbnailGeometry()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, height);
        ProjectSettings::nCanvasWidth = canvas.width();
        ProjectSettings::nCanvasHeight = canvas.height();
        // The expected heights are taken from the data rows.
        QCOMPARE(Slide::thumbnailHeight(), height);

        Slide slide;
        slide.slideIndex = 2;
        slide.selected = true;
        QPixmap picture(50, 50);
        picture.fill(Qt::blue);
        slide.thumbnail = picture;
        // A 120x135 slide: the thumbnail square above, and the caption below y = 120.
        slide.resize(120, 135);
        const QImage shot = slide.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture is centred in a 116-pixel square; for 640x480, (116 - 96) / 2 = 10.
        const int top = (116 - height) / 2;
        // A selected slide has a red frame on its outer pixels.
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(Qt::red));  // selected frame
        QCOMPARE(QColor(shot.pixel(1, 60)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(60, top + 1)), QColor(Qt::blue));
        QCOMPARE(QColor(shot.pixel(60, top + height - 2)), QColor(Qt::blue));
        // Grey above and below the picture is checked only where the band leaves room. The picture
        // spans x = 2 to 117, as the blue at x = 3 and x = 117 shows.
        if (top > 3)
            QCOMPARE(QColor(shot.pixel(60, top - 2)), QColor(Qt::gray));
        if (top + height < 116)
            QCOMPARE(QColor(shot.pixel(60, top + height + 1)), QColor(Qt::gray));
        QCOMPARE(QColor(shot.pixel(3, 60)), QColor(Qt::blue));
        QCOMPARE(QColor(shot.pixel(117, 60)), QColor(Qt::blue));

        slide.selected = false;
        const QImage plain = slide.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // An unselected slide's frame is black.
        QCOMPARE(QColor(plain.pixel(0, 0)), QColor(Qt::black));
        // The caption under the square: some dark text pixels.
        int dark = 0;
        // Counts pixels darker than 100 in the caption strip.
        for (int y = 120; y < 135; ++y)
            for (int x = 0; x < 120; ++x)
                dark += qGray(plain.pixel(x, y)) < 100;
        QVERIFY(dark > 10);
    }

    // Painting any thumbnail in edit mode first grabs the canvas into the
    // thumbnail of the canvas slide, which need not be the one painted.
    void thumbnailRefreshRule()
    {
        // The pane needs a size for its canvas to be grabbed.
        pane.resize(700, 540);
        Slide shown, other;
        shown.projectPane = other.projectPane = &pane;
        for (Slide* s : {&shown, &other})
            s->resize(120, 135);
        pane.showSlide(&shown);

        ProjectSettings::bgColor = "#00ff00";
        // Painting the other slide refreshes the shown slide's thumbnail, at 116x96, and leaves
        // its own empty.
        other.grab();
        QCOMPARE(shown.thumbnail.size(), QSize(116, 96));
        QVERIFY(other.thumbnail.isNull());
        const QImage green = shown.thumbnail.toImage();
        QCOMPARE(green.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(green.pixelColor(115, 95), QColor(Qt::green));

        // Not while the canvas plays.
        ProjectSettings::bgColor = "#ff0000";
        // In preview and export painting does not refresh, so the thumbnail keeps the earlier
        // green.
        for (int mode : {int(MODE_PREVIEW), int(MODE_EXPORT)}) {
            ProjectSettings::m_currentMode = mode;
            other.grab();
            shown.grab();
            QCOMPARE(shown.thumbnail.toImage().pixelColor(58, 48), QColor(Qt::green));
        }

        // The painted thumbnail of the canvas slide shows the canvas as it is now.
        ProjectSettings::m_currentMode = MODE_EDIT;
        ProjectSettings::bgColor = "#0000ff";
        // Painting the canvas slide refreshes its thumbnail first, so the painted picture is
        // already blue.
        const QImage painted = shown.grab().toImage();
        QCOMPARE(painted.pixelColor(60, 60), QColor(Qt::blue));
        QCOMPARE(shown.thumbnail.toImage().pixelColor(58, 48), QColor(Qt::blue));

        // Another slide on the canvas: its thumbnail is the one refreshed.
        pane.showSlide(&other);
        ProjectSettings::bgColor = "#ffff00";
        shown.grab();
        QCOMPARE(other.thumbnail.toImage().pixelColor(58, 48), QColor(Qt::yellow));
        QCOMPARE(shown.thumbnail.toImage().pixelColor(58, 48), QColor(Qt::blue));
        // Leaves the shared pane pointing at no slide before the local slides die.
        pane.showSlide(nullptr);
    }

    void thumbnailKeptAtItsShownSize_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("640x480") << QSize(640, 480);
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    // Every slide keeps its thumbnail: at the size the column shows it, not
    // at the canvas size. The column shows the same picture as a whole grab
    // of the canvas drawn scaled into its place.
    void thumbnailKeptAtItsShownSize()
    {
        QFETCH(QSize, canvas);
        ProjectSettings::nCanvasWidth = canvas.width();
        ProjectSettings::nCanvasHeight = canvas.height();
        ProjectSettings::bgColor = "#20a0e0";
        ProjectPane canvasPane;
        canvasPane.resize(canvas + QSize(40, 30));
        Slide slide;
        slide.projectPane = &canvasPane;
        slide.resize(120, 135);
        // Fine detail that a scaled drawing blends: one-pixel stripes.
        QFile svg(TEMP_WORK_PATH + "stripes.svg");
        QVERIFY(svg.open(QIODevice::WriteOnly));
        QByteArray stripes =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"301\" height=\"200\">";
        // 151 stripes one pixel wide in every other column across 301 pixels.
        for (int x = 0; x < 301; x += 2)
            stripes += "<rect x=\"" + QByteArray::number(x)
                       + "\" width=\"1\" height=\"200\" fill=\"#c01010\"/>";
        svg.write(stripes + "</svg>");
        svg.close();
        auto* item = new ImageItem();
        item->loadImage(svg.fileName());
        slide.OnAddItem(item);
        canvasPane.showSlide(&slide);

        // Painting refreshes the slide's stored thumbnail at 116 x th.
        const QImage shown = slide.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int th = Slide::thumbnailHeight();
        QCOMPARE(slide.thumbnail.size(), QSize(116, th));

        QImage expected(116, th, QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            // The expected picture is the whole canvas grab scaled down smoothly in one step.
            painter.drawPixmap(expected.rect(), canvasPane.grab(canvasPane.canvasRect()));
        }
        // The picture sits 2 pixels in from the left, is centred vertically, and must match
        // exactly.
        QCOMPARE(shown.copy(2, (116 - th) / 2, 116, th), expected);
        canvasPane.showSlide(nullptr);
    }

    void slideElement()
    {
        Slide slide;
        auto* text = new TextItem();
        text->svgpath = "pic.svg";
        text->text = "Hi";
        slide.addItem(text);
        auto* image = new ImageItem();
        image->svgpath = "pic.svg";
        slide.addItem(image);
        QString xml;
        QXmlStreamWriter writer(&xml);
        // getXML returns the svgpath of each item in order, keeping duplicates.
        const QStringList files = slide.getXML(writer);
        QCOMPARE(files, (QStringList{"pic.svg", "pic.svg"}));

        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        QCOMPARE(doc.documentElement().tagName(), QString("slide"));
        // The items element is the first child of the slide element.
        const QDomElement items = doc.documentElement().firstChildElement();
        QCOMPARE(items.tagName(), QString("items"));
        QCOMPARE(items.childNodes().count(), 2);

        Slide back;
        // fromXML takes the items element, not the slide element.
        back.fromXML(items);
        QCOMPARE(back.itemList.size(), 2);
        QCOMPARE(back.itemList[0]->itemType, ITEM_TEXT);
        QCOMPARE(static_cast<TextItem*>(back.itemList[0])->text, QString("Hi"));
        QCOMPARE(back.itemList[1]->itemType, ITEM_IMAGE);
        // The picture is loaded again from pic.svg in the temp folder.
        QVERIFY(!back.itemList[1]->picture.isNull());
    }

    void readingSkipsUnknownKindsAndNonElements()
    {
        QDomDocument doc;
        // Type 0 reads back as text and type 1 as an image; 3 is not a kind, and the comment node
        // is not an element.
        QVERIFY(doc.setContent(QString("<items><item type=\"0\"><svgpath>pic.svg</svgpath></item>"
                                       "<!-- a note --><item type=\"3\"/><item type=\"1\"/></items>")));
        Slide slide;
        QSignalSpy status(&slide, &Slide::updateStatus);
        slide.fromXML(doc.documentElement());
        QCOMPARE(slide.itemList.size(), 2);
        QCOMPARE(slide.itemList[0]->itemType, ITEM_TEXT);
        QCOMPARE(slide.itemList[1]->itemType, ITEM_IMAGE);
        QCOMPARE(status.size(), 2);
        // One status is sent per loaded item. The first number counts items loaded so far; "of 4"
        // counts all four child nodes, the comment included.
        QCOMPARE(status[0][0].toString(), QString("Loaded 1 item of 4"));
        QCOMPARE(status[1][0].toString(), QString("Loaded 2 item of 4"));
    }

    void unknownItemTypeIsSkippedWithAWarning_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("one past the kinds") << "3";
        QTest::newRow("negative") << "-1";
        QTest::newRow("far out") << "1000";
        // Out-of-range types below, just above and far above the known kinds.
        QTest::newRow("the largest int") << "2147483647";
    }

    void unknownItemTypeIsSkippedWithAWarning()
    {
        QFETCH(QString, type);
        QDomDocument doc;
        QVERIFY(doc.setContent("<items><item type=\"" + type + "\"><svgpath>pic.svg</svgpath>"
                               "</item><item type=\"1\"><svgpath>pic.svg</svgpath></item></items>"));
        Slide slide;
        QSignalSpy status(&slide, &Slide::updateStatus);
        // The warning quotes the type exactly as the file gives it.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("Item of unknown type \"%1\" skipped").arg(type)));
        slide.fromXML(doc.documentElement());
        QCOMPARE(slide.itemList.size(), 1);
        QCOMPARE(slide.itemList[0]->itemType, ITEM_IMAGE);
        QCOMPARE(status.size(), 1);
        // Both items are counted in "of 2", though only one is loaded.
        QCOMPARE(status[0][0].toString(), QString("Loaded 1 item of 2"));
    }

    void clickSelectsOnlyInEditMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("selects");
        QTest::newRow("edit") << int(MODE_EDIT) << true;
        QTest::newRow("preview") << int(MODE_PREVIEW) << false;
        QTest::newRow("export") << int(MODE_EXPORT) << false;
    }

    void clickSelectsOnlyInEditMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, selects);
        Slide slide;
        slide.projectPane = &pane;
        slide.slideIndex = 4;
        // Non-zero, so the rewind to 0 on selection can be seen.
        pane.currentTime = 1234;
        ProjectSettings::m_currentMode = mode;
        QSignalSpy selected(&slide, &Slide::slideSelected);
        QTest::mouseClick(&slide, Qt::LeftButton, {}, QPoint(60, 60));
        ProjectSettings::m_currentMode = MODE_EDIT;
        QCOMPARE(selected.count(), selects ? 1 : 0);
        QCOMPARE(slide.selected, selects);
        QCOMPARE(pane.currentSlide == &slide, selects);
        // Selecting a slide in edit mode rewinds the pane to its start.
        if (selects)
            QCOMPARE(pane.currentTime, 0.0);
        pane.showSlide(nullptr);
    }

    void column()
    {
        SlidesPane column;
        SlidesContainer* container = column.container;
        QCOMPARE(column.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(column.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QList<Slide*> slides;
        for (int i = 0; i < 4; ++i) {
            auto* s = new Slide(container);
            s->slideIndex = i;
            container->append(s);
            slides << s;
        }
        // Four slides fix the container at 600 pixels, 150 each; after one is deleted, three give
        // 450.
        QCOMPARE(container->minimumHeight(), 600);
        QCOMPARE(container->maximumHeight(), 600);
        column.resize(170, 400);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        // Swaps the first two slides in the layout.
        container->moveSlideDown(slides[0], slides[1]);
        QLayout* layout = container->layout();
        QCOMPARE(layout->itemAt(0)->widget(), slides[1]);
        QCOMPARE(layout->itemAt(1)->widget(), slides[0]);
        QCOMPARE(layout->itemAt(0)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        QCOMPARE(layout->itemAt(1)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        // Lets the layout apply its new positions before the y values are compared.
        QApplication::processEvents();
        QCOMPARE(slides[1]->y() < slides[0]->y(), true);

        container->deleteSlide(slides[3]);
        // deleteSlide only takes the slide out of the column; the widget is deleted here.
        delete slides[3];
        QCOMPARE(container->height(), 450);
        // reset brings the content height back to 0.
        container->reset();
        QCOMPARE(container->contentHeight, 0);
    }

    void columnMoveUp_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("the last slide up") << 2 << QList<int>{0, 2, 1};
        QTest::newRow("the second slide up to the top") << 1 << QList<int>{1, 0, 2};
    }

    // The container swaps a slide with the one before it, while the slides
    // still hold their old indexes: the controller renumbers them afterwards.
    void columnMoveUp()
    {
        QFETCH(int, moved);
        QFETCH(QList<int>, order);
        SlidesPane column;
        SlidesContainer* container = column.container;
        QList<Slide*> slides;
        for (int i = 0; i < 3; ++i) {
            auto* s = new Slide(container);
            s->slideIndex = i;
            container->append(s);
            slides << s;
        }
        column.resize(170, 600);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        // The moved slide and the one before it trade places.
        container->moveSlideUp(slides[moved], slides[moved - 1]);
        QApplication::processEvents();
        QLayout* layout = container->layout();
        QCOMPARE(layout->count(), 3);
        for (int position = 0; position < 3; ++position) {
            QLayoutItem* entry = layout->itemAt(position);
            QCOMPARE(entry->widget(), slides[order[position]]);
            QCOMPARE(entry->alignment(), Qt::AlignHCenter | Qt::AlignTop);
            if (position > 0)
                QVERIFY(slides[order[position - 1]]->y() < entry->widget()->y());
        }
        // The places themselves stay as they were: evenly spaced, centred.
        const int step = slides[order[1]]->y() - slides[order[0]]->y();
        QCOMPARE(slides[order[2]]->y() - slides[order[1]]->y(), step);
        for (Slide* s : qAsConst(slides))
            QCOMPARE(s->x(), slides[0]->x());
        // A slide's left edge plus 60 lies within a pixel of the container's middle.
        QVERIFY(qAbs(slides[0]->x() + 60 - container->width() / 2) <= 1);
        // Three slides at 150 pixels each, as in the column test.
        QCOMPARE(container->height(), 450);
    }
};

QTEST_MAIN(TestSlide)
#include "tst_slide.moc"
