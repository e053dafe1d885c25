#ifndef BACKGROUNDSLIBRARY_H
#define BACKGROUNDSLIBRARY_H

#include "librarywindow.h"

// The folder of the background library, below the application's folder.
QString BACKGROUND_LIBRARY_PATH();

// "Backgrounds Library": JPEG pictures that become the slides' background.
class BackgroundsLibrary : public LibraryWindow
{
    Q_OBJECT
public:
    explicit BackgroundsLibrary(QWidget* parent = nullptr);

    QPushButton* removeButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* addToLibraryButton = nullptr;

signals:
    // A full path, or "" to take the background away.
    void addBackgroundToSlide(QString path);

public slots:
    void OnAddBackgroundToSlide(QString path);
    void OnRemoveBg();
    void OnAddToLibrary();

protected:
    QString libraryFolder() const override;
};

#endif // BACKGROUNDSLIBRARY_H
