#pragma once

#include "views/BaseView.h"
#include "platform/net/Responder.h"

#include <QString>

class ConfigItem;

// What the user may need to tell support: the application's version, their primary extension and
// the server's version, site and licence. The server's three values are asked for once, when the
// screen is made, and shown as they arrive; until then (or without a session) the screen shows what
// is already known of them.
class About : public BaseView {
    Q_OBJECT
public:
    About();

    QString version;
    QString primaryExtn;

    // The maker's web site, opened by the link under the logo.
    void openWebSite();
    ConfigItem* row(const QString& name) const;

private:
    void showServerFacts();
    ConfigItem* addValue(const char* name, const char* captionKey, const QString& value);

    platform::net::Responder crServerInfo;
    QWidget* _rows;
};
