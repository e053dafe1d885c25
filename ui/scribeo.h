#ifndef SCRIBEO_H
#define SCRIBEO_H

#include "projectmanager.h"
#include "projectpane.h"
#include "slidespane.h"
#include "statusbar.h"
#include "toolbarpane.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QShortcut>

extern const QString APPNAME;

// The main window: owns the panes and the controller, places them itself and
// makes every connection between them.
class Scribeo : public QMainWindow
{
    Q_OBJECT
public:
    explicit Scribeo(QWidget* parent = nullptr);
    ~Scribeo() override;

    // Canvas widget size for a window of this size (the canvas sizing rule).
    static QSize canvasWidgetSize(int windowWidth, int windowHeight, int toolbarHeight,
                                  int canvasWidth, int canvasHeight);

    Statusbar statusbar;
    ToolbarPane toolbar;
    ProjectPane projectPane;
    SlidesPane slidesPane;
    QScrollArea scrollArea;
    ProjectManager projectManager;
    QShortcut* openShortcut = nullptr;
    QShortcut* newShortcut = nullptr;
    QShortcut* saveShortcut = nullptr;

protected slots:
    void startNewProject();
    void adjustCanvasSize();
    void OnUpdateProject();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void makeConnections();
    void makeShortcuts();
};

#endif // SCRIBEO_H
