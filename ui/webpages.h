#ifndef WEBPAGES_H
#define WEBPAGES_H

#include <QString>

// The application's own settings, apart from the project's: where the two web
// pages that the toolbar opens live. Unless someone sets them, they are the
// two pages installed with the program in "help/" beside it.
extern const QString SETTINGS_ORGANIZATION;
extern const QString SUPPORT_KEY;
extern const QString EXTRAS_PAGE_KEY;

// The support page opened by "Help".
QString SUPPORT();
// The page opened by "Extras".
QString EXTRAS_PAGE();

class QWidget;

// Hands an http or https address, or the file address of an HTML page that
// exists, to the desktop's browser. An empty address, one of any other kind,
// or a page that is not there opens nothing and gives false. When the desktop
// cannot open the page, a warning over the parent names it.
bool openWebPage(const QString& address, QWidget* parent = nullptr);

#endif // WEBPAGES_H
