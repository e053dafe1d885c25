/*
 * Stacks the slide thumbnails in one column, each centred at the top of its row, and pins the
 * widget's height to contentHeight, 150 pixels per appended slide. Moving a slide swaps it with
 * its neighbour by slideIndex and leaves the height alone; reset only zeroes the count, without
 * touching the layout or the fixed height.
 */
#include "slidescontainer.h"

#include "slide.h"

namespace {
const int SLIDE_ROW_HEIGHT = 150;
const Qt::Alignment SLIDE_ALIGNMENT = Qt::AlignHCenter | Qt::AlignTop;
}

SlidesContainer::SlidesContainer(QWidget* parent)
    : QWidget(parent)
    , column(new QVBoxLayout(this))
{
    setMinimumWidth(170);
}

void SlidesContainer::fixHeight()
{
    setMinimumHeight(contentHeight);
    setMaximumHeight(contentHeight);
}

void SlidesContainer::place(int position, Slide* slide)
{
    column->insertWidget(position, slide);
    column->setAlignment(slide, SLIDE_ALIGNMENT);
}

void SlidesContainer::append(Slide* slide)
{
    column->addWidget(slide, 0, SLIDE_ALIGNMENT);
    contentHeight += SLIDE_ROW_HEIGHT;
    fixHeight();
}

void SlidesContainer::moveSlideUp(Slide* slide, Slide* before)
{
    // slideIndex must still hold the old position: at i = 3, slide goes to row 2 and before back
    // to row 3.
    const int i = slide->slideIndex;
    column->removeWidget(slide);
    column->removeWidget(before);
    place(i - 1, slide);
    place(i, before);
}

void SlidesContainer::moveSlideDown(Slide* slide, Slide* after)
{
    const int i = slide->slideIndex;
    column->removeWidget(slide);
    column->removeWidget(after);
    place(i, after);
    place(i + 1, slide);
}

void SlidesContainer::deleteSlide(Slide* slide)
{
    column->removeWidget(slide);
    contentHeight -= SLIDE_ROW_HEIGHT;
    fixHeight();
    repaint();
}

void SlidesContainer::reset()
{
    contentHeight = 0;
}
