#include "handscoordmap.h"
#include "scbmessageoutput.h"
#include "scribeo.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(scbMessageOutput);
    QApplication app(argc, argv);
    // A logout or a Ctrl+C ends the program as a quit does, working folder and all.
    TerminationSignals quitOnSignals;
    QApplication::setApplicationName(APPNAME);
    // The tools and the asset libraries are found beside the program.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    initHandsCoordMap();
    auto* window = new Scribeo();
    window->showMaximized();
    return app.exec();
}
