#ifndef TEXTITEM_H
#define TEXTITEM_H

#include "baseitem.h"

// An item whose picture and strokes are the outlines of a text, with the
// text window's settings.
class TextItem : public BaseItem
{
public:
    TextItem();

    void getXML(QXmlStreamWriter& writer) override;
    void fromXML(QDomNode node) override;

    QString text;
    QString font;
    QString textColor;
    int fontsize = 0;
    int alignment = 0;
    bool rtl = false;
    bool bold = false;
    bool italic = false;
};

#endif // TEXTITEM_H
