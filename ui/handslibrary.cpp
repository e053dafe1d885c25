/*
 * "Hands Library" window: the hand pictures compiled into the program, shown from resource folders
 * that two radio pairs choose, draw or drag and 750 or 1200 pixels. Every toggle of a radio runs
 * checkFolderSelection, which works out the folder and refreshes only when the folder changes.
 * Picking a thumbnail sends the path as the new draw or drag hand and closes the window.
 */
#include "handslibrary.h"

#include <QHBoxLayout>
#include <QPushButton>

HandsLibrary::HandsLibrary(QWidget* parent)
    : LibraryWindow(tr("Hands Library"), LIBRARY_HAND, 12, parent)
{
    // Set before the first refresh, so the tree reads resource folders rather than the disk.
    folderTree.scanResources = true;
    drawHandRadio.setText(tr("Draw Hand"));
    dragHandRadio.setText(tr("Drag Hand"));
    smallSizeRadio.setText(tr("Small Size(750 px)"));
    bigSizeRadio.setText(tr("Big Size(1200 px)"));
    // The defaults are draw hand and small size, so the first folder is ":/res/hands/750_draw".
    drawHandRadio.setChecked(true);
    smallSizeRadio.setChecked(true);
    addChoiceRow(typeLabel, tr("Select hand type: "), drawHandRadio, dragHandRadio, typeGroup);
    addChoiceRow(sizeLabel, tr("Select hand size: "), smallSizeRadio, bigSizeRadio, sizeGroup);
    addFolderRow();
    QHBoxLayout* pages = addRow();
    previousButton = addButton(pages, tr("Previous"), ":/res/16.previous.png");
    nextButton = addButton(pages, tr("Next"), ":/res/16.next.png");

    connect(previousButton, &QPushButton::pressed, this, &HandsLibrary::OnPrevious);
    connect(nextButton, &QPushButton::pressed, this, &HandsLibrary::OnNext);
    connect(&imageGrid, &LibraryImageGrid::addHandToSlide, this, &HandsLibrary::OnAddHandToSlide);
    // Connected after the defaults are checked, so setting those defaults does not trigger a
    // refresh.
    for (QRadioButton* radio : {&drawHandRadio, &dragHandRadio, &smallSizeRadio, &bigSizeRadio})
        connect(radio, &QRadioButton::toggled, this, &HandsLibrary::checkFolderSelection);
    // Run once by hand: handsFolder starts as ":/res/hands/", which differs from the chosen
    // folder, so the first refresh always happens.
    checkFolderSelection();
}

void HandsLibrary::addChoiceRow(QLabel& label, const QString& text, QRadioButton& first,
                                QRadioButton& second, QButtonGroup& group)
{
    label.setText(text);
    group.setExclusive(true);
    group.addButton(&first);
    group.addButton(&second);
    QHBoxLayout* row = addRow();
    row->addWidget(&label);
    row->addWidget(&first);
    row->addWidget(&second);
    row->addStretch(1);
}

QString HandsLibrary::libraryFolder() const
{
    return handsFolder;
}

QString HandsLibrary::handsFolderFor(bool drawHand, bool dragHand, bool bigSize,
                                     const QString& current)
{
    // Example: bigSize with drawHand gives ":/res/hands/1200_draw".
    const QString size = bigSize ? "1200" : "750";
    // Draw wins when both types are reported checked, as can happen for a moment in the middle of
    // a toggle.
    if (drawHand)
        return ":/res/hands/" + size + "_draw";
    if (dragHand)
        return ":/res/hands/" + size + "_drag";
    return current;
}

void HandsLibrary::checkFolderSelection()
{
    const QString folder = handsFolderFor(drawHandRadio.isChecked(), dragHandRadio.isChecked(),
                                          bigSizeRadio.isChecked(), handsFolder);
    // One click toggles two buttons, so this runs twice with the same
    // choice; the second time the tree and the page are left as they are.
    if (folder == handsFolder && folderTree.topLevelItemCount() > 0)
        return;
    handsFolder = folder;
    refresh();
}

void HandsLibrary::OnAddHandToSlide(QString path)
{
    // With neither type checked, no signal is sent, but the window still closes.
    if (dragHandRadio.isChecked())
        emit changeDragHand(path);
    else if (drawHandRadio.isChecked())
        emit changeDrawHand(path);
    close();
}
