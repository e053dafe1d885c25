/*
 * Writes an image item as an "item" element typed ITEM_IMAGE around the common item fields, and
 * reads one back from the common child elements alone.
 */
#include "imageitem.h"

ImageItem::ImageItem()
{
    itemType = ITEM_IMAGE;
}

ImageItem::ImageItem(ImageItem*)
    : ImageItem()
{
}

void ImageItem::getXML(QXmlStreamWriter& writer)
{
    writer.writeStartElement("item");
    writer.writeAttribute("type", QString::number(ITEM_IMAGE));
    BaseItem::getXML(writer);
    writer.writeEndElement();
}

void ImageItem::fromXML(QDomNode node)
{
    const QDomNodeList children = node.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode child = children.at(i);
        readCommonElement(child.nodeName(), elementText(child));
    }
    // Media load once, after every field is read.
    loadReadMedia();
}
