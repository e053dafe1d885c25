/*
 * Builds the frame that the library windows share and the copying of a user's folder into a
 * library. A subclass lays out its rows with addRow, addFolderRow and addButton. Choosing a folder
 * in the tree drives the grid inside the scroll area. refresh calls the subclass's libraryFolder,
 * so it cannot run from this constructor. addFolderToLibrary checks the chosen folder, copies it
 * once per filter, rebuilds and selects the tree item, and then reports any pictures that are
 * missing.
 */
#include "librarywindow.h"

#include "prompts.h"
#include "utils.h"
#include "windowplacement.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QSize kWindowSize(700, 500);
}

LibraryWindow::LibraryWindow(const QString& title, int libraryType, int pageSize,
                             QWidget* parent)
    : QWidget(parent)
    , column(new QVBoxLayout(this))
{
    imageGrid.libraryType = libraryType;
    imageGrid.pageSize = pageSize;
    scrollArea.setWidgetResizable(true);
    // With a resizable widget, the scroll area keeps the grid as wide as itself, and rows beyond
    // its height scroll.
    scrollArea.setWidget(&imageGrid);
    // Each change of the current tree item shows page 1 of that item's folder.
    connect(&folderTree, &QTreeWidget::currentItemChanged, &imageGrid,
            &LibraryImageGrid::initFolder);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

QHBoxLayout* LibraryWindow::addRow()
{
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    return row;
}

void LibraryWindow::addFolderRow()
{
    QHBoxLayout* row = addRow();
    // The tree keeps its own width at the left, and the stretch gives the remaining width to the
    // thumbnails.
    row->addWidget(&folderTree, 0, Qt::AlignLeft);
    row->addWidget(&scrollArea, 1);
}

QPushButton* LibraryWindow::addButton(QHBoxLayout* row, const QString& caption,
                                      const QString& icon)
{
    // The button is a child of the window, which owns and deletes it.
    auto* button = new QPushButton(QIcon(icon), caption, this);
    button->setIconSize(QSize(16, 16));
    row->addWidget(button);
    return button;
}

void LibraryWindow::refresh()
{
    folderTree.init(libraryFolder());
}

void LibraryWindow::OnPrevious()
{
    imageGrid.loadPrevious();
}

void LibraryWindow::OnNext()
{
    imageGrid.loadNext();
}

QString LibraryWindow::refusalToAdd(const QString& chosen, const QString& library)
{
    // cleanPath drops a trailing separator, so "/pics/link/" is checked as "/pics/link", the link
    // itself.
    const QFileInfo info(QDir::cleanPath(chosen));
    if (info.isSymLink())
        return tr("\"%1\" is a link. Links are not followed: choose the folder itself.")
            .arg(chosen);
    if (!info.isDir() || !info.isReadable())
        return tr("\"%1\" is not a folder that can be read.").arg(chosen);
    // Canonical paths let different spellings of the same folder compare equal.
    const QString folder = info.canonicalFilePath();
    if (QDir(folder).isRoot())
        return tr("The root folder cannot be added to the library.");
    QString libraryFolder = QFileInfo(library).canonicalFilePath();
    // A library folder that does not exist yet has no canonical path, so its cleaned absolute path
    // stands in for it.
    if (libraryFolder.isEmpty())
        libraryFolder = QDir::cleanPath(QFileInfo(library).absoluteFilePath());
    // With the library at "/app/LIBRARY/SVG", choosing "/app" is refused, but "/app/LIB" is not,
    // because of the '/' that is appended.
    if (libraryFolder == folder || libraryFolder.startsWith(folder + '/'))
        return tr("\"%1\" is the library or a folder that holds it; it cannot be copied "
                  "into the library.")
            .arg(chosen);
    return QString();
}

int LibraryWindow::missingCopies(const QString& source, const QString& destination,
                                 const QStringList& filters)
{
    const QDir from(source);
    const QDir to(destination);
    int missing = 0;
    for (const QString& name : from.entryList(filters, QDir::Files | QDir::NoSymLinks)) {
        // A same-named entry already in the destination counts as copied.
        if (!to.exists(name))
            ++missing;
    }
    for (const QString& name :
         from.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        missing += missingCopies(from.filePath(name), to.filePath(name), filters);
    return missing;
}

void LibraryWindow::addFolderToLibrary(const QString& caption, const QStringList& filters)
{
    const QString chosen = Prompts::getExistingDirectory(this, caption, QDir::homePath());
    if (chosen.isEmpty())
        return;
    const QString library = libraryFolder();
    const QString refusal = refusalToAdd(chosen, library);
    if (!refusal.isEmpty()) {
        Prompts::warning(this, tr("Add To Library"), refusal);
        return;
    }
    const QString name = QFileInfo(QDir::cleanPath(chosen)).fileName();
    const QString destination = library + name;
    // Each filter copies the folder once more, so every filter's files are taken.
    for (const QString& filter : filters)
        Utils::copyFolder(chosen, destination, filter);

    // The tree is rebuilt before the checks below, so it shows whatever was copied, even when
    // copying partly failed.
    refresh();
    folderTree.selectItem(name);

    // If the destination folder was not made, a single warning replaces the count of missing
    // pictures.
    if (!QFileInfo(destination).isDir()) {
        Prompts::warning(this, tr("Add To Library"),
                         tr("The library folder \"%1\" could not be made.").arg(destination));
        return;
    }
    const int missing = missingCopies(chosen, destination, filters);
    if (missing == 1)
        Prompts::warning(this, tr("Add To Library"),
                         tr("1 picture could not be copied into the library."));
    else if (missing > 1)
        Prompts::warning(this, tr("Add To Library"),
                         tr("%1 pictures could not be copied into the library.").arg(missing));
}
