#ifndef PROJECTPANE_H
#define PROJECTPANE_H

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class BaseItem;
class QVideoEncoder;
class Slide;
class TextItem;

// The canvas: shows the current slide, edits it, and paints its animation.
class ProjectPane : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectPane(QWidget* parent = nullptr);
    ~ProjectPane() override;

    // The canvas rectangle: the canvas size centred in the widget.
    QRect canvasRect() const;

    // Makes the slide the canvas slide: no item selected, time 0, painted at once.
    void showSlide(Slide* slide);

    void renderPreview(double ms);
    bool initExport(QString projectPath);
    void stopPreview();

    void reset();
    void setBackground(QString file);
    void setBackgroundImage(QString name);
    void setDrawHand(QString path);
    void setDragHand(QString path);
    void updateSlidePixmap();

    double currentTime = 0;
    QString exportPath;
    QString tempVideoPath;
    QString backgroundFile;
    QString drawHand = ":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png";
    QString dragHand = ":/res/hands/750_drag/All/drag.hand_750.png";
    BaseItem* selectedItem = nullptr;
    BaseItem* clipboardItem = nullptr;
    Slide* currentSlide = nullptr;
    QVideoEncoder* videoEncoder = nullptr;

public slots:
    void bringToFocus(BaseItem* item);
    void OnTextEdited(TextItem* item);

signals:
    void finishExport(QString rawVideo, QString exportPath);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Export hand-over: the frame of one clock request goes to the encoder.
    void recordFrame(const QPixmap& frame);

    // Set only while renderPreview repaints: other paints (the window
    // system, a resize, a slide being shown) add no frame to the film.
    bool frameRequested = false;
    // Reused for every frame of an export.
    QImage exportFrame;
};

#endif // PROJECTPANE_H
