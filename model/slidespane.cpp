#include "slidespane.h"

SlidesPane::SlidesPane(QWidget* parent)
    : QScrollArea(parent)
    , container(new SlidesContainer())
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area owns its widget and deletes it with itself.
    setWidget(container);
}
