#include "views/settings/CallSettings.h"

#include "ISoftphone.h"
#include "Main.h"
#include "User.h"
#include "components/ListItemRenderer.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"

#include <exception>

namespace {
QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
} // namespace

CallSettings::CallSettings() : _list(new platform::List), _items(new platform::ArrayCollection(this)) {
    setObjectName(QStringLiteral("CallSettings"));
    setTitle(resource("Settings_MakeCallsFrom"));
    setTabBarVisible(false);
    _list->setObjectName(QStringLiteral("listModes"));
    _list->setStyleName(QStringLiteral("listRow"));
    _list->setItemRenderer([] { return new ListItemRenderer; });
    _list->setDataProvider(_items);
    _list->setPercentWidth(100);
    _list->setPercentHeight(100);
    _list->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event& e) {
        choose(static_cast<platform::IndexChangeEvent&>(e).newIndex());
    }, this);
    contentLayout()->addWidget(_list);
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) { onCreationComplete(); }, this);
}

void CallSettings::onCreationComplete() {
    try {
        const QVariant d = data();
        _prefs = d.metaType() == QMetaType::fromType<Preferences>() ? d.value<Preferences>() : Preferences::GetCurrentPreferences(QStringLiteral("CallSettings"));
        buildChoices();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CallSettings.creationCompleteHandler: exception {0}"), e.what());
    }
}

void CallSettings::buildChoices() {
    _choices.clear();
    _choices << Choice{QLatin1Char('(') + resource("AskMeEveryTime") + QLatin1Char(')'), DiallingModes::Prompt, QString()};
    _choices << Choice{resource("DiallingModes_LocalDevice"), DiallingModes::LocalDevice, QString()};
    User* user = User::CurrentUser();
    if (user) {
        for (ContactNumber* n : user->Numbers()) {
            if (!n) continue;
            const int type = n->DestinationType();
            if (type == DestinationTypes::Desk)
                _choices << Choice{resource("DiallingModes_DeskPhone") + QStringLiteral(" - ") + user->PrimaryDevice(), DiallingModes::DeskPhone, QString()};
            else if (type >= 2000 && type < 3000)
                _choices << Choice{resource("DiallingModes_Linkaro") + QStringLiteral(" - ") + n->DisplayNumber(), DiallingModes::Linkaro, QString::number(type)};
        }
    }
    if (_prefs.IsSoftphoneEnabled)
        _choices << Choice{resource("DiallingModes_SoftPhone") + QStringLiteral(" - ") + _prefs.SoftphoneEndpoint, DiallingModes::SoftPhone, QString()};
    QVariantList labels;
    int current = -1;
    for (int i = 0; i < _choices.size(); ++i) {
        const Choice& c = _choices.at(i);
        labels << c.label;
        if (current < 0 && c.mode == _prefs.DiallingMode && (c.mode != DiallingModes::Linkaro || c.destinationType == _prefs.LinkaroDestinationType))
            current = i;
    }
    _items->setSource(labels);
    _list->setSelectedIndex(current);
}

void CallSettings::choose(int index) {
    try {
        if (index < 0 || index >= _choices.size()) return;
        const Choice& c = _choices.at(index);
        _prefs.DiallingMode = c.mode;
        if (c.mode == DiallingModes::Linkaro) _prefs.LinkaroDestinationType = c.destinationType;
        const QString tag = QStringLiteral("CallSettings");
        Preferences::SetCurrentPreferences(tag, _prefs);
        Preferences::SaveToPersistence(tag);
        if (c.mode == DiallingModes::SoftPhone)
            if (ISoftphone* softphone = ISoftphone::Instance()) softphone->initialise();
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CallSettings.choose: exception {0}"), e.what());
    }
}
