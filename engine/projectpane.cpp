#include "projectpane.h"

#include "baseitem.h"
#include "imageitem.h"
#include "projectsettings.h"
#include "prompts.h"
#include "qvideoencoder.h"
#include "slide.h"
#include "textdialog.h"
#include "textitem.h"
#include "utils.h"
#include "videoitem.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cmath>

ProjectPane::ProjectPane(QWidget* parent)
    : QWidget(parent)
    , renderer(*this)
{
    setAcceptDrops(true);
    // Every paint covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeContextMenu();
    placedOrigin = canvasRect().topLeft();
}

// A cut item on the clipboard is a child of the canvas and goes with it.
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

void ProjectPane::followCanvas()
{
    const QPoint by = canvasRect().topLeft() - placedOrigin;
    if (by.isNull())
        return;
    placedOrigin += by;
    // A cut item is on no slide; a copied one is, and moves with it.
    if (clipboardItem && !copyMode)
        clipboardItem->moveBy(by);
    // A drag under way goes on from where its item is now; the pointer's
    // travel since the press is still what moves it.
    startX += by.x();
    startY += by.y();
    startItemPos += by;
    emit canvasMoved(by);
    update();
}

void ProjectPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followCanvas();
}

void ProjectPane::showSlide(Slide* slide)
{
    pictures.show(slide);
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
    if (ProjectSettings::m_currentMode != MODE_EXPORT || !videoEncoder) {
        repaint();
        return;
    }
    // The film gets every frame the clock asks for, whether or not the window
    // is on screen: a hidden or minimised widget is never painted.
    renderer.compose();
    recordFrame();
    // Shown as composed, not composed twice.
    frameComposed = true;
    repaint();
    frameComposed = false;
}

namespace {

// Asked by making a file there: permission bits do not stop root, while a
// read-only mount or a missing folder stops everyone.
bool canCreateFilesIn(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(folder + "/.scribeo-XXXXXX");
    return probe.open();
}

} // namespace

bool ProjectPane::initExport(QString projectPath)
{
    if (!projectPath.isEmpty() && !projectPath.endsWith(".mp4", Qt::CaseInsensitive))
        projectPath += ".mp4";
    exportPath = projectPath;
    tempVideoPath.clear();
    const QString proposal = projectPath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/NameYourVideo.mp4"
        : projectPath;
    // A name typed without an extension would give ffmpeg no container to write.
    exportPath = Prompts::completeSaveName(
        this, tr("Export Project"),
        Prompts::getSaveFileName(this, tr("Export Project"), proposal, tr("mp4 files (*.mp4)")),
        ".mp4");
    if (exportPath.isEmpty())
        return false;
    // Said now, not after the whole recording.
    const QString folder = QFileInfo(exportPath).absolutePath();
    if (!canCreateFilesIn(folder)) {
        Prompts::warning(this, tr("Export failed"),
                         tr("The video cannot be written to the folder %1.")
                             .arg(QDir::toNativeSeparators(folder)));
        exportPath.clear();
        return false;
    }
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
    stopClipSound();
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

void ProjectPane::stopClipSound()
{
    if (!currentSlide)
        return;
    for (BaseItem* item : qAsConst(currentSlide->itemList)) {
        if (item->itemType == ITEM_VIDEO)
            static_cast<VideoItem*>(item)->stopSoundPlayback();
    }
}

void ProjectPane::setFrameCacheEnabled(bool enabled)
{
    renderer.setCacheEnabled(enabled);
}

const QImage& ProjectPane::backgroundPicture()
{
    return renderer.backgroundPicture();
}

void ProjectPane::paintEvent(QPaintEvent*)
{
    if (!frameComposed)
        renderer.compose();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawImage(QPoint(0, 0), renderer.frame());
}

void ProjectPane::recordFrame()
{
    qDebug() << "Export frame" << currentTime;
    videoEncoder->encodeImage(renderer.exportFrame());
}

// --- Editing ----------------------------------------------------------------
//
// Everything acts on the current slide's item list in widget coordinates. The
// commands check their own conditions: their keys reach them whether or not
// the menu would offer them.

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The items keep still while the clock plays or records the slide: the
// mouse, the menu and the keys act in edit mode only, like the slide
// column's commands and the window's shortcuts.
bool canEdit()
{
    return ProjectSettings::m_currentMode == MODE_EDIT;
}

bool isVideo(const BaseItem* item)
{
    return item && item->itemType == ITEM_VIDEO;
}

bool isText(const BaseItem* item)
{
    return item && item->itemType == ITEM_TEXT;
}

// Where an item stands and when it plays.
void takePlaceAndTimings(BaseItem& item, const BaseItem& from)
{
    item.x = from.x;
    item.y = from.y;
    item.itempos = from.itempos;
    item.timebefore = from.timebefore;
    item.drawingtime = from.drawingtime;
    item.timeafter = from.timeafter;
    item.fadingtime = from.fadingtime;
}

} // namespace

