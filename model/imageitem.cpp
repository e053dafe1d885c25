#include "imageitem.h"

ImageItem::ImageItem()
{
    itemType = ITEM_IMAGE;
}
