#include "imagelibrarylabelsvg.h"

#include <QMouseEvent>
#include <QSvgRenderer>

ImageLibraryLabelSVG::ImageLibraryLabelSVG(QWidget* parent)
    : QSvgWidget(parent)
{
    setFixedSize(120, 120);
    // Clip art comes in every shape; a thumbnail should not squash it.
    renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
}

void ImageLibraryLabelSVG::mousePressEvent(QMouseEvent* event)
{
    isPressed = true;
    event->accept();
}

void ImageLibraryLabelSVG::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!isPressed)
        return;
    isPressed = false;
    emit clicked(this);
}
