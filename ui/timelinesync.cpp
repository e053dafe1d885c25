#include "timelinesync.h"

TimelineSync::TimelineSync(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle("Timeline");
}

void TimelineSync::init(Slide* s)
{
    slide = s;
}
