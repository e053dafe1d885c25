#ifndef IMAGELIBRARY_H
#define IMAGELIBRARY_H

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

signals:
    void addImageToProject(ImageItem* item);

public slots:
    void OnAddImageToProject(ImageItem* item);
    void OnLoadExternal();
    void OnAddToLibrary();

protected:
    QString libraryFolder() const override;

private:
    // Resets and shows the "Load Image From PC" window over this one; that
    // window is made once with this one, and its addImageToProject goes to
    // OnAddImageToProject.
    void showImageLoader();
};

#endif // IMAGELIBRARY_H
