/*
 * Builds the properties window of one item in a fixed order in the constructor: lists filled,
 * sliders ranged, form laid out, and signals connected last, so that none of the setup calls
 * reaches a slot. After that, each slider's value rewrites its label through timingText, and a
 * style change enables the direction list only for the drag styles. Save only emits
 * saveProperties, and Cancel hides the window. The direction-to-angle table is built once and
 * serves both the per-dialog copy and the static angleOf.
 */
#include "itemproperties.h"

#include "windowplacement.h"

#include <QIcon>

namespace {
const QSize kWindowSize(500, 220);
// Ticks and arrow steps come every half second: over 0 to kMaxTiming that is 360 steps.
const int kTimingStep = 500;
const int kSliderMinimumWidth = 270;
// Before a slider first moves its label reads like this, two digits of
// seconds; afterwards timingText() writes the seconds as they are.
const char* const kUnsetTiming = "00.00 sec";

const QMap<int, int>& angles()
{
    // Degrees with top at 0 and clockwise positive: right 90, bottom 180, left -90, and the
    // diagonals in between.
    static const QMap<int, int> table{{DIRECTION_LEFT, -90},     {DIRECTION_TOP, 0},
                                      {DIRECTION_RIGHT, 90},     {DIRECTION_BOTTOM, 180},
                                      {DIRECTION_TOP_LEFT, -45}, {DIRECTION_TOP_RIGHT, 45},
                                      {DIRECTION_BOTTOM_LEFT, -135}, {DIRECTION_BOTTOM_RIGHT, 135}};
    return table;
}
}

ItemProperties::ItemProperties(QWidget* parent)
    : QDialog(parent)
{
    // A copy per dialog, read by getDragAngle.
    directionAngles = angles();
    fillLists();
    setUpSliders();
    buildForm();
    connectControls();
    setWindowTitle(tr("Properties"));
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

void ItemProperties::fillLists()
{
    styleList.addItems({tr("Draw by hand"), tr("Drag by hand"), tr("Fade in"), tr("Drag"),
                        tr("Draw"), tr("None")});
    // Set before connectControls, so OnDrawStyleChanged does not run; the direction list is
    // disabled by hand below to match.
    styleList.setCurrentIndex(STYLE_DRAW_BY_HAND);

    // In DRAG_DIRECTION order, so a list index is a direction value; QT_TR_NOOP only marks the
    // text, and tr in the loop translates it.
    const struct {
        const char* text;
        const char* icon;
    } directions[] = {
        {QT_TR_NOOP("Left"), ":/res/16.left.png"},
        {QT_TR_NOOP("Top"), ":/res/16.top.png"},
        {QT_TR_NOOP("Right"), ":/res/16.right.png"},
        {QT_TR_NOOP("Bottom"), ":/res/16.bottom.png"},
        {QT_TR_NOOP("Top Left"), ":/res/16.topleft.png"},
        {QT_TR_NOOP("Top Right"), ":/res/16.topright.png"},
        {QT_TR_NOOP("Bottom Left"), ":/res/16.bottomleft.png"},
        {QT_TR_NOOP("Bottom Right"), ":/res/16.bottomright.png"},
    };
    for (const auto& direction : directions)
        directionList.addItem(QIcon(direction.icon), tr(direction.text));
    // Disabled because the default style, Draw by hand, is not a drag style.
    directionList.setCurrentIndex(DIRECTION_BOTTOM_RIGHT);
    directionList.setEnabled(false);
}

void ItemProperties::setUpSliders()
{
    for (QSlider* slider : {&beforeSlider, &drawingSlider, &fadingSlider, &afterSlider}) {
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, kMaxTiming);
        slider->setTickInterval(kTimingStep);
        slider->setSingleStep(kTimingStep);
        slider->setMinimumWidth(kSliderMinimumWidth);
        // Tracking makes valueChanged fire during a drag, so the label follows the handle.
        slider->setTracking(true);
    }
    for (QLabel* label : {&beforeLabel, &drawingLabel, &fadingLabel, &afterLabel})
        label->setText(kUnsetTiming);
}

