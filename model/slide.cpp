/*
 * A Slide is one thumbnail in the slide list and owns its items, deleting them on destruction
 * together with its properties window. Items enter through OnAddItem (with a default place and
 * timings), addItem or fromXML, and all go through takeItem, which hooks their selection signal.
 * After each add or remove, the picture budget is split evenly over the items again. updateTimings
 * lays the items end to end and sets each start time, and the context-menu commands act only in
 * edit mode.
 */
#include "slide.h"

#include "baseitem.h"
#include "itemfactory.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "prompts.h"
#include "utils.h"
#include "videoitem.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QFile>
#include <QPainter>

Slide::Slide(QWidget* parent)
    : QWidget(parent)
    , contextMenu(this)
{
    orderUpAction = contextMenu.addAction(QIcon(":/res/16.order.up.png"), "Order Up");
    orderDownAction = contextMenu.addAction(QIcon(":/res/16.order.down.png"), "Order Down");
    deleteAction = contextMenu.addAction(QIcon(":/res/16.delete.png"), "Delete");
    // A 120x120 framed thumbnail plus a 15-pixel caption row, as paintEvent draws them.
    setMinimumSize(120, 135);
    setMaximumSize(120, 135);
    // Closing the widget deletes it, and with it every item in itemList.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(orderUpAction, &QAction::triggered, this, &Slide::OnMoveSlideUp);
    connect(orderDownAction, &QAction::triggered, this, &Slide::OnMoveSlideDown);
    connect(deleteAction, &QAction::triggered, this, &Slide::OnDeleteSlide);
}

Slide::~Slide()
{
    qDeleteAll(itemList);
    itemList.clear();
    // propertiesWindow has no parent, so the slide deletes it itself.
    delete propertiesWindow;
}

void Slide::showOnCanvas()
{
    if (projectPane) {
        projectPane->showSlide(this);
        // The canvas paints the new slide before the thumbnail grabs it.
        projectPane->repaint();
    }
}

void Slide::setSelected(bool isSelected)
{
    // Deselecting only clears the flag and repaints; selecting also announces the index and shows
    // the slide.
    selected = isSelected;
    if (isSelected) {
        emit slideSelected(slideIndex);
        showOnCanvas();
    }
    update();
}

int Slide::updateTimings()
{
    // Summed in 64 bits: seven items of a day in each timing pass the int range.
    qint64 total = 0;
    // Example: items with timings 0+3000+500+500 and 0+2000+500+500 start at 0 and 4000, and the
    // slide lasts 7000 ms; a video item adds its video duration after its four timings.
    for (BaseItem* item : qAsConst(itemList)) {
        // An item that would start after the slide's end never plays.
        item->startTime = int(qMin<qint64>(total, kMaxDuration));
        total += qint64(item->timebefore) + item->drawingtime + item->fadingtime + item->timeafter;
        if (item->itemType == ITEM_VIDEO)
            total += static_cast<VideoItem*>(item)->videoduration;
    }
    if (total > kMaxDuration)
        qWarning().noquote() << QString("Slide %1 would last %2 ms: held at a day")
                                    .arg(slideIndex + 1)
                                    .arg(total);
    duration = heldDuration(total);
    return duration;
}

int Slide::heldDuration(qint64 sum)
{
    // A sum below zero holds at 0.
    return int(qBound<qint64>(0, sum, kMaxDuration));
}

void Slide::OnAddItem(BaseItem* item)
{
    item->itemindex = itemList.size();
    const int pw = projectPane ? projectPane->width() : 0;
    const int ph = projectPane ? projectPane->height() : 0;
    // Centred in the pane; without a pane the item sits at minus half its size. Example: a pane of
    // 800x600 and an item of 200x100 give x 300 and y 250. itempos halves after subtracting, so
    // with width 201 x is 300 and itempos.x is 299.
    item->x = pw / 2 - item->width / 2;
    item->y = ph / 2 - item->height / 2;
    item->timebefore = 0;
    item->drawingtime = 3000;
    if (item->itemType == ITEM_VIDEO && !static_cast<VideoItem*>(item)->issketchvideo)
        item->drawingtime = 0;
    item->fadingtime = 500;
    item->timeafter = 500;
    item->itempos = QPoint((pw - item->width) / 2, (ph - item->height) / 2);
    addItem(item);
}

