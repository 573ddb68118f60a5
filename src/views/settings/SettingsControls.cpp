/*
 * Shared helpers for settings screens: they make captioned buttons and rows, tie a row to a
 * property of a record, and attach callbacks to a server call. bind() carries a row's changes into
 * the record and show() carries the record's value into the row, so the two must be given the same
 * member name. Callbacks are tied to an owner object.
 */
#include "views/settings/SettingsControls.h"

#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"

#include <QPointer>

QString SettingsControls::text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// The click listener is registered with the owner, apart from the button itself, because the
// callback usually captures that screen.
platform::Button* SettingsControls::backButton(QObject* owner, std::function<void()> onClick) {
    auto* button = new platform::Button;
    button->setObjectName(QStringLiteral("btnBack"));
    button->setStyleName(QStringLiteral("actionBarButton"));
    button->setLabel(QStringLiteral("\u2039 ") + text("Back"));
    button->addEventListener(platform::MouseEvent::CLICK, [onClick = std::move(onClick)](platform::Event&) { onClick(); }, owner);
    return button;
}

platform::Button* SettingsControls::actionButton(const char* name, const char* labelKey, QObject* owner,
                                                 std::function<void()> onClick) {
    auto* button = new platform::Button(text(labelKey));
    button->setObjectName(QString::fromLatin1(name));
    button->setStyleName(QStringLiteral("actionBarButton"));
    button->addEventListener(platform::MouseEvent::CLICK, [onClick = std::move(onClick)](platform::Event&) { onClick(); }, owner);
    return button;
}

ConfigItem* SettingsControls::row(const char* name, int mode, const char* captionKey) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setStyleName(QStringLiteral("itemRow"));
    row->setMode(mode);
    row->setLabel(text(captionKey));
    return row;
}

void SettingsControls::bind(ConfigItem* row, const char* member, RecordOf record) {
    // The name is copied because the connection lives as long as the row, which may be longer than
    // the caller's string.
    const QByteArray name(member);
    if (row->mode() == ConfigItemMode::Toggle) {
        // A toggle stores a bool, other modes store text. The record is fetched at each change, so
        // it may be replaced or still be null when bind() is called; a change without a record is
        // dropped.
        QObject::connect(row, &ConfigItem::isCheckedChanged, row, [row, name, record] {
            if (QObject* target = record()) target->setProperty(name.constData(), row->isChecked());
        });
    } else {
        QObject::connect(row, &ConfigItem::valueChanged, row, [row, name, record] {
            if (QObject* target = record()) target->setProperty(name.constData(), row->value().toString());
        });
    }
}

void SettingsControls::show(ConfigItem* row, const char* member, const QObject* record) {
    // A null record or an unknown property gives an invalid variant, which switches a toggle off
    // and empties a text row.
    const QVariant value = record ? record->property(member) : QVariant();
    if (row->mode() == ConfigItemMode::Toggle)
        row->setIsChecked(value.toBool());
    else
        row->setValue(value.toString());
}

void SettingsControls::respond(const WCF::Token& token, QObject* owner, std::function<void(const QString&)> onResult,
                               std::function<void(const platform::net::FaultEvent&)> onFault) {
    // Without a token nothing is attached, and neither callback runs.
    if (!token) return;
    // A reply can arrive after the screen has closed. The guarded pointer turns null when the
    // owner is destroyed, and the callbacks, which may use the owner, are then skipped.
    QPointer<QObject> alive(owner);
    token->addResponder({[alive, onResult = std::move(onResult)](const platform::net::ResultEvent& e) {
                             if (alive) onResult(e.result);
                         },
                         [alive, onFault = std::move(onFault)](const platform::net::FaultEvent& e) {
                             if (alive) onFault(e);
                         }});
}
