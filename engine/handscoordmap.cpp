/*
 * Defines the shared map of hand-picture tip offsets; its initializer adds no entries.
 */
#include "handscoordmap.h"

QMap<QString, QPoint> HANDS_COORD_MAP;

void initHandsCoordMap()
{
}
