#ifndef TIMELINESYNC_H
#define TIMELINESYNC_H

#include <QWidget>

class BaseItem;
class Slide;

// The timeline window of the active slide.
class TimelineSync : public QWidget
{
    Q_OBJECT
public:
    explicit TimelineSync(QWidget* parent = nullptr);

    void init(Slide* slide);

    Slide* slide = nullptr;

signals:
    void previewProject(BaseItem* item);
    void bringToFocus(BaseItem* item);
};

#endif // TIMELINESYNC_H
