#ifndef PROJECTFIXTURE_H
#define PROJECTFIXTURE_H

#include "baseitem.h"
#include "imageitem.h"
#include "media.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "textitem.h"
#include "utils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTest>

// A small project with every kind of value a project file keeps, and a
// description of a project that two projects can be compared by.
namespace ProjectFixture {

const QString kDrawHand = ":/res/hands/1200_draw/BlackChildMale/male_child_black_brush_1200.png";
const QString kDragHand = ":/res/hands/1200_drag/All/drag.hand_1200.png";

// The controller wired, as the main window wires it, to a slide column and
// to a canvas shown at a size. False when the canvas never showed.
inline bool wire(ProjectManager& pm, ProjectPane& pane, SlidesContainer& container,
                 const QSize& size)
{
    pane.resize(size);
    pane.show();
    if (!QTest::qWaitForWindowExposed(&pane))
        return false;
    pm.projectPane = &pane;
    pm.slidesContainer = &container;
    return true;
}

// A new project of one empty slide, in edit mode.
inline void startNew(ProjectManager& pm)
{
    ProjectSettings::m_currentMode = MODE_EDIT;
    pm.initNewProject();
    pm.addNewSlide();
}

// An SVG star of one colour, written at a path.
inline bool writeStar(const QString& path, const QString& colour)
{
    QFile svg(path);
    if (!svg.open(QIODevice::WriteOnly))
        return false;
    svg.write(QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">"
                      "<path d=\"M100 10 L130 150 L10 60 L190 60 L70 150 Z\" stroke=\"black\" "
                      "stroke-width=\"4\" fill=\"%1\"/></svg>")
                  .arg(colour)
                  .toUtf8());
    return true;
}

// A picture item of the star at a path, placed on the slide with its
// defaults and then given values of its own.
inline BaseItem* addItem(Slide* slide, BaseItem* item, const QString& svgPath, int n)
{
    item->loadImage(svgPath);
    slide->OnAddItem(item);
    item->timebefore = 50 * n;
    item->drawingtime = 200 + 50 * n;
    item->fadingtime = 100;
    item->timeafter = 150 - 25 * n;
    item->rotation = 15 * n;
    item->resize = 3 * n;
    item->x = -55 + 40 * n;
    item->y = 20 * n;
    item->itempos = QPoint(item->x - 1, item->y + 2);
    item->drawingmode = n % 6;
    item->dragdirection = (n + 3) % 8;
    item->update(true);
    return item;
}

// The fixture's media, made once: two stars, a background JPEG, and music
// and voice-over as real tones.
inline bool makeMedia(const QString& fixtureDir)
{
    QImage background(1280, 720, QImage::Format_RGB32);
    QPainter painter(&background);
    painter.fillRect(background.rect(), QColor("#fff8e1"));
    painter.fillRect(QRect(0, 600, 1280, 120), QColor("#8d6e63"));
    painter.end();
    return writeStar(fixtureDir + "/red.svg", "#c62828")
           && writeStar(fixtureDir + "/blue.svg", "#1565c0")
           && background.save(fixtureDir + "/background.jpg")
           && TestMedia::makeTone(fixtureDir + "/music.mp3", 1.5, 330)
           && TestMedia::makeTone(fixtureDir + "/voice.mp3", 1, 550);
}

