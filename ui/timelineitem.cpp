#include "timelineitem.h"

#include "svgpictures.h"

#include <QPainter>

TimelineItem::TimelineItem(QWidget* parent)
    : QWidget(parent)
{
}

void TimelineItem::mousePressEvent(QMouseEvent*)
{
    pressed = true;
}

void TimelineItem::mouseReleaseEvent(QMouseEvent*)
{
    // Only a release that ends a press on this bar chooses it.
    if (!pressed)
        return;
    pressed = false;
    emit clicked(this);
}

void TimelineItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (selected)
        painter.drawRect(QRect(0, 0, kFrameEnd, kFrameEnd));
    if (loadedFile != svgFile) {
        loadedFile = svgFile;
        SvgPictures::load(renderer, svgFile);
        // The whole picture fits the square without being stretched out of shape.
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    }
    if (renderer.isValid())
        renderer.render(&painter, QRectF(kPictureInset, kPictureInset, kPictureSide, kPictureSide));
}
