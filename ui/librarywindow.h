#ifndef LIBRARYWINDOW_H
#define LIBRARYWINDOW_H

#include "filelisttreewidget.h"
#include "libraryimagegrid.h"

#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// What the three library windows share: a fixed 700x500 tool window whose
// column of rows holds the folder tree beside the paged thumbnail grid, page
// buttons, and the copying of a user's folder into the library.
class LibraryWindow : public QWidget
{
    Q_OBJECT
public:
    // The tree is rebuilt from the library folder and shows page 1 of its
    // first folder.
    void refresh();

    // Why a chosen folder may not be copied into the library folder: the
    // text for the user, empty when it may. Links are never followed, and the
    // root, the library itself and every folder that holds it would copy the
    // library into itself without end.
    static QString refusalToAdd(const QString& chosen, const QString& library);
    // Pictures matching the filters below the source folder that are not in
    // the destination (links are not copied, so not counted either).
    static int missingCopies(const QString& source, const QString& destination,
                             const QStringList& filters);

    FileListTreeWidget folderTree;
    QScrollArea scrollArea;
    // Declared after the scroll area, so destroyed before it: the area's
    // pointer to its widget is a guarded one, and the grid is deleted once.
    LibraryImageGrid imageGrid;

public slots:
    void OnPrevious();
    void OnNext();

protected:
    LibraryWindow(const QString& title, int libraryType, int pageSize, QWidget* parent);

    virtual QString libraryFolder() const = 0;

    QHBoxLayout* addRow();
    void addFolderRow();
    QPushButton* addButton(QHBoxLayout* row, const QString& caption, const QString& icon);
    // Asks for a folder and copies its pictures into a library folder of its
    // name; what goes wrong is said in a box.
    void addFolderToLibrary(const QString& caption, const QStringList& filters);

private:
    QVBoxLayout* column = nullptr;
};

#endif // LIBRARYWINDOW_H
