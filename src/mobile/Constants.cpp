#include "Constants.h"

namespace {
QString& helpHost() {
    static QString host = QStringLiteral("help.dorviamobile.com");
    return host;
}
} // namespace

QString Constants::HELP_URL_TEMPLATE() { return QStringLiteral("http://") + helpHost() + QStringLiteral("/help/dvm/{version}/{culture}"); }

QString Constants::HelpHost() { return helpHost(); }

void Constants::setHelpHost(const QString& host) { helpHost() = host; }
