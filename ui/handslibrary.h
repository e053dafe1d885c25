#ifndef HANDSLIBRARY_H
#define HANDSLIBRARY_H

#include "librarywindow.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

// "Hands Library": the hand pictures compiled into the program, chosen as
// the draw hand or the drag hand, small or big.
class HandsLibrary : public LibraryWindow
{
    Q_OBJECT
public:
    explicit HandsLibrary(QWidget* parent = nullptr);

    // The resource folder of the hands that the radio buttons choose;
    // unchanged when neither type is checked.
    static QString handsFolderFor(bool drawHand, bool dragHand, bool bigSize,
                                  const QString& current);

    QString handsFolder = ":/res/hands/";
    QLabel typeLabel;
    QLabel sizeLabel;
    QRadioButton drawHandRadio;
    QRadioButton dragHandRadio;
    QRadioButton smallSizeRadio;
    QRadioButton bigSizeRadio;
    QButtonGroup typeGroup;
    QButtonGroup sizeGroup;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;

signals:
    void changeDrawHand(QString path);
    void changeDragHand(QString path);

public slots:
    void OnAddHandToSlide(QString path);
    void checkFolderSelection();

protected:
    QString libraryFolder() const override;

private:
    void addChoiceRow(QLabel& label, const QString& text, QRadioButton& first,
                      QRadioButton& second, QButtonGroup& group);
};

#endif // HANDSLIBRARY_H
