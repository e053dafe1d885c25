#ifndef TIMELINESYNC_H
#define TIMELINESYNC_H

#include <QHBoxLayout>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

class BaseItem;
class ProjectPane;
class Slide;
class TimelineItem;

// The "Timeline" window: one bar per item of a slide, in playing order. The
// chosen bar's item can show its properties, start the preview, or be
// brought to the middle of the canvas.
class TimelineSync : public QWidget
{
    Q_OBJECT
public:
    explicit TimelineSync(QWidget* parent = nullptr);
    ~TimelineSync() override;

    // Every item adds this much to the width of the bar row.
    static constexpr int kBarWidth = 120;
    static constexpr int kBarRowHeight = 140;

    // Fills the strip with the slide's items as they are now.
    void init(Slide* slide);
    void deselectAll();

    // The items are the slide's: one deleted while the window is open is
    // forgotten here, never touched.
    QPointer<BaseItem> selectedItem;
    QScrollArea scrollArea;
    QWidget barRow;
    QHBoxLayout buttonRow;
    QPushButton propertiesButton;
    QPushButton playFromHereButton;
    QPushButton bringToCanvasButton;
    QList<TimelineItem*> itemBars;
    QMap<TimelineItem*, QPointer<BaseItem>> barItems;

signals:
    void previewProject(BaseItem* item);
    void bringToFocus(BaseItem* item);

public slots:
    void selectItem(TimelineItem* bar);
    void OpenItemProperties();
    void PreviewProject();
    void BringToFocus();

private:
    void buildWindow();
    void removeBars();
    void addBar(BaseItem* item);
    void enableItemButtons(bool enabled);
    // The chosen item becomes the selection of the slide, through the
    // canvas when there is one, so that its selection and the items'
    // flags agree.
    void selectOnSlide(BaseItem* item);

    // The canvas that shows the slide.
    QPointer<ProjectPane> canvas;
};

#endif // TIMELINESYNC_H
