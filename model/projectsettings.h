#ifndef PROJECTSETTINGS_H
#define PROJECTSETTINGS_H

#include <QString>
#include <QWidget>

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

signals:
    void updateProject();
};

#endif // PROJECTSETTINGS_H
