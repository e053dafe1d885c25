#include "webpages.h"

#include "prompts.h"
#include "scribeo.h"

#include <QSettings>
#include <QUrl>

const QString SETTINGS_ORGANIZATION = "Scribeo";
const QString SUPPORT_KEY = "support";
const QString EXTRAS_PAGE_KEY = "extrasPage";

namespace {
QString setting(const QString& key)
{
    const QSettings settings(SETTINGS_ORGANIZATION, APPNAME);
    return settings.value(key).toString().trimmed();
}
}

QString SUPPORT()
{
    return setting(SUPPORT_KEY);
}

QString EXTRAS_PAGE()
{
    return setting(EXTRAS_PAGE_KEY);
}

bool openWebPage(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    // A setting is not trusted to name a web page: "file:", "javascript:" or a
    // program's own scheme would make the desktop run or open something else.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return false;
    return Prompts::openUrl(url);
}
