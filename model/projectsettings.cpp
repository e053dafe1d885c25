/*
 * Keeps the project's canvas settings in static fields that any code reads directly, and offers a
 * small window for changing the size and background colour. Each non-spontaneous show reloads the
 * window from the statics, and the colour button changes only a pending colour. Save copies the
 * chosen size (when the list has an entry selected) and the pending colour into the statics, emits
 * updateProject and closes. Cancel closes and leaves the statics as they were.
 */
#include "projectsettings.h"

#include "prompts.h"
#include "windowplacement.h"

#include <QColor>
#include <QFormLayout>
#include <QIcon>
#include <QShowEvent>

// The values resetCanvasDefaults restores, except the mode, which it leaves alone.
int ProjectSettings::nCanvasWidth = 640;
int ProjectSettings::nCanvasHeight = 480;
QString ProjectSettings::bgColor = "#FFFFFF";
QString ProjectSettings::bgImageFile;
QString ProjectSettings::bgVideoFile;
int ProjectSettings::m_currentMode = MODE_EDIT;

namespace {
const QSize kWindowSize(350, 120);
const QSize kSwatchSize(20, 20);
}

ProjectSettings::ProjectSettings(QWidget* parent)
    : QWidget(parent)
{
    buildWindow();
    connect(&colorButton, &QPushButton::clicked, this, &ProjectSettings::OnOpenColorDialog);
    connect(&saveButton, &QPushButton::clicked, this, &ProjectSettings::OnSaveSettings);
    connect(&cancelButton, &QPushButton::clicked, this, &ProjectSettings::OnCancel);
    WindowPlacement::setUpToolWindow(this, kWindowSize);
}

void ProjectSettings::buildWindow()
{
    colorButton.setText(tr("Color"));
    colorButton.setIcon(QIcon(":/res/16.color.png"));
    saveButton.setText(tr("Save"));
    saveButton.setIcon(QIcon(":/res/16.save.png"));
    cancelButton.setText(tr("Cancel"));
    cancelButton.setIcon(QIcon(":/res/16.delete.png"));
    sizeCombo.setObjectName("sizeCombo");
    colorButton.setObjectName("colorButton");
    saveButton.setObjectName("saveButton");
    cancelButton.setObjectName("cancelButton");
    swatch.setObjectName("swatch");

    setWindowTitle(tr("Properties"));

    // Entries are added in canvasSizes order, so a list index is an index of canvasSizes: 1280x720
    // is entry 1.
    for (const QSize& size : canvasSizes())
        sizeCombo.addItem(QString("%1x%2").arg(size.width()).arg(size.height()));
    sizeCombo.setCurrentIndex(0);

    buttonRow.addWidget(&saveButton);
    buttonRow.addWidget(&cancelButton);
    backgroundRow.addWidget(&swatch);
    backgroundRow.addWidget(&colorButton);

    swatch.setMinimumSize(kSwatchSize);
    // White only until the first show, when syncFromSettings puts in the project's colour.
    setPendingColor(QColor(Qt::white).name());

    // A dialog window with a fixed-size frame hint on Windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Owned by the window, so it outlives the row layouts held by value.
    auto* form = new QFormLayout(this);
    form->addRow(tr("Canvas Size:"), &sizeCombo);
    form->addRow(tr("Background:"), &backgroundRow);
    form->addRow(&buttonRow);
}

void ProjectSettings::resetCanvasDefaults()
{
    nCanvasWidth = 640;
    nCanvasHeight = 480;
    bgColor = defaultBgColor();
    bgImageFile.clear();
    bgVideoFile.clear();
}

QString ProjectSettings::defaultBgColor()
{
    return "#FFFFFF";
}

QList<QSize> ProjectSettings::canvasSizes()
{
    return {QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)};
}

int ProjectSettings::canvasSizeEntry(const QSize& size)
{
    // indexOf compares width and height: 800x600 gives -1.
    return canvasSizes().indexOf(size);
}

QPixmap ProjectSettings::getColorPixmap(const QColor& color)
{
    QPixmap pixmap(kSwatchSize);
    pixmap.fill(color);
    return pixmap;
}

void ProjectSettings::showEvent(QShowEvent* event)
{
    // A spontaneous show is the window system restoring the window (after a
    // minimise, say); the user's unsaved choices stay then.
    if (!event->spontaneous())
        syncFromSettings();
    QWidget::showEvent(event);
}

void ProjectSettings::syncFromSettings()
{
    // A size the list does not offer (from a project file) selects no entry,
    // and Save then leaves that size alone.
    sizeCombo.setCurrentIndex(canvasSizeEntry(QSize(nCanvasWidth, nCanvasHeight)));
    // Kept as written, so that Save without a change stores the same name.
    setPendingColor(bgColor);
}

void ProjectSettings::setPendingColor(const QString& name)
{
    pendingColor = name;
    swatch.setPixmap(getColorPixmap(QColor(name)));
}

void ProjectSettings::OnOpenColorDialog()
{
    // The chooser opens on white, not on the current colour; an invalid result leaves the pending
    // colour as it was.
    const QColor chosen = Prompts::getColor(Qt::white, this);
    if (!chosen.isValid())
        return;
    // QColor::name gives lower-case #rrggbb, so a picked white is stored as "#ffffff", not as the
    // default "#FFFFFF".
    setPendingColor(chosen.name());
}

void ProjectSettings::OnSaveSettings()
{
    const int entry = sizeCombo.currentIndex();
    const QList<QSize> sizes = canvasSizes();
    // An entry of -1, left by a size the list lacks, keeps the project's size.
    if (entry >= 0 && entry < sizes.size()) {
        nCanvasWidth = sizes.at(entry).width();
        nCanvasHeight = sizes.at(entry).height();
    }
    bgColor = pendingColor;
    // Emitted after the statics are written, so receivers see the new values.
    emit updateProject();
    close();
}

void ProjectSettings::OnCancel()
{
    // Nothing is written back; the next show resets the list and swatch from the statics.
    close();
}
