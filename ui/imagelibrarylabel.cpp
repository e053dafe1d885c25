/*
 * Turns a press and then a release on a fixed 120x120 label into one clicked signal that carries
 * the label itself.
 */
#include "imagelibrarylabel.h"

#include <QMouseEvent>

ImageLibraryLabel::ImageLibraryLabel(QWidget* parent)
    : QLabel(parent)
{
    setFixedSize(120, 120);
}

void ImageLibraryLabel::mousePressEvent(QMouseEvent* event)
{
    isPressed = true;
    event->accept();
}

void ImageLibraryLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A release with no press taken before it emits nothing.
    if (!isPressed)
        return;
    isPressed = false;
    emit clicked(this);
}
