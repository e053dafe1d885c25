#include "timelinesync.h"

#include "baseitem.h"
#include "projectpane.h"
#include "slide.h"
#include "timelineitem.h"
#include "utils.h"
#include "windowplacement.h"

#include <QIcon>
#include <QVBoxLayout>

namespace {
const QSize kWindowSize(400, 200);
const int kMargin = 4;
}

TimelineSync::TimelineSync(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Timeline"));
    buildWindow();
    connect(&propertiesButton, &QPushButton::clicked, this, &TimelineSync::OpenItemProperties);
    connect(&playFromHereButton, &QPushButton::clicked, this, &TimelineSync::PreviewProject);
    connect(&bringToCanvasButton, &QPushButton::clicked, this, &TimelineSync::BringToFocus);
    enableItemButtons(false);
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

// The bars are in the bar row, which would take them along; they go first
// so that nothing is left to the order in which the members are destroyed.
TimelineSync::~TimelineSync()
{
    removeBars();
}

void TimelineSync::buildWindow()
{
    // The bars sit edge to edge: each is exactly one step of the row's width.
    auto* bars = new QHBoxLayout(&barRow);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    barRow.setGeometry(0, 0, 0, kBarRowHeight);
    // The row keeps the size init gives it; the area scrolls along it. The
    // strip only ever runs sideways: below the pictures a bar is blank.
    scrollArea.setWidgetResizable(false);
    scrollArea.setWidget(&barRow);
    scrollArea.setFrameShape(QFrame::NoFrame);
    scrollArea.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    propertiesButton.setText(tr("Properties"));
    propertiesButton.setIcon(QIcon(":/res/16.scene.png"));
    playFromHereButton.setText(tr("Play from here"));
    playFromHereButton.setIcon(QIcon(":/res/16.play.png"));
    bringToCanvasButton.setText(tr("Bring to canvas"));
    bringToCanvasButton.setIcon(QIcon(":/res/16.focus.png"));
    buttonRow.addWidget(&propertiesButton);
    buttonRow.addWidget(&playFromHereButton);
    buttonRow.addWidget(&bringToCanvasButton);

    // Owned by the window, so it outlives the button row held by value.
    // Narrow margins leave the strip its full height beside the buttons.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kMargin);
    column->addWidget(&scrollArea);
    column->addLayout(&buttonRow);
}

void TimelineSync::init(Slide* slide)
{
    removeBars();
    canvas = slide ? slide->projectPane : nullptr;
    if (slide) {
        for (BaseItem* item : qAsConst(slide->itemList))
            addBar(item);
    }
    enableItemButtons(false);
}

void TimelineSync::removeBars()
{
    qDeleteAll(itemBars);
    itemBars.clear();
    barItems.clear();
    selectedItem = nullptr;
    barRow.setGeometry(0, 0, 0, kBarRowHeight);
}

void TimelineSync::addBar(BaseItem* item)
{
    barRow.setGeometry(0, 0, barRow.width() + kBarWidth, kBarRowHeight);
    auto* bar = new TimelineItem();
    bar->svgFile = TEMP_WORK_PATH + item->svgpath;
    connect(bar, &TimelineItem::clicked, this, &TimelineSync::selectItem);
    barRow.layout()->addWidget(bar);
    itemBars.append(bar);
    barItems.insert(bar, item);
}

void TimelineSync::enableItemButtons(bool enabled)
{
    playFromHereButton.setEnabled(enabled);
    propertiesButton.setEnabled(enabled);
}

void TimelineSync::deselectAll()
{
    for (TimelineItem* bar : qAsConst(itemBars)) {
        bar->selected = false;
        bar->update();
    }
    enableItemButtons(false);
}

void TimelineSync::selectItem(TimelineItem* bar)
{
    if (!barItems.contains(bar))
        return;
    deselectAll();
    selectedItem = barItems.value(bar);
    // The bar of an item deleted since the window opened stands for nothing.
    if (!selectedItem)
        return;
    bar->selected = true;
    bar->update();
    selectOnSlide(selectedItem);
    enableItemButtons(true);
}

void TimelineSync::selectOnSlide(BaseItem* item)
{
    for (const QPointer<BaseItem>& listed : qAsConst(barItems)) {
        if (listed)
            listed->selected = false;
    }
    if (canvas)
        canvas->setSelection(item);
    else
        item->selected = true;
}

void TimelineSync::OpenItemProperties()
{
    if (selectedItem)
        selectedItem->openProperties();
}

void TimelineSync::PreviewProject()
{
    if (!selectedItem)
        return;
    emit previewProject(selectedItem);
    close();
}

void TimelineSync::BringToFocus()
{
    if (selectedItem)
        emit bringToFocus(selectedItem);
}
