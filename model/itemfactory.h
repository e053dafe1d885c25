#ifndef ITEMFACTORY_H
#define ITEMFACTORY_H

#include "baseitem.h"

// Makes a new item of a kind; the caller owns it.
class ItemFactory
{
public:
    ItemFactory();

    static BaseItem* getItemObject(ITEM_TYPE type);
};

#endif // ITEMFACTORY_H
