#include "handscoordmap.h"
#include "scbmessageoutput.h"
#include "scribeo.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    qInstallMessageHandler(scbMessageOutput);
    QApplication app(argc, argv);
    QApplication::setApplicationName(APPNAME);
    // The tools and the asset libraries are found beside the program.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    initHandsCoordMap();
    auto* window = new Scribeo();
    window->showMaximized();
    return app.exec();
}
