#include "projectpane.h"

#include "baseitem.h"
#include "projectsettings.h"
#include "prompts.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "utils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

ProjectPane::ProjectPane(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

ProjectPane::~ProjectPane()
{
    delete videoEncoder;
}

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
    frameRequested = true;
    repaint();
    frameRequested = false;
}

bool ProjectPane::initExport(QString projectPath)
{
    if (!projectPath.isEmpty() && !projectPath.endsWith(".mp4", Qt::CaseInsensitive))
        projectPath += ".mp4";
    exportPath = projectPath;
    tempVideoPath.clear();
    const QString proposal = projectPath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/NameYourVideo.mp4"
        : projectPath;
    exportPath = Prompts::getSaveFileName(this, tr("Export Project"), proposal,
                                          tr("mp4 files (*.mp4)"));
    if (exportPath.trimmed().isEmpty())
        return false;
    // A name typed without an extension would give ffmpeg no container to write.
    if (QFileInfo(exportPath).suffix().isEmpty())
        exportPath += ".mp4";
    if (!videoEncoder)
        videoEncoder = new QVideoEncoder();
    tempVideoPath = Utils::getTempFile(".mp4");
    if (!videoEncoder->createFile(tempVideoPath, ProjectSettings::nCanvasWidth,
                                  ProjectSettings::nCanvasHeight, 0, 1, 25)) {
        Prompts::warning(this, tr("Export failed"),
                         tr("The video could not be started at %1x%2.")
                             .arg(ProjectSettings::nCanvasWidth)
                             .arg(ProjectSettings::nCanvasHeight));
        QFile::remove(tempVideoPath);
        tempVideoPath.clear();
        exportPath.clear();
        return false;
    }
    return true;
}

void ProjectPane::stopPreview()
{
    if (!currentSlide)
        return;
    currentTime = 0;
    // Clip sound of the current slide stops here once video items play it.
    if (videoEncoder && ProjectSettings::m_currentMode == MODE_EXPORT) {
        videoEncoder->close();
        emit finishExport(tempVideoPath, exportPath);
    } else if (videoEncoder && videoEncoder->isOk()) {
        // Stopped by the user during an export: the unfinished film is of no
        // use to anyone, and an open encoder would hold its file.
        videoEncoder->close();
        QFile::remove(tempVideoPath);
    }
    exportPath.clear();
    tempVideoPath.clear();
}

void ProjectPane::reset()
{
    currentSlide = nullptr;
    selectedItem = nullptr;
    // After a cut the clipboard is the item's only holder.
    delete clipboardItem;
    clipboardItem = nullptr;
    backgroundFile.clear();
    // A new or opened project starts without an encoder.
    delete videoEncoder;
    videoEncoder = nullptr;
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
    QPixmap frame(size());
    QPainter offscreen(&frame);
    offscreen.fillRect(rect(), Qt::gray);
    offscreen.fillRect(canvasRect(), QColor(ProjectSettings::bgColor));
    offscreen.end();
    recordFrame(frame);
    QPainter(this).drawPixmap(0, 0, frame);
}

void ProjectPane::recordFrame(const QPixmap& frame)
{
    if (!frameRequested || ProjectSettings::m_currentMode != MODE_EXPORT || !videoEncoder)
        return;
    frameRequested = false;
    qDebug() << "Export frame" << currentTime;
    // The film holds the canvas rectangle alone, at exactly the canvas size,
    // even where the widget is too small to show all of it.
    const QRect r = canvasRect();
    if (exportFrame.size() != r.size())
        exportFrame = QImage(r.size(), QImage::Format_RGB32);
    if (!frame.rect().contains(r))
        exportFrame.fill(Qt::black);
    QPainter painter(&exportFrame);
    painter.drawPixmap(QPoint(0, 0), frame, r);
    painter.end();
    videoEncoder->encodeImage(exportFrame);
}
