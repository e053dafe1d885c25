#ifndef SLIDESPANE_H
#define SLIDESPANE_H

#include "slidescontainer.h"

#include <QScrollArea>

// The scroll area around the column of slide thumbnails.
class SlidesPane : public QScrollArea
{
    Q_OBJECT
public:
    explicit SlidesPane(QWidget* parent = nullptr);

    SlidesContainer* container;
};

#endif // SLIDESPANE_H
