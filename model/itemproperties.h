#ifndef ITEMPROPERTIES_H
#define ITEMPROPERTIES_H

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSlider>

// Drawing modes: an item's drawingmode and the index of the style list.
enum DRAWING_STYLE {
    STYLE_DRAW_BY_HAND = 0,
    STYLE_DRAG_BY_HAND = 1,
    STYLE_FADE_IN = 2,
    STYLE_DRAG = 3,
    STYLE_DRAW = 4,
    STYLE_NONE = 5
};

// Drag directions: an item's dragdirection and the index of the direction list.
enum DRAG_DIRECTION {
    DIRECTION_LEFT = 0,
    DIRECTION_TOP = 1,
    DIRECTION_RIGHT = 2,
    DIRECTION_BOTTOM = 3,
    DIRECTION_TOP_LEFT = 4,
    DIRECTION_TOP_RIGHT = 5,
    DIRECTION_BOTTOM_LEFT = 6,
    DIRECTION_BOTTOM_RIGHT = 7
};

// The "Properties" window of one item: drawing mode, drag direction and the
// four timings. It only shows values; its item reads the controls on Save.
class ItemProperties : public QDialog
{
    Q_OBJECT
public:
    explicit ItemProperties(QWidget* parent = nullptr);

    // The longest timing a slider offers, in milliseconds.
    static constexpr int kMaxTiming = 180000;

    // Sliders from the item's timings, in milliseconds.
    void init(int before, int drawing, int fading, int after);
    // Lists from the item's own drawing mode and drag direction; a value
    // outside a list selects "Draw by hand" or "Bottom Right".
    void setStyle(int drawingMode, int dragDirection);
    // The angle of a drag direction in degrees; -1 stands for the direction
    // list's current entry, and an unknown direction gives 0.
    int getDragAngle(int direction);
    // The same without a dialog: -1 stands for the entry a dialog shows
    // before anyone chose one.
    static int angleOf(int direction);

    // How a timing label reads for a slider value in milliseconds.
    static QString timingText(int milliseconds);

    QMap<int, int> directionAngles;
    QComboBox styleList;
    QComboBox directionList;
    QSlider beforeSlider;
    QSlider drawingSlider;
    QSlider fadingSlider;
    QSlider afterSlider;
    QLabel beforeLabel;
    QLabel drawingLabel;
    QLabel fadingLabel;
    QLabel afterLabel;

signals:
    void saveProperties();

protected slots:
    void OnCancel();
    void OnTimingBeforeChanged(int value);
    void OnTimingDrawingChanged(int value);
    void OnTimingFadingChanged(int value);
    void OnTimingAfterChanged(int value);
    void OnDrawStyleChanged();

private:
    void fillLists();
    void setUpSliders();
    void buildForm();
    void connectControls();

    QHBoxLayout beforeRow;
    QHBoxLayout drawingRow;
    QHBoxLayout fadingRow;
    QHBoxLayout afterRow;
    QHBoxLayout buttonRow;
    QPushButton saveButton;
    QPushButton cancelButton;
};

#endif // ITEMPROPERTIES_H