void Slide::addItem(BaseItem* item)
{
    // Appended first, so pictureShare already counts the new item; fitPictures then brings every
    // other item's allowance to the same share, budget/4 when a fourth item comes.
    takeItem(item);
    item->setPictureAllowance(pictureShare());
    item->update(true);
    fitPictures();
}

void Slide::removeItem(BaseItem* item)
{
    // The item is neither deleted nor disconnected, and the slide no longer deletes it; the items
    // left get a larger share.
    itemList.removeAll(item);
    fitPictures();
}

void Slide::takeItem(BaseItem* item)
{
    itemList.append(item);
    // Any item's selection change clears every item's selected flag through OnSelectionChanged.
    connect(item, &BaseItem::selectionChanged, this, &Slide::OnSelectionChanged);
}

void Slide::moveActiveItemUp(BaseItem* item)
{
    const int i = itemList.indexOf(item);
    // The last item, or one not in the list, stays where it is.
    if (i >= 0 && i < itemList.size() - 1)
        itemList.swapItemsAt(i, i + 1);
}

void Slide::moveActiveItemDown(BaseItem* item)
{
    const int i = itemList.indexOf(item);
    // The first item, or one not in the list, stays where it is.
    if (i > 0)
        itemList.swapItemsAt(i, i - 1);
}

QStringList Slide::getXML(QXmlStreamWriter& writer)
{
    // The media files the items name, in item order and with repeats: a video's file, plus its SVG
    // for a sketch video, and every other item's SVG.
    QStringList files;
    writer.writeStartElement("slide");
    writer.writeStartElement("items");
    for (BaseItem* item : qAsConst(itemList)) {
        item->getXML(writer);
        if (item->itemType == ITEM_VIDEO) {
            auto* video = static_cast<VideoItem*>(item);
            files << video->videofilename;
            if (video->issketchvideo)
                files << video->svgpath;
        } else {
            files << item->svgpath;
        }
    }
    writer.writeEndElement();
    writer.writeEndElement();
    return files;
}

namespace {

// The kind of an item element as the reader takes it; -1 for a node that
// makes no item.
int readItemType(const QDomNode& node)
{
    // Comments and text between the items are not items.
    if (!node.isElement())
        return -1;
    // toInt gives 0 for a missing or non-numeric attribute, so such an element counts as kind 0
    // whenever isItemType accepts 0.
    const int type = node.toElement().attribute("type").toInt();
    return isItemType(type) ? type : -1;
}

} // namespace

QDomNode Slide::itemsOf(const QDomNode& slide)
{
    // The first child, which getXML writes as the items element.
    return slide.firstChild();
}

bool Slide::makesItem(const QDomNode& child)
{
    return readItemType(child) >= 0;
}

void Slide::fromXML(QDomNode node)
{
    const QDomNodeList children = node.childNodes();
    const int total = children.count();
    // Each item renders its picture as it is read: within its share of the
    // budget among all the slide's items, known before the first is read.
    int items = itemList.size();
    // Example: two items held and three item elements read give five items, so each gets a fifth
    // of the budget.
    for (int i = 0; i < total; ++i)
        items += makesItem(children.at(i)) ? 1 : 0;
    const qint64 share = shareOf(pictureBudget, items);
    for (int i = 0; i < total; ++i) {
        const QDomNode child = children.at(i);
        qDebug() << QString("\"%1\"").arg(child.nodeName());
        const int type = readItemType(child);
        // Text and comment nodes are skipped quietly, and elements of an unknown type with a
        // warning.
        if (type < 0) {
            if (child.isElement())
                qWarning() << "Item of unknown type" << child.toElement().attribute("type")
                           << "skipped";
            continue;
        }
        BaseItem* item = ItemFactory::getItemObject(ITEM_TYPE(type));
        if (!item)
            continue;
        // Set before fromXML, because reading renders the picture.
        item->setPictureAllowance(share);
        // The reader renders the picture it read: rendering it once more
        // would make the same picture again.
        item->fromXML(child);
        // takeItem, not addItem: the share already counts every item, so no fitPictures is needed.
        takeItem(item);
        // The count includes items held before, and the total counts every child node, items or
        // not.
        emit updateStatus("Loaded " + QString::number(itemList.size()) + " item of "
                          + QString::number(total));
    }
}

void Slide::setBackground(QString path)
{
    if (path.isEmpty()) {
        background.clear();
        return;
    }
    // The picture is copied into the working folder under a time-stamped "bg-" name, and
    // background holds that name, not the source path.
    const QString name = Utils::getSecondsName("bg-", ".jpg");
    QFile::copy(path, TEMP_WORK_PATH + name);
    background = name;
}

