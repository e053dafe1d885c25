#include "videoitem.h"

VideoItem::VideoItem()
{
    itemType = ITEM_VIDEO;
}
