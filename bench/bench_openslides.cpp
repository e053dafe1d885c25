// Memory and time of opening a long project: an archive of N slides (2,000
// unless a number is given), each holding one small SVG picture item, all
// naming the same file; or, given "empty" after the number, empty slides. The archive is a few kilobytes; the program's
// growth per slide is what a slide costs. Beside it: the pixels a slide
// must hold anyway, its thumbnail.
// Run with a TMPDIR of its own: the working folder is emptied.

#include "benchtools.h"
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

QByteArray settingsOf(int slides, bool empty)
{
    QByteArray xml = "<root><canvassettings><canvaswidth>640</canvaswidth>"
                     "<canvasheight>480</canvasheight></canvassettings>";
    for (int i = 0; i < slides && empty; ++i)
        xml += "<slide/>";
    for (int i = 0; i < slides && !empty; ++i)
        xml += "<slide><items><item type=\"1\"><svgpath>star.svg</svgpath><x>100</x><y>100</y>"
               "<width>200</width><height>160</height></item></items></slide>";
    return xml + "</root>";
}

} // namespace

int main(int argc, char** argv)
{
    BenchTools::setUpQuietOffscreen();
    QApplication app(argc, argv);
    const int slides = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const bool empty = argc > 2 && QByteArray(argv[2]) == "empty";
    Utils::clearTemp();

    // Archived from the working folder as a save archives it.
    QTemporaryDir scratch;
    const QString archive = scratch.filePath("long.scb3");
    for (const auto& [name, bytes] : {std::pair("settings.xml", settingsOf(slides, empty)),
                                      std::pair("star.svg", kStar)}) {
        QFile file(TEMP_WORK_PATH + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    if (Utils::ArchiveZipios({"settings.xml", "star.svg"}, archive) != 0)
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
    const QSize thumbnail = Slide::thumbnailSize();
    std::printf("%d slides (archive %lld bytes): %s in %.2f s, peak %.0f MiB (+%.0f MiB), "
                "%.1f KiB and %.2f ms per slide   (a slide's thumbnail: %.1f KiB)\n",
                slides, QFile(archive).size(), opened ? "opened" : "NOT opened", seconds,
                peakMib(), grown, grown * 1024 / slides, seconds * 1000 / slides,
                thumbnail.width() * thumbnail.height() * 4 / 1024.0);
    return opened ? 0 : 1;
}
