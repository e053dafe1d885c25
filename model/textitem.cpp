#include "textitem.h"

TextItem::TextItem()
{
    itemType = ITEM_TEXT;
}
