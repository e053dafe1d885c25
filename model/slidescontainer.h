/*
 * The column of slide thumbnails: append and deleteSlide add or take 150 pixels from contentHeight
 * and pin the widget's height to it, while reset sets it back to zero.
 */
#ifndef SLIDESCONTAINER_H
#define SLIDESCONTAINER_H

#include <QVBoxLayout>
#include <QWidget>

class Slide;

// Stacks the slide thumbnails from top to bottom, 150 pixels each.
class SlidesContainer : public QWidget
{
    Q_OBJECT
public:
    explicit SlidesContainer(QWidget* parent = nullptr);

    void append(Slide* slide);
    void moveSlideUp(Slide* slide, Slide* before);
    void moveSlideDown(Slide* slide, Slide* after);
    void deleteSlide(Slide* slide);
    void reset();

    int contentHeight = 0;

private:
    void fixHeight();
    void place(int position, Slide* slide);

    QVBoxLayout* column;
};

#endif // SLIDESCONTAINER_H
