#include "itemproperties.h"

ItemProperties::ItemProperties(QWidget* parent)
    : QDialog(parent)
{
    directionAngles = {{0, -90}, {1, 0}, {2, 90}, {3, 180}, {4, -45}, {5, 45}, {6, -135}, {7, 135}};
    for (QSlider* slider : {&beforeSlider, &drawingSlider, &fadingSlider, &afterSlider}) {
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 180000);
    }
}

void ItemProperties::init(int before, int drawing, int fading, int after)
{
    beforeSlider.setValue(before);
    drawingSlider.setValue(drawing);
    fadingSlider.setValue(fading);
    afterSlider.setValue(after);
}

void ItemProperties::setStyle(int drawingMode, int dragDirection)
{
    styleList.setCurrentIndex(drawingMode);
    directionList.setCurrentIndex(dragDirection);
}

int ItemProperties::getDragAngle(int direction)
{
    if (direction == -1)
        direction = directionList.currentIndex();
    return directionAngles.value(direction, 0);
}

void ItemProperties::OnCancel() { hide(); }
void ItemProperties::OnTimingBeforeChanged(int) {}
void ItemProperties::OnTimingDrawingChanged(int) {}
void ItemProperties::OnTimingFadingChanged(int) {}
void ItemProperties::OnTimingAfterChanged(int) {}
void ItemProperties::OnDrawStyleChanged() {}
