#ifndef IMAGEITEM_H
#define IMAGEITEM_H

#include "baseitem.h"

// An item whose picture and strokes come from an SVG picture.
class ImageItem : public BaseItem
{
    Q_OBJECT
public:
    ImageItem();
    // Reads nothing from its argument.
    explicit ImageItem(ImageItem* other);

    void getXML(QXmlStreamWriter& writer) override;
    void fromXML(QDomNode node) override;
};

#endif // IMAGEITEM_H
