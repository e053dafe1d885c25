#ifndef BASEITEM_H
#define BASEITEM_H

#include <QDomNode>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QXmlStreamWriter>

enum ITEM_TYPE { ITEM_TEXT = 0, ITEM_IMAGE = 1, ITEM_VIDEO = 2 };

// The base of every slide item: geometry, timings, drawing mode and media.
class BaseItem : public QObject
{
    Q_OBJECT
public:
    BaseItem();
    ~BaseItem() override;

    virtual void getXML(QXmlStreamWriter& writer);
    virtual void fromXML(QDomNode node);

    void update(bool withImage);

    int itemindex = 0;
    ITEM_TYPE itemType = ITEM_IMAGE;
    int drawingmode = 0;
    int dragdirection = 7;
    int dragAngle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rotation = 0;
    int resize = 0;
    int startTime = 0;
    int timebefore = 0;
    int drawingtime = 0;
    int timeafter = 0;
    int fadingtime = 0;
    QString svgpath;
    bool selected = false;
    QPoint itempos;
    QPixmap picture;

signals:
    void selectionChanged();
};

#endif // BASEITEM_H
