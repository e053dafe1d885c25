#ifndef PROJECTPANE_H
#define PROJECTPANE_H

#include "canvasrenderer.h"
#include "slidepicturecache.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class BaseItem;
class QAction;
class QKeySequence;
class QMenu;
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
    // Items hold widget coordinates, while the canvas rectangle re-centres
    // whenever the widget or the canvas changes size. This is the rectangle's
    // corner that the items were placed against.
    QPoint itemOrigin() const { return placedOrigin; }
    // After the canvas rectangle has moved: moves every item with it, so that
    // each keeps its place on the canvas. The canvas moves what it holds (a
    // cut item, a drag under way) and asks for the slides' items through
    // canvasMoved.
    void followCanvas();

    // Makes the slide the canvas slide: no item selected, time 0, painted at once.
    void showSlide(Slide* slide);
    // Stops the sound of the current slide's clips; the next playback starts
    // each of them again.
    void stopClipSound();

    void renderPreview(double ms);
    bool initExport(QString projectPath);
    void stopPreview();

    // Editing: the selection, as the mouse and the timeline leave it.
    void checkSelection(QPointF point);
    void clearSelection();
    // Makes an item of the current slide the selection, as a double click on
    // it does; any other item leaves nothing selected.
    void setSelection(BaseItem* item);
    BaseItem* getSelection();
    QPoint onCanvas(QPoint point);

    void reset();
    void setBackground(QString file);
    void setBackgroundImage(QString name);
    void setDrawHand(QString path);
    void setDragHand(QString path);
    void updateSlidePixmap();

    static QString defaultDrawHand();
    static QString defaultDragHand();

    // With the cache off every animation frame is painted from nothing; the
    // pixels are the same either way, only the time differs.
    void setFrameCacheEnabled(bool enabled);
    // The background picture as the canvas draws it; null without one.
    const QImage& backgroundPicture();

    double currentTime = 0;
    QString exportPath;
    QString tempVideoPath;
    QString backgroundFile;
    QString drawHand = defaultDrawHand();
    QString dragHand = defaultDragHand();
    QColor discFillColor = QColor(120, 120, 120, 120);
    QColor discTextColor = QColor(255, 255, 255, 160);
    Slide* currentSlide = nullptr;
    QVideoEncoder* videoEncoder = nullptr;

    // The mouse gesture: a button is down; the press hit the selected item.
    bool mouseDown = false;
    bool moving = false;
    QPoint pressPos;
    int startX = 0;
    int startY = 0;
    QPoint startItemPos;
    // Null as soon as the item is destroyed, whoever destroys it.
    QPointer<BaseItem> selectedItem;
    // The one-item clipboard. A copied item is still on its slide (copyMode);
    // a cut one is on no slide, and the clipboard is its owner.
    QPointer<BaseItem> clipboardItem;
    bool copyMode = false;

    QMenu* contextMenu = nullptr;
    QAction* editAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* duplicateAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* orderUpAction = nullptr;
    QAction* orderDownAction = nullptr;
    QAction* propertiesAction = nullptr;

public slots:
    void OnItemEdit();
    void OnItemCut();
    void OnItemCopy();
    void OnItemPaste();
    void OnItemDelete();
    void OnItemDuplicate();
    void OnItemOrderUp();
    void OnItemOrderDown();
    void OnOpenProperties();
    void OnTextEdited(TextItem* item);
    void bringToFocus(BaseItem* item);

signals:
    void finishExport(QString rawVideo, QString exportPath);
    // Every item of every slide is to move by this distance.
    void canvasMoved(QPoint by);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Export hand-over: the frame of one clock request goes to the encoder.
    // Only renderPreview records; other paints (the window system, a resize,
    // a slide being shown) add no frame to the film.
    void recordFrame();

    // Editing.
    void markSelected(BaseItem* item);
    void makeContextMenu();
    QAction* addCommand(const QString& icon, const QString& text, const QKeySequence& key,
                        void (ProjectPane::*slot)());
    // Opens the text window on the item; its OK comes back to OnTextEdited.
    void openTextWindow(TextItem* item);
    // A drag that started on a corner handle.
    void turnAndEnlarge(BaseItem* item, QPoint pointer, QPoint offset);
    void holdOnClipboard(BaseItem* item, bool copy);
    void releaseClipboard();
    BaseItem* makePastedItem(const BaseItem& source);
    // Repaints the canvas and, since its picture changed, the slide's thumbnail.
    void refreshSlide();

    QPoint placedOrigin;
    // Set while renderPreview shows the frame it has just composed.
    bool frameComposed = false;
    CanvasRenderer renderer;
    SlidePictureCache pictures;
};

#endif // PROJECTPANE_H