QString ProjectPane::defaultDrawHand()
{
    return QStringLiteral(":/res/hands/750_draw/WhiteMale/hand0.draw1_750.png");
}

QString ProjectPane::defaultDragHand()
{
    return QStringLiteral(":/res/hands/750_drag/All/drag.hand_750.png");
}

void ProjectPane::makeContextMenu()
{
    contextMenu = new QMenu(this);
    editAction = addCommand(":/res/16.edit.png", "Edit", QKeySequence(Qt::CTRL | Qt::Key_E),
                            &ProjectPane::OnItemEdit);
    contextMenu->addSeparator();
    orderUpAction = addCommand(":/res/16.order.up.png", "Order Up",
                               QKeySequence(Qt::SHIFT | Qt::Key_Up), &ProjectPane::OnItemOrderUp);
    orderDownAction = addCommand(":/res/16.order.down.png", "Order Down",
                                 QKeySequence(Qt::SHIFT | Qt::Key_Down),
                                 &ProjectPane::OnItemOrderDown);
    contextMenu->addSeparator();
    cutAction = addCommand(":/res/16.cut.png", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X),
                           &ProjectPane::OnItemCut);
    copyAction = addCommand(":/res/16.copy.png", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
                            &ProjectPane::OnItemCopy);
    pasteAction = addCommand(":/res/16.paste.png", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V),
                             &ProjectPane::OnItemPaste);
    duplicateAction = addCommand(":/res/16.duplicate.png", "Duplicate",
                                 QKeySequence(Qt::CTRL | Qt::Key_D),
                                 &ProjectPane::OnItemDuplicate);
    deleteAction = addCommand(":/res/16.delete.png", "Delete", QKeySequence(Qt::Key_Delete),
                              &ProjectPane::OnItemDelete);
    contextMenu->addSeparator();
    propertiesAction = addCommand(":/res/16.scene.png", "Properties",
                                  QKeySequence(Qt::CTRL | Qt::Key_R),
                                  &ProjectPane::OnOpenProperties);
}

QAction* ProjectPane::addCommand(const QString& icon, const QString& text, const QKeySequence& key,
                                 void (ProjectPane::*slot)())
{
    QAction* action = contextMenu->addAction(QIcon(icon), text);
    // The action shows its key; the key itself works through the window's
    // shortcut, also while the menu is closed.
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
    return action;
}

void ProjectPane::contextMenuEvent(QContextMenuEvent* event)
{
    if (!canEdit())
        return;
    const BaseItem* item = selectedItem;
    editAction->setEnabled(isText(item));
    orderUpAction->setEnabled(item);
    orderDownAction->setEnabled(item);
    cutAction->setEnabled(item && !isVideo(item));
    copyAction->setEnabled(item && !isVideo(item));
    pasteAction->setEnabled(clipboardItem);
    duplicateAction->setEnabled(item && !isVideo(item));
    deleteAction->setEnabled(item);
    propertiesAction->setEnabled(item);
    // The open menu takes the mouse: the release of the press that opened it
    // never reaches the canvas, so the gesture ends here.
    mouseDown = false;
    moving = false;
    contextMenu->popup(event->globalPos());
}

void ProjectPane::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat("text/plain"))
        event->acceptProposedAction();
}

