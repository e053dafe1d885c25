#ifndef IMAGELIBRARYLABELSVG_H
#define IMAGELIBRARYLABELSVG_H

#include <QSvgWidget>

class QMouseEvent;

// A clickable 120x120 thumbnail of a vector picture; its tooltip holds the
// picture's absolute path.
class ImageLibraryLabelSVG : public QSvgWidget
{
    Q_OBJECT
public:
    explicit ImageLibraryLabelSVG(QWidget* parent = nullptr);

    bool isPressed = false;

signals:
    void clicked(ImageLibraryLabelSVG* label);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The release reaches the thumbnail that took the press, wherever the
    // pointer is by then.
    void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif // IMAGELIBRARYLABELSVG_H
