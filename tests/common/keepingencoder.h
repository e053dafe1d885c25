#ifndef TEST_KEEPINGENCODER_H
#define TEST_KEEPINGENCODER_H

#include "qvideoencoder.h"

#include <QImage>
#include <QList>

// An encoder that keeps the frames handed over for the film.
class KeepingEncoder : public QVideoEncoder
{
public:
    int encodeImage(const QImage& image) override
    {
        frames << image.copy();
        return 0;
    }
    bool close() override { return true; }

    QList<QImage> frames;
};

#endif