void ProjectPane::dropEvent(QDropEvent*) {}

// --- Selection and the mouse -------------------------------------------------

void ProjectPane::checkSelection(QPointF point)
{
    if (!currentSlide)
        return;
    clearSelection();
    const QPoint p = point.toPoint();
    const QList<BaseItem*>& items = currentSlide->itemList;
    // The last item is drawn on top: it is the one under the pointer.
    for (int i = items.size() - 1; i >= 0; --i) {
        BaseItem* item = items.at(i);
        if (item->isInside(p)) {
            markSelected(item);
            return;
        }
    }
}

void ProjectPane::setSelection(BaseItem* item)
{
    if (!currentSlide)
        return;
    clearSelection();
    if (item && currentSlide->itemList.contains(item))
        markSelected(item);
}

void ProjectPane::markSelected(BaseItem* item)
{
    item->selected = true;
    selectedItem = item;
    item->update(false);
}

void ProjectPane::clearSelection()
{
    if (!currentSlide)
        return;
    for (BaseItem* item : qAsConst(currentSlide->itemList))
        item->selected = false;
    update();
    selectedItem = nullptr;
}

BaseItem* ProjectPane::getSelection()
{
    if (!currentSlide)
        return nullptr;
    for (BaseItem* item : qAsConst(currentSlide->itemList))
        if (item->selected)
            return item;
    return nullptr;
}

QPoint ProjectPane::onCanvas(QPoint point)
{
    return point;
}

void ProjectPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!canEdit())
        return;
    checkSelection(event->localPos().toPoint());
    update();
}

void ProjectPane::mousePressEvent(QMouseEvent* event)
{
    if (!canEdit())
        return;
    setFocus();
    mouseDown = true;
    if (!selectedItem)
        return;
    pressPos = event->localPos().toPoint();
    // The hit test also records whether a corner handle was hit.
    if (selectedItem->isInside(pressPos)) {
        startX = selectedItem->x;
        startY = selectedItem->y;
        startItemPos = selectedItem->itempos;
        moving = true;
    }
}

void ProjectPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!canEdit())
        return;
    if (BaseItem* item = selectedItem) {
        const QPoint pointer = event->localPos().toPoint();
        const QPoint offset = pointer - pressPos;
        if (item->handleGrabbed) {
            turnAndEnlarge(item, pointer, offset);
        } else if (moving) {
            item->x = startX + offset.x();
            item->y = startY + offset.y();
            item->itempos = startItemPos + offset;
            item->update(false);
        }
    }
    update();
}

void ProjectPane::turnAndEnlarge(BaseItem* item, QPoint pointer, QPoint offset)
{
    const QPoint centre(item->itempos.x() + item->width / 2, item->itempos.y() + item->height / 2);
    const QPoint grab = item->grabPoint - centre;
    const QPoint now = pointer - centre;
    // Angles from the downward vertical towards +x: the sweep from the grab
    // point to the pointer is positive clockwise on the screen.
    item->rotationDelta = int(std::atan2(grab.x(), grab.y()) * kDegreesPerRadian
                              + int(-std::atan2(now.x(), now.y()) * kDegreesPerRadian));
    const QPoint dragged = grab + offset;
    // In floating point: the square of a corner's distance from the centre
    // of a large item overflows an int.
    const auto length = [](QPoint p) {
        return int(std::sqrt(double(p.x()) * p.x() + double(p.y()) * p.y()));
    };
    item->resizeDelta = length(dragged) - length(grab);
    qDebug() << "Changes: " << item->resizeDelta << " degree: " << item->rotationDelta;
    item->update(true);
}

void ProjectPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (!canEdit()) {
        // A gesture begun before the clock started ends without effect.
        mouseDown = false;
        moving = false;
        return;
    }
    if (event->button() == Qt::LeftButton && selectedItem && currentSlide) {
        BaseItem* item = selectedItem;
        if (item->handleGrabbed) {
            // The corners and the picture already show the deltas.
            item->resize += item->resizeDelta;
            item->rotation += item->rotationDelta;
            item->resizeDelta = 0;
            item->rotationDelta = 0;
            // The press on the handle armed a move too; it ends with the turn,
            // or the next drag from outside the item would carry it along.
            moving = false;
        } else if (moving) {
            moving = false;
        } else if (mouseDown) {
            // A click that missed the selected item lets go of it.
            item->selected = false;
            selectedItem = nullptr;
        }
        refreshSlide();
    }
    mouseDown = false;
}