void ItemProperties::buildForm()
{
    const struct {
        QHBoxLayout* row;
        QSlider* slider;
        QLabel* label;
    } timings[] = {
        {&beforeRow, &beforeSlider, &beforeLabel},
        {&drawingRow, &drawingSlider, &drawingLabel},
        {&fadingRow, &fadingSlider, &fadingLabel},
        {&afterRow, &afterSlider, &afterLabel},
    };
    for (const auto& timing : timings) {
        timing.row->addWidget(timing.slider);
        timing.row->addWidget(timing.label);
    }

    saveButton.setText(tr("Save"));
    saveButton.setIcon(QIcon(":/res/16.ok.png"));
    cancelButton.setText(tr("Cancel"));
    cancelButton.setIcon(QIcon(":/res/16.delete.png"));
    saveButton.setObjectName("saveButton");
    cancelButton.setObjectName("cancelButton");
    buttonRow.addWidget(&saveButton);
    buttonRow.addWidget(&cancelButton);

    // Owned by the dialog, so it outlives the row layouts held by value.
    auto* form = new QFormLayout(this);
    form->addRow(tr("Draw Style: "), &styleList);
    form->addRow(tr("Direction: "), &directionList);
    form->addRow(tr("Timing Before: "), &beforeRow);
    form->addRow(tr("Timing Draw: "), &drawingRow);
    form->addRow(tr("Timing Fading: "), &fadingRow);
    form->addRow(tr("Timing After: "), &afterRow);
    form->addRow(&buttonRow);
}

void ItemProperties::connectControls()
{
    connect(&beforeSlider, &QSlider::valueChanged, this, &ItemProperties::OnTimingBeforeChanged);
    connect(&drawingSlider, &QSlider::valueChanged, this, &ItemProperties::OnTimingDrawingChanged);
    connect(&fadingSlider, &QSlider::valueChanged, this, &ItemProperties::OnTimingFadingChanged);
    connect(&afterSlider, &QSlider::valueChanged, this, &ItemProperties::OnTimingAfterChanged);
    // The buttons act on the press, not on the click.
    connect(&saveButton, &QPushButton::pressed, this, &ItemProperties::saveProperties);
    connect(&cancelButton, &QPushButton::pressed, this, &ItemProperties::OnCancel);
    // qOverload picks the int form of the overloaded currentIndexChanged signal.
    connect(&styleList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ItemProperties::OnDrawStyleChanged);
}

// A slider clamps a value outside 0 to kMaxTiming and emits valueChanged only when the value
// changes, so a 0 on a fresh dialog leaves that label on the unset text.
void ItemProperties::init(int before, int drawing, int fading, int after)
{
    beforeSlider.setValue(before);
    drawingSlider.setValue(drawing);
    fadingSlider.setValue(fading);
    afterSlider.setValue(after);
}

// Example: setStyle(9, -1) selects Draw by hand and Bottom Right. A change of the style list fires
// OnDrawStyleChanged, so the direction list's enabled state follows the mode.
void ItemProperties::setStyle(int drawingMode, int dragDirection)
{
    // A list left without a current entry would have Save store -1.
    const bool knownMode = drawingMode >= 0 && drawingMode < styleList.count();
    const bool knownDirection = dragDirection >= 0 && dragDirection < directionList.count();
    styleList.setCurrentIndex(knownMode ? drawingMode : int(STYLE_DRAW_BY_HAND));
    directionList.setCurrentIndex(knownDirection ? dragDirection : int(DIRECTION_BOTTOM_RIGHT));
}

int ItemProperties::getDragAngle(int direction)
{
    // Example: -1 with Top Right current gives 45; an index outside the table, such as 12, gives
    // 0.
    if (direction == -1)
        direction = directionList.currentIndex();
    return directionAngles.value(direction, 0);
}

int ItemProperties::angleOf(int direction)
{
    // -1 maps to Bottom Right, the list's starting entry, so angleOf(-1) is 135.
    return angles().value(direction == -1 ? int(DIRECTION_BOTTOM_RIGHT) : direction, 0);
}

QString ItemProperties::timingText(int milliseconds)
{
    // Seconds with two decimals: 1500 gives "1.50 sec", and 180000 gives "180.00 sec".
    return QString::number(milliseconds / 1000.0, 'f', 2) + " sec";
}

void ItemProperties::OnCancel()
{
    // Hiding keeps whatever the controls were moved to until init and setStyle set them again.
    hide();
}

void ItemProperties::OnTimingBeforeChanged(int value)
{
    beforeLabel.setText(timingText(value));
}

void ItemProperties::OnTimingDrawingChanged(int value)
{
    drawingLabel.setText(timingText(value));
}

void ItemProperties::OnTimingFadingChanged(int value)
{
    fadingLabel.setText(timingText(value));
}

void ItemProperties::OnTimingAfterChanged(int value)
{
    afterLabel.setText(timingText(value));
}

void ItemProperties::OnDrawStyleChanged()
{
    // Only Drag by hand (1) and Drag (3) use a direction.
    const int style = styleList.currentIndex();
    directionList.setEnabled(style == STYLE_DRAG_BY_HAND || style == STYLE_DRAG);
}
