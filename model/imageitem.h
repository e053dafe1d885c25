#ifndef IMAGEITEM_H
#define IMAGEITEM_H

#include "baseitem.h"

class ImageItem : public BaseItem
{
    Q_OBJECT
public:
    ImageItem();
};

#endif // IMAGEITEM_H
