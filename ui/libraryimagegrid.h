#ifndef LIBRARYIMAGEGRID_H
#define LIBRARYIMAGEGRID_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class ImageItem;
class ImageLibraryLabel;
class ImageLibraryLabelSVG;
class QGridLayout;
class QTreeWidgetItem;

// What a library grid shows: its libraryType.
enum LIBRARY_TYPE { LIBRARY_SVG = 0, LIBRARY_BACKGROUND = 1, LIBRARY_HAND = 2 };

// One page of clickable thumbnails of the pictures in one library folder, in
// rows of three. A click becomes one of the three signals, by libraryType.
class LibraryImageGrid : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryImageGrid(QWidget* parent = nullptr);

    // The files of the folder that this kind of library shows, in the order
    // the folder gives them; none for an empty path.
    QStringList pictureFiles(const QString& folder) const;
    static QStringList nameFilters(int libraryType);

    void loadNext();
    void loadPrevious();

    QString folderPath;
    int libraryType = LIBRARY_SVG;
    int currentPage = 1;
    int pageSize = 30;
    QList<ImageLibraryLabelSVG*> svgLabels;
    QList<ImageLibraryLabel*> imageLabels;

signals:
    void addImageToProject(ImageItem* item);
    void addBackgroundToSlide(QString path);
    void addHandToSlide(QString path);

public slots:
    void initFolder(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // Shows the page; false, with the page shown left as it is, when the
    // page holds no picture (the first page of an empty folder excepted).
    bool loadFolder(QString folder, int page);
    void onImageClicked(ImageLibraryLabelSVG* label);
    void onLabelClicked(ImageLibraryLabel* label);

private:
    void clearPage();
    void addThumbnail(const QString& file, int index);
    bool turnPage(int step);

    QGridLayout* gridLayout = nullptr;
};

#endif // LIBRARYIMAGEGRID_H
