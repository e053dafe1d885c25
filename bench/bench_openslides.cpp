// Memory and time of opening a project that holds many of something. The
// archive is a few kilobytes; the program's growth per slide or item is what
// one costs. Arguments: a count, then what to count (slides when none is
// given, 2,000 of them when no count is given either):
//   N          N slides, each holding one small SVG picture item; all name
//              the same file. Beside it: the pixels a slide must hold
//              anyway, its thumbnail.
//   N empty    N empty slides.
//   N items    one slide of N such items.
//   N enlarged one slide of N such items, each enlarged as far as a project
//              file may enlarge it: its picture is a square of 4096 pixels.
//   N strokes [S]
//              one slide of N items that all name one SVG document of S line
//              segments (400,000 unless given, some 2.2 MB).
// Run with a TMPDIR of its own: the working folder is emptied.

#include "benchtools.h"
#include "pictures.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "projectsettings.h"
#include "slide.h"
#include "slidescontainer.h"
#include "utils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

const QByteArray kStar = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">"
                         "<path d=\"M100 10 L130 150 L10 60 L190 60 L70 150 Z\" stroke=\"black\" "
                         "stroke-width=\"4\" fill=\"gold\"/></svg>";

const QByteArray kStarItem = "<item type=\"1\"><svgpath>star.svg</svgpath><x>100</x><y>100</y>"
                             "<width>200</width><height>160</height></item>";
// Without a stored size, an enlargement of half the picture bound is within
// what a project file may give: 200 x 160 grows to a square past 4096.
const QByteArray kEnlargedItem = "<item type=\"1\"><svgpath>star.svg</svgpath>"
                                 "<resize>2048</resize></item>";
const QByteArray kStrokesItem = "<item type=\"1\"><svgpath>strokes.svg</svgpath><x>100</x>"
                                "<y>100</y><width>640</width><height>480</height></item>";

QByteArray settingsOf(const QByteArray& slides)
{
    return "<root><canvassettings><canvaswidth>640</canvaswidth>"
           "<canvasheight>480</canvasheight></canvassettings>"
           + slides + "</root>";
}

QByteArray slideOf(const QByteArray& items)
{
    return "<slide><items>" + items + "</items></slide>";
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const QByteArray what = argc > 2 ? QByteArray(argv[2]) : QByteArray("slides");
    const int segments = argc > 3 ? QByteArray(argv[3]).toInt() : 400000;
    QByteArray settings;
    if (what == "slides")
        settings = settingsOf(slideOf(kStarItem).repeated(count));
    else if (what == "empty")
        settings = settingsOf(QByteArray("<slide/>").repeated(count));
    else if (what == "items")
        settings = settingsOf(slideOf(kStarItem.repeated(count)));
    else if (what == "enlarged")
        settings = settingsOf(slideOf(kEnlargedItem.repeated(count)));
    else if (what == "strokes")
        settings = settingsOf(slideOf(kStrokesItem.repeated(count)));
    else
        return 2;
    Utils::clearTemp();

    // Archived from the working folder as a save archives it.
    QTemporaryDir scratch;
    const QString archive = scratch.filePath("long.scb3");
    QList<std::pair<QString, QByteArray>> files{{"settings.xml", settings}, {"star.svg", kStar}};
    if (what == "strokes")
        files.append({"strokes.svg", TestPictures::strokesSvg(segments)});
    QStringList names;
    for (const auto& [name, bytes] : files) {
        QFile file(TEMP_WORK_PATH + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        names << name;
    }
    if (Utils::ArchiveZipios(names, archive) != 0)
        return 1;
    Utils::clearTemp();

    ProjectManager pm;
    ProjectPane pane;
    SlidesContainer container;
    pane.resize(900, 700);
    pane.show();
    pm.projectPane = &pane;
    pm.slidesContainer = &container;
    ProjectSettings::m_currentMode = MODE_EDIT;
    pm.initNewProject();
    pm.addNewSlide();
    const double before = peakMib();
    QElapsedTimer timer;
    timer.start();
    const bool opened = pm.openProjectFile(archive);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double grown = peakMib() - before;
    const char* const opening = opened ? "opened" : "NOT opened";
    if (what == "slides" || what == "empty") {
        const QSize thumbnail = Slide::thumbnailSize();
        std::printf("%d %s slides (archive %lld bytes): %s in %.2f s, peak %.0f MiB (+%.0f MiB), "
                    "%.1f KiB and %.2f ms per slide   (a slide's thumbnail: %.1f KiB)\n",
                    count, what == "empty" ? "empty" : "one-item", QFile(archive).size(), opening,
                    seconds, peakMib(), grown, grown * 1024 / count, seconds * 1000 / count,
                    thumbnail.width() * thumbnail.height() * 4 / 1024.0);
    } else {
        qint64 held = 0;
        for (const Slide* slide : qAsConst(pm.slides))
            held += slide->pictureBytes();
        std::printf("%d items on one slide (%s; archive %lld bytes): %s in %.2f s, peak %.0f MiB "
                    "(+%.0f MiB), %.1f KiB and %.2f ms per item; pictures held: %.0f MiB\n",
                    count, what.constData(), QFile(archive).size(), opening, seconds, peakMib(),
                    grown, grown * 1024 / count, seconds * 1000 / count, held / 1048576.0);
    }
    return opened ? 0 : 1;
}