void ProjectPane::refreshSlide()
{
    update();
    if (currentSlide)
        currentSlide->update();
}

// --- Commands ---------------------------------------------------------------

void ProjectPane::OnItemEdit()
{
    if (canEdit() && isText(selectedItem))
        openTextWindow(static_cast<TextItem*>(selectedItem.data()));
}

void ProjectPane::openTextWindow(TextItem* item)
{
    auto* dialog = new TextDialog(this);
    // Each Edit opens a window of its own; a closed one is of no further use.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->init(item);
    connect(dialog, &TextDialog::updateText, this, &ProjectPane::OnTextEdited);
    dialog->show();
}

void ProjectPane::OnTextEdited(TextItem* item)
{
    if (!item)
        return;
    BaseItem* old = selectedItem;
    const int e = currentSlide && old ? currentSlide->itemList.indexOf(old) : -1;
    // The text window hands its new item over: one that finds no place here
    // has no other owner.
    if (e < 0) {
        item->deleteLater();
        return;
    }
    item->itemindex = e;
    takePlaceAndTimings(*item, *old);
    item->setPictureAllowance(currentSlide->pictureShare());
    item->update(true);
    currentSlide->itemList[e] = item;
    // The new text is what the user is working on; the old one is on no slide
    // now. The text window may still be inside its own signal, so the old item
    // goes once control is back in the event loop.
    old->selected = false;
    old->deleteLater();
    item->selected = true;
    selectedItem = item;
    refreshSlide();
}

void ProjectPane::OnItemCut()
{
    // A clip would stay off its slide for good: Paste never makes one.
    if (!canEdit() || !currentSlide || !selectedItem || isVideo(selectedItem))
        return;
    BaseItem* item = selectedItem;
    currentSlide->removeItem(item);
    item->selected = false;
    holdOnClipboard(item, false);
    selectedItem = nullptr;
    refreshSlide();
}

void ProjectPane::OnItemCopy()
{
    if (!canEdit() || !selectedItem || isVideo(selectedItem))
        return;
    holdOnClipboard(selectedItem, true);
}

void ProjectPane::holdOnClipboard(BaseItem* item, bool copy)
{
    if (clipboardItem != item)
        releaseClipboard();
    clipboardItem = item;
    copyMode = copy;
    if (!copy)
        item->setParent(this);
}

void ProjectPane::releaseClipboard()
{
    // A cut item is on no slide: when the clipboard lets go of it, nothing
    // holds it any more.
    if (clipboardItem && !copyMode)
        clipboardItem->deleteLater();
    clipboardItem = nullptr;
    copyMode = false;
}

void ProjectPane::OnItemDuplicate()
{
    if (!canEdit() || !selectedItem || isVideo(selectedItem))
        return;
    OnItemCopy();
    OnItemPaste();
}

void ProjectPane::OnItemPaste()
{
    if (!canEdit() || !currentSlide || !clipboardItem || isVideo(clipboardItem))
        return;
    const BaseItem& source = *clipboardItem;
    BaseItem* item = makePastedItem(source);
    QString media = TEMP_WORK_PATH + source.svgpath;
    if (copyMode) {
        const QString copy = Utils::getTempFile(".svg");
        QFile::copy(media, copy);
        media = copy;
    }
    item->loadImage(media);
    item->itemindex = currentSlide->itemList.size();
    takePlaceAndTimings(*item, source);
    item->width = source.width;
    item->height = source.height;
    item->rotation = source.rotation;
    item->resize = source.resize;
    item->naturalWidth = source.naturalWidth;
    item->naturalHeight = source.naturalHeight;
    item->drawingmode = source.drawingmode;
    item->dragdirection = source.dragdirection;
    if (selectedItem)
        selectedItem->selected = false;
    item->selected = true;
    selectedItem = item;
    currentSlide->addItem(item);
    releaseClipboard();
    refreshSlide();
}

