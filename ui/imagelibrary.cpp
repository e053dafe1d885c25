/*
 * "Image Library" window for SVG pictures. It has a folder row, a row with "Load Image from PC"
 * and "Add To Library", and a row of Previous and Next. Images reach OnAddImageToProject from two
 * places, a thumbnail in the grid or the external image loader. Either way the item is passed on
 * as addImageToProject and the library closes.
 */
#include "imagelibrary.h"

#include "imageitem.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

QString IMAGE_LIBRARY_PATH()
{
    // Like the backgrounds library, this depends on the process's current directory.
    return QDir::currentPath() + "/LIBRARY/IMAGE/";
}

ImageLibrary::ImageLibrary(QWidget* parent)
    : LibraryWindow(tr("Image Library"), LIBRARY_SVG, 30, parent)
{
    addFolderRow();
    QHBoxLayout* sources = addRow();
    loadExternalButton = addButton(sources, tr("Load Image from PC"), ":/res/16.open.png");
    addToLibraryButton = addButton(sources, tr("Add To Library"), ":/res/16.add.png");
    QHBoxLayout* pages = addRow();
    previousButton = addButton(pages, tr("Previous"), ":/res/16.previous.png");
    nextButton = addButton(pages, tr("Next"), ":/res/16.next.png");

    connect(loadExternalButton, &QPushButton::pressed, this, &ImageLibrary::OnLoadExternal);
    connect(addToLibraryButton, &QPushButton::pressed, this, &ImageLibrary::OnAddToLibrary);
    connect(previousButton, &QPushButton::pressed, this, &ImageLibrary::OnPrevious);
    connect(nextButton, &QPushButton::pressed, this, &ImageLibrary::OnNext);
    // The grid and the loader feed the same slot, so both ways of adding an image end the same
    // way.
    connect(&imageGrid, &LibraryImageGrid::addImageToProject, this,
            &ImageLibrary::OnAddImageToProject);
    connect(&imageLoader, &ImageLoader::addImageToProject, this,
            &ImageLibrary::OnAddImageToProject);
}

QString ImageLibrary::libraryFolder() const
{
    return IMAGE_LIBRARY_PATH();
}

void ImageLibrary::OnAddImageToProject(ImageItem* item)
{
    // The item pointer is handed on unchanged; what happens to it next is left to whoever receives
    // the signal.
    emit addImageToProject(item);
    close();
}

void ImageLibrary::OnLoadExternal()
{
    // The library stays open behind the loader.
    imageLoader.reset();
    // reset() comes before show(), so the loader opens fresh rather than with an earlier choice.
    imageLoader.show();
}

void ImageLibrary::OnAddToLibrary()
{
    // Only ".svg" files are copied into this library.
    addFolderToLibrary(tr("Select Images Folder"), {"*.svg"});
}
