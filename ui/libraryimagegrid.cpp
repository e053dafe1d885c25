/*
 * Shows one page of a library folder as thumbnails and turns clicks on them into signals. Choosing
 * an item in the folder tree calls initFolder, which takes the folder from the item's tooltip and
 * shows page 1. loadFolder lists the matching files and rebuilds the page. turnPage moves
 * currentPage and moves it back when no page was shown. An SVG thumbnail's click becomes a new
 * image item. A bitmap thumbnail's click sends its path as a hand or a background, depending on
 * libraryType.
 */
#include "libraryimagegrid.h"

#include "imageitem.h"
#include "imagelibrarylabel.h"
#include "imagelibrarylabelsvg.h"
#include "svgpictures.h"

#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QPixmap>
#include <QTreeWidgetItem>

namespace {
const int kColumns = 3;
const QSize kThumbnailSize(120, 120);
}

// The layout is made with this widget as its parent, so it is installed on the grid and owned by
// it.
LibraryImageGrid::LibraryImageGrid(QWidget* parent)
    : QWidget(parent)
    , gridLayout(new QGridLayout(this))
{
    // Top-left alignment keeps a part-filled page packed into the corner instead of spread over
    // the area.
    gridLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QStringList LibraryImageGrid::nameFilters(int libraryType)
{
    switch (libraryType) {
    case LIBRARY_SVG:
        return {"*.svg", "*.SVG"};
    case LIBRARY_BACKGROUND:
        return {"*.JPG", "*.jpg", "*.jpeg", "*.JPEG"};
    // LIBRARY_HAND, and any other value, lists PNG files.
    default:
        return {"*.png", "*.PNG"};
    }
}

QStringList LibraryImageGrid::pictureFiles(const QString& folder) const
{
    // An empty path would be read as the current folder: the tree's root
    // names no folder, and shows nothing.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList files;
    for (const QFileInfo& file :
         dir.entryInfoList(nameFilters(libraryType), QDir::Files, QDir::Unsorted))
        files.append(file.absoluteFilePath());
    return files;
}

void LibraryImageGrid::initFolder(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current)
        return;
    currentPage = 1;
    const QString folder = current->toolTip(0);
    // For a positive pageSize, page 1 always loads, even for an empty folder, so the grid always
    // moves to the new folder.
    loadFolder(folder, 1);
    folderPath = folder;
}

bool LibraryImageGrid::loadFolder(QString folder, int page)
{
    const QStringList files = pictureFiles(folder);
    // With pageSize 30 and 60 files, page 2 shows files 30 to 59, while page 3 starts at 60 >= 60
    // and is refused.
    const int start = (page - 1) * pageSize;
    // A folder whose last page is exactly full has no page after it; only an
    // empty folder shows an empty page, its first.
    if (start < 0 || pageSize <= 0 || (start > 0 && start >= files.size()))
        return false;
    clearPage();
    update();
    const int end = qMin(start + pageSize, files.size());
    // Positions on the page start at 0, and addThumbnail places index 7 in row 2, column 1.
    for (int i = start; i < end; ++i)
        addThumbnail(files.at(i), i - start);
    return true;
}

void LibraryImageGrid::clearPage()
{
    for (ImageLibraryLabelSVG* label : qAsConst(svgLabels)) {
        gridLayout->removeWidget(label);
        // Deleting the thumbnails also ends their connections. The lists are cleared next so that
        // they hold no deleted pointers.
        delete label;
    }
    svgLabels.clear();
    for (ImageLibraryLabel* label : qAsConst(imageLabels)) {
        gridLayout->removeWidget(label);
        delete label;
    }
    imageLabels.clear();
}

void LibraryImageGrid::addThumbnail(const QString& file, int index)
{
    const int row = index / kColumns;
    const int column = index % kColumns;
    if (libraryType == LIBRARY_SVG) {
        auto* label = new ImageLibraryLabelSVG();
        SvgPictures::load(*label->renderer(), file);
        label->setToolTip(file);
        svgLabels.append(label);
        connect(label, &ImageLibraryLabelSVG::clicked, this, &LibraryImageGrid::onImageClicked);
        // The thumbnail is made without a parent and is adopted by the grid when it is added to
        // the layout.
        gridLayout->addWidget(label, row, column);
        return;
    }
    auto* label = new ImageLibraryLabel();
    label->setScaledContents(true);
    // Read straight at thumbnail size: a page of full-size backgrounds or
    // hands would otherwise be decoded whole and scaled on every repaint.
    label->setPixmap(QPixmap::fromImage(BaseItem::readScaledPicture(file, kThumbnailSize)));
    label->setToolTip(file);
    imageLabels.append(label);
    connect(label, &ImageLibraryLabel::clicked, this, &LibraryImageGrid::onLabelClicked);
    gridLayout->addWidget(label, row, column);
    // This logs each bitmap as it is placed on the page, not when it is clicked.
    qDebug() << "Selected: " << file;
}

bool LibraryImageGrid::turnPage(int step)
{
    currentPage += step;
    if (loadFolder(folderPath, currentPage))
        return true;
    // The page number is moved back so that it still names the page on screen.
    currentPage -= step;
    return false;
}

void LibraryImageGrid::loadNext()
{
    turnPage(1);
}

void LibraryImageGrid::loadPrevious()
{
    turnPage(-1);
}

void LibraryImageGrid::onImageClicked(ImageLibraryLabelSVG* label)
{
    // Each click makes a new item, loaded from the path in the thumbnail's tooltip.
    auto* item = new ImageItem();
    item->loadImage(label->toolTip());
    emit addImageToProject(item);
}

void LibraryImageGrid::onLabelClicked(ImageLibraryLabel* label)
{
    // A bitmap click in a library of any other type emits nothing.
    if (libraryType == LIBRARY_HAND)
        emit addHandToSlide(label->toolTip());
    else if (libraryType == LIBRARY_BACKGROUND)
        emit addBackgroundToSlide(label->toolTip());
}
