/*
 * "Backgrounds Library" window built on LibraryWindow: a folder row, then one row of Remove,
 * Previous, Next and Add To Library buttons. Picking a thumbnail or pressing Remove sends
 * addBackgroundToSlide and closes the window, while Add To Library copies JPEG pictures from a
 * chosen folder.
 */
#include "backgroundslibrary.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

QString BACKGROUND_LIBRARY_PATH()
{
    // Follows the process's current directory, so the library moves with wherever the program was
    // started from.
    return QDir::currentPath() + "/LIBRARY/BACKGROUND/";
}

BackgroundsLibrary::BackgroundsLibrary(QWidget* parent)
    : LibraryWindow(tr("Backgrounds Library"), LIBRARY_BACKGROUND, 12, parent)
{
    // The folder row goes in first, so the buttons sit below it.
    addFolderRow();
    QHBoxLayout* buttons = addRow();
    removeButton = addButton(buttons, tr("Remove Background"), ":/res/16.remove.png");
    previousButton = addButton(buttons, tr("Previous"), ":/res/16.previous.png");
    nextButton = addButton(buttons, tr("Next"), ":/res/16.next.png");
    addToLibraryButton = addButton(buttons, tr("Add To Library"), ":/res/16.add.png");

    // Each of the four buttons acts on press, not on release.
    connect(removeButton, &QPushButton::pressed, this, &BackgroundsLibrary::OnRemoveBg);
    connect(previousButton, &QPushButton::pressed, this, &BackgroundsLibrary::OnPrevious);
    connect(nextButton, &QPushButton::pressed, this, &BackgroundsLibrary::OnNext);
    connect(addToLibraryButton, &QPushButton::pressed, this, &BackgroundsLibrary::OnAddToLibrary);
    connect(&imageGrid, &LibraryImageGrid::addBackgroundToSlide, this,
            &BackgroundsLibrary::OnAddBackgroundToSlide);
}

QString BackgroundsLibrary::libraryFolder() const
{
    return BACKGROUND_LIBRARY_PATH();
}

void BackgroundsLibrary::OnAddBackgroundToSlide(QString path)
{
    // The path is passed on before close(), so listeners get it while the window still exists.
    emit addBackgroundToSlide(path);
    close();
}

void BackgroundsLibrary::OnRemoveBg()
{
    // The empty path is the signal's way of taking the background away.
    emit addBackgroundToSlide("");
    close();
}

void BackgroundsLibrary::OnAddToLibrary()
{
    // The library shows ".jpeg" pictures as well, so they are copied too.
    addFolderToLibrary(tr("Select Backgrounds Folder"), {"*.jpg", "*.jpeg"});
}
