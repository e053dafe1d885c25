/*
 * A libFuzzer driver that opens each input as a project's settings document. Initialization
 * installs a prompt responder that answers every question as closed, so no dialog waits. It also
 * builds one Project for the whole run and starts it as a new project with one slide. Each input
 * is packed with star.svg into a zip at a fixed path and opened through openProjectFile. The
 * project carries over from input to input, so each open starts from whatever the previous one
 * left. A success must leave slides and the path set to the archive; a failure must change
 * neither, or require aborts.
 */
#include "fuzzsetup.h"
#include "projectmanager.h"
#include "projectpane.h"
#include "slide.h"
#include "slidescontainer.h"
#include "utils.h"

#include <QList>

#include <zipios++/zipoutputstream.h>

#include <cstdint>

// The settings document "settings.xml": each input is packed with a picture
// into a project archive and opened as the Open command opens it, items and
// all. An open that fails leaves the open project as it was.

namespace {

// pm is declared last, so it is constructed after the pane and container it is pointed at.
struct Project
{
    ProjectPane pane;
    SlidesContainer container;
    ProjectManager pm;
};

// Created once in LLVMFuzzerInitialize and shared by every input.
Project* project = nullptr;
QString archivePath;

// Returns false when zipios throws, and the caller then skips the input without opening anything.
bool writeArchive(const QByteArray& settings)
{
    try {
        zipios::ZipOutputStream zip(QFile::encodeName(archivePath).toStdString());
        zip.putNextEntry("settings.xml");
        zip.write(settings.constData(), settings.size());
        // The seed items' svgpath names this entry, so their pictures are found inside the
        // archive.
        zip.putNextEntry("star.svg");
        const QByteArray star = FuzzSetup::starSvg();
        zip.write(star.constData(), star.size());
        zip.setComment("");
        zip.close();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void writeSeeds(const QString& folder)
{
    const QByteArray picture = "<item type=\"1\"><svgpath>star.svg</svgpath><width>200</width>"
                               "<height>160</height><x>300</x><y>200</y><rotation>15</rotation>"
                               "<drawingtime>2000</drawingtime><drawingmode>0</drawingmode></item>";
    const QByteArray text = "<item type=\"0\"><text>Hello\nworld</text><font>DejaVu Sans</font>"
                            "<fontsize>36</fontsize><bold>1</bold></item>";
    FuzzSetup::writeSeed(folder, "project.xml",
                         "<root>\n  <version>3.0.0</version>\n  <canvassettings>\n"
                         "    <backgroundimage></backgroundimage>\n    <music>m.mp3</music>\n"
                         "    <voiceover></voiceover>\n    <canvaswidth>1280</canvaswidth>\n"
                         "    <canvasheight>720</canvasheight>\n"
                         "    <backgroundcolor>#336699</backgroundcolor>\n  </canvassettings>\n"
                         "  <slide><items>" + picture + text + "</items></slide>\n"
                         "  <slide><items>" + picture + "</items></slide>\n</root>\n");
    FuzzSetup::writeSeed(folder, "empty.xml", "<root><canvassettings/></root>");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup::start(*argc, *argv, writeSeeds);
    // Static so that the responder outlives this function, since only its address is handed over.
    static FuzzSetup::ClosedPrompts prompts;
    Prompts::setResponder(&prompts);
    // Beside the working folder, which every successful open empties.
    archivePath = QDir::tempPath() + "/scb-fuzz-" + QString::number(QCoreApplication::applicationPid())
                  + ".scb3";
    project = new Project;
    project->pane.resize(1300, 740);
    project->pm.projectPane = &project->pane;
    project->pm.slidesContainer = &project->container;
    // A project with one slide exists before the first input, so a failed open has a real slide
    // list to compare against.
    project->pm.initNewProject();
    project->pm.addNewSlide();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!writeArchive(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    ProjectManager& pm = project->pm;
    // This compares the Slide pointers themselves, so after a failed open the same objects must
    // remain, not just the same count.
    const QList<Slide*> before = pm.slides;
    const QString fileBefore = pm.projectFilePath;
    if (pm.openProjectFile(archivePath)) {
        FuzzSetup::require(!pm.slides.isEmpty() && pm.projectFilePath == archivePath);
    } else {
        FuzzSetup::require(pm.slides == before && pm.projectFilePath == fileBefore);
    }
    return 0;
}
