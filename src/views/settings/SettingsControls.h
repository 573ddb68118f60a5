#pragma once

#include "WCF.h"

#include <QObject>
#include <QString>
#include <functional>

class ConfigItem;

namespace platform {
class Button;
}

// The pieces the screens that edit the server-side preferences are made of: the action bar's
// buttons, settings rows bound to a record's members, and replies that reach a screen only while
// it exists.
class SettingsControls {
public:
    static QString text(const char* key);

    // The back button (a left chevron) and a labelled action-bar button; both belong to the
    // screen that shows them (owner) and run onClick on a tap.
    static platform::Button* backButton(QObject* owner, std::function<void()> onClick);
    static platform::Button* actionButton(const char* name, const char* labelKey, QObject* owner, std::function<void()> onClick);

    // A settings row named name in the mode given, captioned with the text of captionKey.
    static ConfigItem* row(const char* name, int mode, const char* captionKey);

    // What the user types or switches in row goes into the member of the record that record()
    // gives at that moment (text rows the text, toggle rows the state); show() puts the member's
    // value back into the row.
    using RecordOf = std::function<QObject*()>;
    static void bind(ConfigItem* row, const char* member, RecordOf record);
    static void show(ConfigItem* row, const char* member, const QObject* record);

    // Attaches handlers to a request's token that run only while owner exists; no token (nothing
    // was sent) attaches nothing.
    static void respond(const WCF::Token& token, QObject* owner, std::function<void(const QString&)> onResult,
                        std::function<void(const platform::net::FaultEvent&)> onFault);
};
