/*
 * Maps an item kind to a new item of that kind, with no field read or set.
 */
#include "itemfactory.h"

#include "imageitem.h"
#include "textitem.h"
#include "videoitem.h"

ItemFactory::ItemFactory() = default;

BaseItem* ItemFactory::getItemObject(ITEM_TYPE type)
{
    switch (type) {
    case ITEM_TEXT: return new TextItem();
    case ITEM_IMAGE: return new ImageItem();
    case ITEM_VIDEO: return new VideoItem();
    }
    // A type the switch does not name gives null.
    return nullptr;
}
