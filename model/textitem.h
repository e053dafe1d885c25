#ifndef TEXTITEM_H
#define TEXTITEM_H

#include "baseitem.h"

class TextItem : public BaseItem
{
    Q_OBJECT
public:
    TextItem();
};

#endif // TEXTITEM_H
