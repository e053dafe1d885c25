#ifndef IMAGELIBRARY_H
#define IMAGELIBRARY_H

#include "imageloader.h"
#include "librarywindow.h"

class ImageItem;

// The folder of the SVG picture library, below the application's folder.
QString IMAGE_LIBRARY_PATH();

// "Image Library": SVG pictures that become image items on the active slide.
class ImageLibrary : public LibraryWindow
{
    Q_OBJECT
public:
    explicit ImageLibrary(QWidget* parent = nullptr);

    QPushButton* loadExternalButton = nullptr;
    QPushButton* addToLibraryButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    // "Load Image From PC": a window of its own, made once with this one.
    ImageLoader imageLoader;

signals:
    void addImageToProject(ImageItem* item);

public slots:
    void OnAddImageToProject(ImageItem* item);
    void OnLoadExternal();
    void OnAddToLibrary();

protected:
    QString libraryFolder() const override;

};

#endif // IMAGELIBRARY_H
