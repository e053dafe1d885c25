#ifndef TIMELINEITEM_H
#define TIMELINEITEM_H

#include <QString>
#include <QSvgRenderer>
#include <QWidget>

// One bar of the timeline window: the picture of one item, framed while it
// is the chosen bar. The bar row's layout gives it its size.
class TimelineItem : public QWidget
{
    Q_OBJECT
public:
    explicit TimelineItem(QWidget* parent = nullptr);

    // The frame round a chosen bar runs from (0, 0) to this corner, 117
    // pixels a side; the picture is drawn into the square within it.
    static constexpr int kFrameEnd = 116;
    static constexpr int kPictureInset = 5;
    static constexpr int kPictureSide = 115;

    bool pressed = false;
    bool selected = false;
    // Full path of the picture the bar shows.
    QString svgFile;

signals:
    void clicked(TimelineItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Read once per file rather than on every repaint of the strip; a
    // file that is no SVG document leaves it invalid, and the bar empty.
    QSvgRenderer renderer;
    QString loadedFile;
};

#endif // TIMELINEITEM_H
