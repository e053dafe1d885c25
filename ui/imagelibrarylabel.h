#ifndef IMAGELIBRARYLABEL_H
#define IMAGELIBRARYLABEL_H

#include <QLabel>

class QMouseEvent;

// A clickable 120x120 thumbnail of a bitmap (a background or a hand); its
// tooltip holds the picture's path.
class ImageLibraryLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ImageLibraryLabel(QWidget* parent = nullptr);

    bool isPressed = false;

signals:
    void clicked(ImageLibraryLabel* label);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The release reaches the thumbnail that took the press, wherever the
    // pointer is by then.
    void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif // IMAGELIBRARYLABEL_H
