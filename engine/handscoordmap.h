#ifndef HANDSCOORDMAP_H
#define HANDSCOORDMAP_H

#include <QMap>
#include <QPoint>
#include <QString>

// Offset from a hand picture's pen tip to its top-left corner, by resource path.
extern QMap<QString, QPoint> HANDS_COORD_MAP;

void initHandsCoordMap();

#endif // HANDSCOORDMAP_H