BaseItem* ProjectPane::makePastedItem(const BaseItem& source)
{
    if (!isText(&source))
        return new ImageItem();
    const auto* text = static_cast<const TextItem*>(&source);
    auto* item = new TextItem();
    item->text = text->text;
    item->font = text->font;
    item->textColor = text->textColor;
    item->fontsize = text->fontsize;
    item->alignment = text->alignment;
    item->bold = text->bold;
    item->italic = text->italic;
    item->rtl = text->rtl;
    return item;
}

void ProjectPane::OnItemDelete()
{
    if (canEdit() && currentSlide && selectedItem) {
        BaseItem* item = selectedItem;
        currentSlide->removeItem(item);
        // The clipboard and the selection forget it by themselves.
        delete item;
        currentSlide->update();
    }
    update();
}

void ProjectPane::OnItemOrderUp()
{
    if (!canEdit() || !currentSlide || !selectedItem)
        return;
    // Up in the menu is one place earlier: drawn under, played sooner.
    currentSlide->moveActiveItemDown(selectedItem);
    refreshSlide();
}

void ProjectPane::OnItemOrderDown()
{
    if (!canEdit() || !currentSlide || !selectedItem)
        return;
    currentSlide->moveActiveItemUp(selectedItem);
    refreshSlide();
}

void ProjectPane::OnOpenProperties()
{
    if (canEdit() && selectedItem)
        selectedItem->openProperties();
}

void ProjectPane::bringToFocus(BaseItem* item)
{
    if (!item)
        return;
    const int w = width();
    const int h = height();
    item->x = w / 2 - item->width / 2;
    item->y = h / 2 - item->height / 2;
    item->itempos = QPoint((w - item->width) / 2, (h - item->height) / 2);
    item->update(false);
    repaint();
}

// --- Backgrounds, hands, thumbnail, reset -----------------------------------

void ProjectPane::setBackground(QString file)
{
    if (file.isEmpty()) {
        backgroundFile.clear();
        return;
    }
    // A name of its own, also for a second background within one second.
    const QString name = Utils::getSecondsName("bg-", ".jpg");
    if (!QFile::copy(file, TEMP_WORK_PATH + name))
        qWarning() << "Background could not be copied:" << file;
    backgroundFile = name;
}

void ProjectPane::setBackgroundImage(QString name)
{
    // The name comes from a project file: it may only name a file inside the
    // working folder.
    if (!name.isEmpty() && !Utils::isBareFileName(name)) {
        qWarning() << "Background name is not a bare file name, ignored:" << name;
        name.clear();
    }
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
    if (!currentSlide)
        return;
    // Kept at the size the slide column shows it, scaled as the column
    // would draw the whole grab: a grab of the whole canvas for each slide
    // would hold gigabytes in a long project.
    const QSize size = Slide::thumbnailSize();
    if (size.isEmpty()) {
        currentSlide->thumbnail = QPixmap();
        return;
    }
    const qreal ratio = currentSlide->devicePixelRatioF();
    QPixmap thumbnail(size * ratio);
    thumbnail.setDevicePixelRatio(ratio);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(0, 0), size), grab(canvasRect()));
    painter.end();
    currentSlide->thumbnail = thumbnail;
}

void ProjectPane::reset()
{
    currentSlide = nullptr;
    pictures.clear();
    selectedItem = nullptr;
    releaseClipboard();
    mouseDown = false;
    moving = false;
    exportPath.clear();
    // The working folder is emptied for the new project: the old name would
    // point to nothing, and a save would write it.
    backgroundFile.clear();
    // A new or opened project starts without an encoder.
    delete videoEncoder;
    videoEncoder = nullptr;
    drawHand = defaultDrawHand();
    dragHand = defaultDragHand();
    // The new project's items are placed against the canvas as it is now.
    placedOrigin = canvasRect().topLeft();
    update();
}