void Slide::setHand(QString path)
{
    drawHand = path;
}

void Slide::releasePictures()
{
    for (BaseItem* item : qAsConst(itemList))
        item->releasePicture();
}

void Slide::restorePictures()
{
    for (BaseItem* item : qAsConst(itemList))
        item->restorePicture();
}

qint64 Slide::shareOf(qint64 budget, int items)
{
    // Zero items count as one, and integer division drops the remainder: 1000 over 3 gives 333
    // each.
    return budget / qMax(1, items);
}

qint64 Slide::pictureShare() const
{
    return shareOf(pictureBudget, itemList.size());
}

void Slide::fitPictures()
{
    const qint64 share = pictureShare();
    for (BaseItem* item : qAsConst(itemList))
        item->setPictureAllowance(share);
}

qint64 Slide::pictureBytes() const
{
    qint64 bytes = 0;
    for (const BaseItem* item : itemList)
        bytes += item->pictureBytes();
    return bytes;
}

QSize Slide::thumbnailSize()
{
    return QSize(116, thumbnailHeight());
}

int Slide::thumbnailHeight()
{
    // A canvas narrower than the thumbnail would divide by zero.
    const int ratio = qMax(1, ProjectSettings::nCanvasWidth / 120);
    // Example: 640x480 gives ratio 5 and height 96; 1920x1080 gives ratio 16 and height 67.
    return ProjectSettings::nCanvasHeight / ratio;
}

void Slide::OnSelectionChanged()
{
    qDebug() << "Size-" << itemList.size();
    // Clears the flag on every item, the one that signalled included.
    for (BaseItem* item : qAsConst(itemList))
        item->selected = false;
}

void Slide::OpenProperties()
{
    // Made on first use, without a parent, and kept for later openings.
    if (!propertiesWindow)
        propertiesWindow = new SlideProperties();
    propertiesWindow->setSlide(this);
    propertiesWindow->show();
}

// The slides keep still while the clock plays them: their commands act in
// edit mode only, like the window's shortcuts.
bool Slide::canEdit()
{
    return ProjectSettings::m_currentMode == MODE_EDIT;
}

void Slide::OnMoveSlideUp()
{
    if (canEdit())
        emit moveSlideUp(this);
}

void Slide::OnMoveSlideDown()
{
    if (canEdit())
        emit moveSlideDown(this);
}

void Slide::OnDeleteSlide()
{
    // The prompt appears only in edit mode, and only a Yes answer deletes.
    if (canEdit() && Prompts::question(this, "Remove slide?", "Remove slide?") == QMessageBox::Yes)
        emit deleteSlide(this);
}

void Slide::mousePressEvent(QMouseEvent*)
{
    // Any button starts a press, but only a left-button release in edit mode selects.
    if (ProjectSettings::m_currentMode == MODE_EDIT)
        pressed = true;
}

void Slide::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ProjectSettings::m_currentMode == MODE_EDIT
        && pressed) {
        selected = true;
        pressed = false;
        emit slideSelected(slideIndex);
        showOnCanvas();
        update();
    }
    qDebug() << "Clicked on slide - " << slideIndex;
}

void Slide::mouseMoveEvent(QMouseEvent*) {}

void Slide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // A 2-pixel frame, red when selected, around a grey 116x116 field.
    painter.fillRect(QRect(0, 0, 120, 120), selected ? Qt::red : Qt::black);
    painter.fillRect(QRect(2, 2, 116, 116), Qt::gray);
    const int th = thumbnailHeight();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (ProjectSettings::m_currentMode == MODE_EDIT && projectPane)
        projectPane->updateSlidePixmap();
    // Centred vertically in the field: a thumbnail 96 pixels high starts at y 10.
    painter.drawPixmap(QRect(QPoint(2, (116 - th) / 2), thumbnailSize()), thumbnail);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 120, 120, 15), Qt::AlignHCenter,
                     "Slide " + QString::number(slideIndex + 1));
}

void Slide::contextMenuEvent(QContextMenuEvent* event)
{
    for (QAction* action : {orderUpAction, orderDownAction, deleteAction})
        action->setEnabled(canEdit());
    contextMenu.popup(event->globalPos());
}

SlideProperties::SlideProperties(QWidget* parent)
    : QWidget(parent)
{
}

void SlideProperties::setSlide(Slide* s)
{
    slide = s;
}
