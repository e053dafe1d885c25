#ifndef PROJECTSETTINGS_H
#define PROJECTSETTINGS_H

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QWidget>

class QShowEvent;

// What the canvas is doing; the value of ProjectSettings::m_currentMode.
enum CANVAS_MODE { MODE_EDIT = 0, MODE_PREVIEW = 1, MODE_EXPORT = 2 };

// The project-wide canvas settings, read by every subsystem, and the small
// window in which the user picks the canvas size and background colour.
class ProjectSettings : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectSettings(QWidget* parent = nullptr);

    static int nCanvasWidth;
    static int nCanvasHeight;
    static QString bgColor;
    static QString bgImageFile;
    static QString bgVideoFile;
    static int m_currentMode;

    // The defaults of a new project: 640x480 on white, no background files.
    static void resetCanvasDefaults();
    // A new project's background colour.
    static QString defaultBgColor();

    // The canvas sizes the window offers, in the order of its size list.
    static QList<QSize> canvasSizes();
    // The entry of the size list for a canvas size; -1 when the list has none.
    static int canvasSizeEntry(const QSize& size);

    // A 20x20 swatch of the colour.
    static QPixmap getColorPixmap(const QColor& color);

signals:
    void updateProject();

protected:
    void showEvent(QShowEvent* event) override;

protected slots:
    void OnOpenColorDialog();
    void OnSaveSettings();
    void OnCancel();

private:
    void buildWindow();
    // The window opens on what the project has now, not on what it showed
    // last time, so that Save without a change keeps the project as it is.
    void syncFromSettings();
    void setPendingColor(const QString& name);

    QString pendingColor;
    QComboBox sizeCombo;
    QPushButton colorButton;
    QPushButton saveButton;
    QPushButton cancelButton;
    QHBoxLayout buttonRow;
    QHBoxLayout backgroundRow;
    QLabel swatch;
};

#endif // PROJECTSETTINGS_H
