#ifndef WEBPAGES_H
#define WEBPAGES_H

#include <QString>

// The application's own settings, apart from the project's: where the two web
// pages that the toolbar opens live. Both are empty unless someone sets them.
extern const QString SETTINGS_ORGANIZATION;
extern const QString SUPPORT_KEY;
extern const QString EXTRAS_PAGE_KEY;

// The support page opened by "Help".
QString SUPPORT();
// The page opened by "Extras".
QString EXTRAS_PAGE();

// Hands an http or https address to the desktop's browser. An empty address,
// or one of any other kind, opens nothing and gives false.
bool openWebPage(const QString& address);

#endif // WEBPAGES_H
