/*
 * Holds the two configurable web hosts in function-local statics that the getters copy and the
 * setters overwrite. The help address is assembled anew on each call, so a changed help host shows
 * in the next address requested, while text built earlier keeps the old one.
 */
#include "Constants.h"

namespace {
QString& helpHost() {
    static QString host = QStringLiteral("help.dorviamobile.com");
    return host;
}
QString& makerWebSite() {
    static QString site = QStringLiteral("www.dorviamobile.com");
    return site;
}
} // namespace

QString Constants::HELP_URL_TEMPLATE() { return QStringLiteral("http://") + helpHost() + QStringLiteral("/help/dvm/{version}/{culture}"); }

QString Constants::HelpHost() { return helpHost(); }

void Constants::setHelpHost(const QString& host) { helpHost() = host; }

QString Constants::MakerWebSite() { return makerWebSite(); }

void Constants::setMakerWebSite(const QString& site) { makerWebSite() = site; }