// Two slides (a text and a picture, then two pictures), background picture,
// music, voice-over, hands, 1280x720 and a colour, on the project's first
// slide. The media come from makeMedia.
inline bool build(ProjectManager& pm, ProjectPane& pane, const QString& fixtureDir)
{
    const QString red = fixtureDir + "/red.svg";
    const QString blue = fixtureDir + "/blue.svg";
    ProjectSettings::nCanvasWidth = 1280;
    ProjectSettings::nCanvasHeight = 720;
    ProjectSettings::bgColor = "#336699";

    Slide* first = pm.slides.first();
    auto* text = new TextItem();
    addItem(first, text, red, 1);
    text->text = "Hello & <welcome>\nsecond line";
    text->font = "DejaVu Sans";
    text->fontsize = 48;
    text->rtl = true;
    text->bold = true;
    text->textColor = "#aa0000";
    text->alignment = 132;
    addItem(first, new ImageItem(), blue, 2);
    Slide* second = pm.addNewSlide();
    addItem(second, new ImageItem(), red, 3);
    addItem(second, new ImageItem(), blue, 4);

    if (!QFile::copy(fixtureDir + "/background.jpg", TEMP_WORK_PATH + "bg-1700000000.jpg")
        || !QFile::copy(fixtureDir + "/music.mp3", TEMP_WORK_PATH + "element-music.mp3")
        || !QFile::copy(fixtureDir + "/voice.mp3", TEMP_WORK_PATH + "element-voice.mp3"))
        return false;
    pane.setBackgroundImage("bg-1700000000.jpg");
    pm.OnAddMusic("element-music.mp3", 70, true);
    pm.OnAddVO("element-voice.mp3", 40);
    pm.OnAddDrawHand(kDrawHand);
    pm.OnAddDragHand(kDragHand);
    return true;
}

// A working-folder file by name and the digest of its bytes.
inline QString media(const QString& name)
{
    QFile file(TEMP_WORK_PATH + name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return name + " (no file)";
    return name + " " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

inline QString itemLine(const BaseItem* item)
{
    QStringList v{QString::number(item->itemType), QString::number(item->itemindex),
                  QString::number(item->x), QString::number(item->y),
                  QString::number(item->width), QString::number(item->height),
                  QString::number(item->rotation), QString::number(item->resize),
                  QString::number(item->timebefore), QString::number(item->drawingtime),
                  QString::number(item->fadingtime), QString::number(item->timeafter),
                  QString::number(item->itempos.x()), QString::number(item->itempos.y()),
                  QString::number(item->drawingmode), QString::number(item->dragdirection),
                  media(item->svgpath), QString::number(item->naturalWidth),
                  QString::number(item->naturalHeight), QString::number(item->paths.size())};
    if (const auto* text = dynamic_cast<const TextItem*>(item))
        v << QString(text->text).replace('\n', "\\n") << text->font << QString::number(text->fontsize)
          << QString::number(text->rtl) << QString::number(text->bold)
          << QString::number(text->italic) << text->textColor << QString::number(text->alignment);
    return v.join(" | ");
}

// An item's place, x and y then itempos, measured from a canvas corner.
inline QString placeOnCanvas(const BaseItem* item, QPoint origin)
{
    return QString("%1,%2 %3,%4")
        .arg(item->x - origin.x())
        .arg(item->y - origin.y())
        .arg(item->itempos.x() - origin.x())
        .arg(item->itempos.y() - origin.y());
}

// Everything a saved project keeps, one value a line.
inline QStringList describe(ProjectManager& pm, ProjectPane& pane)
{
    QStringList lines{
        QString("canvas %1x%2 %3")
            .arg(ProjectSettings::nCanvasWidth)
            .arg(ProjectSettings::nCanvasHeight)
            .arg(ProjectSettings::bgColor),
        "background " + media(pane.backgroundFile),
        "music " + media(pm.musicFile),
        QString("music volume %1, loop %2, voice-over volume %3")
            .arg(pm.musicVolume)
            .arg(pm.musicRepeat)
            .arg(pm.voiceOverVolume),
        "voiceover " + media(pm.voiceOverFile),
        "drawhand " + pane.drawHand,
        "draghand " + pane.dragHand,
    };
    for (Slide* slide : pm.slides) {
        slide->updateTimings();
        lines << QString("slide %1 of %2 ms").arg(slide->slideIndex).arg(slide->duration);
        for (const BaseItem* item : slide->itemList)
            lines << itemLine(item);
    }
    return lines;
}

} // namespace ProjectFixture

#endif // PROJECTFIXTURE_H
