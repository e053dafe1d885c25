#include "slidescontainer.h"

#include "slide.h"

namespace {
const int SLIDE_ROW_HEIGHT = 150;
const Qt::Alignment SLIDE_ALIGNMENT = Qt::AlignHCenter | Qt::AlignTop;
}

SlidesContainer::SlidesContainer(QWidget* parent)
    : QWidget(parent)
    , layout(new QVBoxLayout(this))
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
    layout->insertWidget(position, slide);
    layout->setAlignment(slide, SLIDE_ALIGNMENT);
}

void SlidesContainer::append(Slide* slide)
{
    layout->addWidget(slide, 0, SLIDE_ALIGNMENT);
    contentHeight += SLIDE_ROW_HEIGHT;
    fixHeight();
}

void SlidesContainer::moveSlideUp(Slide* slide, Slide* before)
{
    const int i = slide->slideIndex;
    layout->removeWidget(slide);
    layout->removeWidget(before);
    place(i - 1, slide);
    place(i, before);
}

void SlidesContainer::moveSlideDown(Slide* slide, Slide* after)
{
    const int i = slide->slideIndex;
    layout->removeWidget(slide);
    layout->removeWidget(after);
    place(i, after);
    place(i + 1, slide);
}

void SlidesContainer::deleteSlide(Slide* slide)
{
    layout->removeWidget(slide);
    contentHeight -= SLIDE_ROW_HEIGHT;
    fixHeight();
    repaint();
}

void SlidesContainer::reset()
{
    contentHeight = 0;
}
