#include "webpages.h"

#include "prompts.h"
#include "scribeo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

const QString SETTINGS_ORGANIZATION = "Scribeo";
const QString SUPPORT_KEY = "support";
const QString EXTRAS_PAGE_KEY = "extrasPage";

namespace {

// A configured address wins; without one, the page of that name installed
// beside the program.
QString setting(const QString& key, const QString& installedPage)
{
    const QSettings settings(SETTINGS_ORGANIZATION, APPNAME);
    const QString configured = settings.value(key).toString().trimmed();
    if (!configured.isEmpty())
        return configured;
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help/" + installedPage)
        .toString();
}

// Only a page for the browser: a file of another kind could be a program
// that the desktop would run.
bool isLocalPage(const QUrl& url)
{
    // A host would make the path a network share's.
    if (!url.host().isEmpty())
        return false;
    const QFileInfo file(url.toLocalFile());
    const QString suffix = file.suffix().toLower();
    return file.isFile() && (suffix == "html" || suffix == "htm");
}

} // namespace

QString SUPPORT()
{
    return setting(SUPPORT_KEY, "index.html");
}

QString EXTRAS_PAGE()
{
    return setting(EXTRAS_PAGE_KEY, "extras.html");
}

bool openWebPage(const QString& address, QWidget* parent)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    if (url.isLocalFile())
        return isLocalPage(url) && Prompts::openUrl(url, parent);
    // A setting is not trusted to name a web page: "javascript:" or a
    // program's own scheme would make the desktop run or open something else.
    const QString scheme = url.scheme().toLower();
    if ((scheme != "http" && scheme != "https") || url.host().isEmpty())
        return false;
    return Prompts::openUrl(url, parent);
}
