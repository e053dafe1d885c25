#include "projectsettings.h"

int ProjectSettings::nCanvasWidth = 640;
int ProjectSettings::nCanvasHeight = 480;
QString ProjectSettings::bgColor = "#FFFFFF";
QString ProjectSettings::bgImageFile;
QString ProjectSettings::bgVideoFile;
int ProjectSettings::m_currentMode = MODE_EDIT;

ProjectSettings::ProjectSettings(QWidget* parent)
    : QWidget(parent)
{
}

void ProjectSettings::resetCanvasDefaults()
{
    nCanvasWidth = 640;
    nCanvasHeight = 480;
    bgColor = "#FFFFFF";
    bgImageFile.clear();
    bgVideoFile.clear();
}
