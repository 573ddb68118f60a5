/*
 * Turns the current user's numbers and the preferences into a list of dialling choices, and stores
 * the one picked. Each choice is a text and a value string, either a mode alone or a mode and a
 * destination type parted by a colon, which buildOptions writes and modeOf and destinationTypeOf
 * take apart again. _options and the list's items are filled in the same order, so an index from
 * the list serves for both. Building waits for the creation-complete event, and the row that
 * matches the stored choice is then selected.
 */
#include "views/settings/CallSettings.h"

#include "ISoftphone.h"
#include "Main.h"
#include "Preferences.h"
#include "ServiceHelpers.h"
#include "Softphone.h"
#include "User.h"
#include "components/BackButton.h"
#include "components/ListItemRenderer.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/VerticalLayout.h"

namespace {
const QString TAG = QStringLiteral("CallSettings");

// "4:2000" gives the mode 4 and the call-back's destination type "2000"; "1" gives 1 and none.
int modeOf(const QString& value) { return value.section(QLatin1Char(':'), 0, 0).toInt(); }
QString destinationTypeOf(const QString& value) { return value.contains(QLatin1Char(':')) ? value.section(QLatin1Char(':'), 1) : QString(); }
} // namespace

CallSettings::CallSettings() : _list(new platform::List), _items(new platform::ArrayCollection(this)) {
    setObjectName(TAG);
    setTitle(resourceText("Settings_MakeCallsFrom"));
    setTabBarVisible(false);
    setNavigationContent({new BackButton("CallSettings", [] {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    })});
    _list->setObjectName(QStringLiteral("listOptions"));
    _list->setStyleName(QStringLiteral("listRow"));
    _list->setItemRenderer([] { return new ListItemRenderer; });
    _list->setLabelFunction([](const QVariant& item) { return item.value<ListItem>().Text; });
    _list->setDataProvider(_items);
    _list->setPercentWidth(100);
    _list->setPercentHeight(100);
    _list->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event& e) {
        const int index = static_cast<platform::IndexChangeEvent&>(e).newIndex();
        runGuarded("CallSettings", "onSelectionChanged", [this, index] { onSelectionChanged(index); });
    }, this);
    contentLayout()->addWidget(_list);
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) {
        runGuarded("CallSettings", "creationCompleteHandler", [this] { onCreationComplete(); });
    }, this);
}

void CallSettings::onCreationComplete() {
    buildOptions();
    // Every opener hands over the live record; the screen works on that record itself.
    const Preferences& settings = Preferences::GetCurrentPreferences(TAG);
    // Stays -1 when no row fits, for instance when the stored mode is the softphone but the
    // softphone is off; then no row is selected. The first fit wins.
    int selected = -1;
    for (int i = 0; i < _options.size() && selected < 0; ++i) {
        const QString& value = _options.at(i).Value;
        if (modeOf(value) != settings.DiallingMode) continue;
        // Call-back rows share one mode, so the type must agree too: with rows "4:2000" and
        // "4:2001" and a stored type of "2001", the first is passed over and the second selected.
        if (settings.DiallingMode == DiallingModes::Linkaro && destinationTypeOf(value) != settings.LinkaroDestinationType) continue;
        selected = i;
    }
    _list->setSelectedIndex(selected);
}

void CallSettings::buildOptions() {
    _options.clear();
    _options << ListItem(resourceText("DiallingModes_LocalDevice"), QString::number(DiallingModes::LocalDevice));
    const QString dash = QStringLiteral(" - ");
    if (User* user = User::CurrentUser()) {
        for (ContactNumber* n : user->Numbers()) {
            if (!n) continue;
            const int type = n->DestinationType();
            // Types from 2000 to 2999, both ends included, each give a call-back row whose value
            // carries the type, so that several such numbers stay distinct. Apart from these, the
            // desk type alone gives a row.
            if (type >= 2000 && type <= 2999)
                _options << ListItem(resourceText("DiallingModes_Linkaro") + dash + n->DisplayNumber(),
                                     QString::number(DiallingModes::Linkaro) + QLatin1Char(':') + QString::number(type));
            else if (type == DestinationTypes::Desk)
                _options << ListItem(resourceText("DiallingModes_DeskPhone") + dash + user->PrimaryDevice(), QString::number(DiallingModes::DeskPhone));
        }
    }
    const Preferences& current = Preferences::GetCurrentPreferences(TAG);
    if (current.IsSoftphoneEnabled) {
        const QString endpoint = current.SoftphoneEndpoint.isEmpty() ? resourceText("NoNumber") : current.SoftphoneEndpoint;
        _options << ListItem(resourceText("DiallingModes_SoftPhone") + dash + endpoint, QString::number(DiallingModes::SoftPhone));
    }
    // Added without a condition, like the local device row, so the list has at least two rows even
    // without a user.
    _options << ListItem(QLatin1Char('(') + resourceText("AskMeEveryTime") + QLatin1Char(')'), QString::number(DiallingModes::Prompt));
    QVariantList items;
    for (const ListItem& item : _options) items << QVariant::fromValue(item);
    _items->setSource(items);
}

void CallSettings::onSelectionChanged(int index) {
    // An index outside the options, such as -1, changes nothing and leaves the screen open.
    if (index < 0 || index >= _options.size()) return;
    const QString value = _options.at(index).Value;
    // This is a reference to the live record: the assignments below take effect at once, and
    // SaveToPersistence then needs no record handed to it.
    Preferences& settings = Preferences::GetCurrentPreferences(TAG);
    settings.DiallingMode = modeOf(value);
    if (settings.DiallingMode == DiallingModes::SoftPhone) {
        ISoftphone* softphone = ISoftphone::Instance();
        if (!settings.IsSoftphoneEnabled) {
            settings.IsSoftphoneEnabled = true;
            // Without an ISoftphone instance, the Softphone singleton is initialised instead.
            if (softphone)
                softphone->initialise();
            else
                Softphone::Instance().initialise();
            Main::Instance().Alert(resourceText("SoftphoneEnabled"), ALERT_MILLISECONDS);
        } else if (softphone) {
            softphone->setStatusText(QString());
        }
    }
    // Empty for a value without a colon, so the type of an earlier call-back choice does not
    // linger beside another mode.
    settings.LinkaroDestinationType = destinationTypeOf(value);
    Preferences::SaveToPersistence(TAG);
    Main::Instance().PopViewFromActiveTab();
}
