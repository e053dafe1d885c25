#ifndef FILELISTTREEWIDGET_H
#define FILELISTTREEWIDGET_H

#include <QString>
#include <QStringList>
#include <QTreeWidget>

// The folders of one asset library under a root item "Library". Every folder
// item carries its full path as its tooltip; the thumbnail grid reads it from
// there when the item becomes current.
class FileListTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FileListTreeWidget(QWidget* parent = nullptr);

    // Rebuilds the tree for the folder and makes its first folder current.
    void init(QString path);
    // File-system folders below the path, nested as they are on disk.
    void scanFolder(QString path, QTreeWidgetItem* parent);
    // Compiled-in resource folders below the path, every one directly under the parent.
    void scanqrcFolder(QString path, QTreeWidgetItem* parent);
    // Makes the first folder of that name (any case, depth first) current.
    void selectItem(QString name);

    QStringList seenFolders;
    bool scanResources = false;
};

#endif // FILELISTTREEWIDGET_H
