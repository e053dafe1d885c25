#include "projectpane.h"

#include "baseitem.h"
#include "projectsettings.h"
#include "slide.h"
#include "utils.h"

#include <QPainter>

ProjectPane::ProjectPane(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

ProjectPane::~ProjectPane() = default;

QRect ProjectPane::canvasRect() const
{
    const int cw = ProjectSettings::nCanvasWidth;
    const int ch = ProjectSettings::nCanvasHeight;
    return QRect((width() - cw) / 2, (height() - ch) / 2, cw, ch);
}

void ProjectPane::showSlide(Slide* slide)
{
    currentSlide = slide;
    if (selectedItem)
        selectedItem->selected = false;
    selectedItem = nullptr;
    currentTime = 0;
    repaint();
}

void ProjectPane::renderPreview(double ms)
{
    currentTime = ms;
    repaint();
}

bool ProjectPane::initExport(QString)
{
    return false;
}

void ProjectPane::stopPreview()
{
    currentTime = 0;
}

void ProjectPane::reset()
{
    currentSlide = nullptr;
    selectedItem = nullptr;
    // After a cut the clipboard is the item's only holder.
    delete clipboardItem;
    clipboardItem = nullptr;
    backgroundFile.clear();
    drawHand = ":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png";
    dragHand = ":/res/hands/750_drag/All/drag.hand_750.png";
}

void ProjectPane::setBackground(QString file)
{
    backgroundFile = file.isEmpty() ? QString() : file;
}

void ProjectPane::setBackgroundImage(QString name)
{
    backgroundFile = name;
}

void ProjectPane::setDrawHand(QString path)
{
    drawHand = path;
}

void ProjectPane::setDragHand(QString path)
{
    dragHand = path;
}

void ProjectPane::updateSlidePixmap()
{
    if (currentSlide)
        currentSlide->thumbnail = grab(canvasRect());
}

void ProjectPane::bringToFocus(BaseItem*) {}

void ProjectPane::OnTextEdited(TextItem*) {}

void ProjectPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::gray);
    painter.fillRect(canvasRect(), QColor(ProjectSettings::bgColor));
}
