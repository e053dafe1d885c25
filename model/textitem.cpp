/*
 * Stores a text item as an <item> element whose type attribute is ITEM_TEXT, holding the base
 * elements and then the text's own settings, and reads such an element back. Reading hands each
 * child to the base first and only then matches the text's own names. Flags are written as 1 or 0
 * and read as true when non-zero.
 */
#include "textitem.h"

#include <QDebug>

TextItem::TextItem()
{
    itemType = ITEM_TEXT;
}

void TextItem::getXML(QXmlStreamWriter& writer)
{
    const auto flag = [](bool on) { return QString(on ? "1" : "0"); };
    writer.writeStartElement("item");
    writer.writeAttribute("type", QString::number(ITEM_TEXT));
    BaseItem::getXML(writer);
    writer.writeTextElement("text", text);
    writer.writeTextElement("font", font);
    writer.writeTextElement("fontsize", QString::number(fontsize));
    writer.writeTextElement("rtl", flag(rtl));
    writer.writeTextElement("bold", flag(bold));
    writer.writeTextElement("italic", flag(italic));
    // Without these a saved text would come back black and left-aligned.
    writer.writeTextElement("textcolor", textColor);
    writer.writeTextElement("alignment", QString::number(alignment));
    writer.writeEndElement();
}

void TextItem::fromXML(QDomNode node)
{
    const QDomNodeList children = node.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode child = children.at(i);
        const QString name = child.nodeName();
        qDebug() << name;
        const QString value = elementText(child);
        // Names the base reads are not matched again here, and unknown names are ignored.
        if (!readCommonElement(name, value)) {
            if (name == "text") text = value;
            else if (name == "font") font = value;
            else if (name == "fontsize") fontsize = readNumber(name, value);
            else if (name == "rtl") rtl = readNumber(name, value) != 0;
            else if (name == "bold") bold = readNumber(name, value) != 0;
            else if (name == "italic") italic = readNumber(name, value) != 0;
            else if (name == "textcolor") textColor = value;
            else if (name == "alignment") alignment = readNumber(name, value);
        }
        dragAngle = directionAngle();
    }
    // Media is loaded once, after every element has been read.
    loadReadMedia();
}
