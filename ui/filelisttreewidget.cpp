/*
 * Fills a tree with the folders of one library below a root item named "Library". Folders come
 * either from disk, nested as on disk, or from compiled-in resources, flattened under the root.
 * init is the entry point: it clears the tree and the list of seen folders and then picks one of
 * the two scans by scanResources. selectItem later finds a folder by name without matching the
 * root.
 */
#include "filelisttreewidget.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QTreeWidgetItem* addFolderItem(QTreeWidgetItem* parent, const QString& name, const QString& path)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{name});
    item->setToolTip(0, path);
    return item;
}

// Depth first, and each child is compared before its own children, so the first match in tree
// order is returned; null when none matches.
QTreeWidgetItem* findFolder(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        // Case-insensitive: "backgrounds" finds "Backgrounds".
        if (child->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return child;
        if (QTreeWidgetItem* deeper = findFolder(child, name))
            return deeper;
    }
    return nullptr;
}

} // namespace

FileListTreeWidget::FileListTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
}

void FileListTreeWidget::init(QString path)
{
    clear();
    auto* root = new QTreeWidgetItem(QStringList{"Library"});
    setHeaderLabel("Library");
    addTopLevelItem(root);
    // Cleared here so that a rebuild does not skip folders seen on an earlier scan.
    seenFolders.clear();
    if (scanResources)
        scanqrcFolder(path, root);
    else
        scanFolder(path, root);
    // The first child becomes current only when there is one; an empty library leaves no current
    // item.
    root->setExpanded(true);
    if (root->childCount() > 0)
        setCurrentItem(root->child(0));
}

void FileListTreeWidget::scanFolder(QString path, QTreeWidgetItem* parent)
{
    // Links are passed over: a link back up the tree would never end.
    const QFileInfoList folders = QDir(path).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& folder : folders) {
        const QString folderPath = folder.absoluteFilePath();
        qDebug() << folderPath;
        // Each folder's item becomes the parent of its subfolders, so the recursion rebuilds the
        // nesting.
        scanFolder(folderPath, addFolderItem(parent, folder.fileName(), folderPath));
    }
}

void FileListTreeWidget::scanqrcFolder(QString path, QTreeWidgetItem* parent)
{
    // Subdirectories are walked recursively, but each item is added straight under the same
    // parent, so the tree ends up one level deep.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folderPath = it.next();
        // Skips any path already in seenFolders so the same folder is not added twice.
        if (seenFolders.contains(folderPath))
            continue;
        qDebug() << "Dir : " << folderPath;
        addFolderItem(parent, it.fileName(), folderPath);
        seenFolders.append(folderPath);
    }
}

void FileListTreeWidget::selectItem(QString name)
{
    // Folders only: the root is no folder, so a library folder named
    // "Library" is found rather than the root above it.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Starts from the root's children, so the root's own text never takes part in the match.
        if (QTreeWidgetItem* found = findFolder(topLevelItem(i), name)) {
            setCurrentItem(found);
            scrollToItem(found);
            return;
        }
    }
}
