#ifndef VIDEOITEM_H
#define VIDEOITEM_H

#include "baseitem.h"

class VideoItem : public BaseItem
{
    Q_OBJECT
public:
    VideoItem();

    QString videofilename;
    int videoduration = 0;
    bool ishighquality = false;
    bool issketchvideo = true;
    QString audioTrackFile;
};

#endif // VIDEOITEM_H
