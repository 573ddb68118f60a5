/*
 * Edits a private copy of the preferences, _settings, and puts it in force on Save. On activation
 * the copy is taken, both number lists are rebuilt, the controls are filled, and a ChangeTracker
 * records the starting state. Toggles and the gain slider write to the copy as they change,
 * whereas the list selections are read into it by updateSetings, which Back and doSave call first.
 * Picking an endpoint refilters the failover list, because the filter depends on
 * _selectedEndPoint. doSave makes the copy current, stores it, applies it to the softphone and
 * leaves the screen.
 */
#include "views/settings/SoftphoneSettingsView.h"

#include "Constants.h"
#include "ISoftphone.h"
#include "Main.h"
#include "ServiceHelpers.h"
#include "Softphone.h"
#include "User.h"
#include "components/BackButton.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/ListItemRenderer.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/PhysicalDeviceTypes.h"
#include "enums/UserDeviceTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Group.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/View.h"

#include <QSlider>

using platform::DesignMetrics;

namespace {
const QString TAG = QStringLiteral("SoftphoneSettingsView");

void guarded(const char* where, const std::function<void()>& body) { runGuarded("SoftphoneSettingsView", where, body); }

// A section's caption, in the margin of the rows below it.
QWidget* heading(const char* name, const char* key) {
    auto* label = new platform::Label(resourceText(key));
    // The name goes on the label and not on the box that is returned, so a lookup by name finds
    // the text.
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleName(QStringLiteral("secondaryInfo"));
    label->setStyle(QStringLiteral("fontSize"), 24);
    auto* box = new QWidget;
    auto* layout = new platform::VerticalLayout(box);
    layout->setPaddings(DesignMetrics::px(30), DesignMetrics::px(30), DesignMetrics::px(30), DesignMetrics::px(10));
    layout->setCrossAlign(platform::BoxLayout::Align::Justify);
    layout->addWidget(label);
    return box;
}

platform::List* numberList(const char* name, platform::ArrayCollection* items) {
    auto* list = new platform::List;
    list->setObjectName(QString::fromLatin1(name));
    list->setStyleName(QStringLiteral("listRow"));
    list->setItemRenderer([] { return new ListItemRenderer; });
    list->setLabelFunction([](const QVariant& item) {
        // An item that holds no ContactNumber gives a null pointer here and is shown as empty
        // text.
        auto* n = item.value<ContactNumber*>();
        return n ? n->FullName() : QString();
    });
    list->setDataProvider(items);
    list->setPercentWidth(100);
    return list;
}

// Makes a list exactly as tall as its rows, so that the surrounding scroller moves the whole page:
// three rows give 3 * 90 = 270 design units, converted to pixels by px. It has to be called again
// whenever the number of visible items changes; no rows give a height of 0.
void fitToRows(platform::List* list, int rows) { list->setFixedHeight(DesignMetrics::px(rows * SoftphoneSettingsView::ROW_HEIGHT)); }
} // namespace

// Members are initialised in the order the class declares them. Both collections must stay
// declared before the two lists, since numberList receives them as data providers.
SoftphoneSettingsView::SoftphoneSettingsView()
    : _softphoneDevices(new platform::ArrayCollection(this)), _failoverDevices(new platform::ArrayCollection(this)),
      _noneEntry(new ContactNumber(this)), _listSoftphone(numberList("listSoftphone", _softphoneDevices)),
      _listFailoverDevice(numberList("listFailoverDevice", _failoverDevices)), _slMicGain(new QSlider(Qt::Horizontal)),
      _rows(new QWidget), _btnSave(new platform::Button(resourceText("Settings_Save"))) {
    setObjectName(TAG);
    setTitle(resourceText("Softphone"));
    setTabBarVisible(false);
    setNavigationContent({new BackButton("SoftphoneSettingsView", [this] { Back(); })});
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { guarded("Save", [this] { Save(); }); }, this);
    setActionContent({_btnSave});

    // Stands for no failover device. It belongs to the screen and not to the copies replaced on
    // each activation, so one entry serves every rebuild. Its empty number matches an empty stored
    // failover in setSelectedFailover and is what updateSetings writes when it is picked.
    _noneEntry->setDestinationType(DestinationTypes::None);
    _noneEntry->setNumber(QString());
    _noneEntry->setLabel(QLatin1Char('(') + resourceText("None") + QLatin1Char(')'));

    auto* scroller = new platform::Scroller;
    scroller->setObjectName(QStringLiteral("scroller"));
    auto* group = new platform::Group;
    if (auto* layout = dynamic_cast<platform::BoxLayout*>(group->content()->layout()))
        layout->setCrossAlign(platform::BoxLayout::Align::Justify);
    group->addElement(_rows);
    scroller->setViewport(group);
    scroller->setPercentWidth(100);
    scroller->setPercentHeight(100);
    contentLayout()->addWidget(scroller);
    auto* column = new platform::VerticalLayout(_rows);
    column->setGap(0);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);

    // The rows edit the copy as they change; the copy is taken anew on every activation.
    auto toggle = [this, column](const char* name, const char* key, bool Preferences::*field) {
        auto* r = new ConfigItem;
        r->setObjectName(QString::fromLatin1(name));
        r->setMode(ConfigItemMode::Toggle);
        r->setStyleName(QStringLiteral("itemRow"));
        r->setLabel(resourceText(key));
        // The member pointer ties the row to one bool of the copy. This also runs when
        // showSettings changes the row, not just on a user's tap.
        connect(r, &ConfigItem::isCheckedChanged, this, [this, r, field] { _settings.*field = r->isChecked(); });
        column->addWidget(r);
    };
    toggle("cfgSoftphoneEnabled", "Softphone_Enabled", &Preferences::IsSoftphoneEnabled);
    column->addWidget(heading("lblEndpoint", "Softphone_Endpoint"));
    column->addWidget(_listSoftphone);
    column->addWidget(heading("lblFailover", "Softphone_FailoverDevice"));
    column->addWidget(_listFailoverDevice);
    column->addWidget(heading("lblOptions", "Softphone_Options"));
    toggle("cfgEchoSuppression", "Softphone_EchoSuppression", &Preferences::UseSoftphoneEchoSuppression);
    toggle("cfgBackgroundMode", "Softphone_BackgroundMode", &Preferences::UseBackgroundRunningMode);
    toggle("cfgProximity", "Softphone_Proximity", &Preferences::UseProximity);
    toggle("cfgVibration", "Softphone_Vibration", &Preferences::UseVibration);

    column->addWidget(heading("lblMicGain", "Softphone_MicrophoneGain"));
    _slMicGain->setObjectName(QStringLiteral("slMicGain"));
    _slMicGain->setRange(0, MIC_GAIN_MAXIMUM);
    _slMicGain->setFixedHeight(DesignMetrics::px(ROW_HEIGHT));
    // The handle is larger than the groove, and the negative vertical margin lets it stand out on
    // both sides: 8 + 17 + 17 = 42 design units. Marker %3 occurs twice and is filled by a single
    // arg call, so the calls must stay in the order of the markers.
    _slMicGain->setStyleSheet(QStringLiteral(
        "QSlider { margin: 0 %1px; }"
        "QSlider::groove:horizontal { height: %2px; background: #D5DBE3; border-radius: %3px; }"
        "QSlider::sub-page:horizontal { background: #2F6DB5; border-radius: %3px; }"
        "QSlider::handle:horizontal { background: #FFFFFF; border: %4px solid #2F6DB5; width: %5px; margin: -%6px 0; border-radius: %7px; }")
                                  .arg(DesignMetrics::px(30)).arg(DesignMetrics::px(8)).arg(DesignMetrics::px(4))
                                  .arg(DesignMetrics::px(3)).arg(DesignMetrics::px(40)).arg(DesignMetrics::px(17))
                                  .arg(DesignMetrics::px(20)));
    connect(_slMicGain, &QSlider::valueChanged, this, [this](int value) { _settings.MicrophoneGain = value; });
    column->addWidget(_slMicGain);

    _listSoftphone->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event& e) {
        const int index = static_cast<platform::IndexChangeEvent&>(e).newIndex();
        guarded("onListSoftphoneSelectionChanged", [this, index] { onListSoftphoneSelectionChanged(index); });
    }, this);
    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) { guarded("onViewActivated", [this] { onViewActivated(); }); }, this);
}

ConfigItem* SoftphoneSettingsView::row(const QString& name) const { return _rows->findChild<ConfigItem*>(name); }

// The exclusion of the temporary extension applies to the SIP extension test alone; a number whose
// destination type is Softphone or Softphone2 qualifies whatever its user device type.
bool SoftphoneSettingsView::isEndpointCandidate(const ContactNumber& n) {
    // The temporary extension is a role of its own, not a bit among others.
    return (n.PhysicalDeviceType() == PhysicalDeviceTypes::SIPExtension && n.UserDeviceType() != UserDeviceTypes::TemporaryExtension) ||
           n.DestinationType() == DestinationTypes::Softphone || n.DestinationType() == DestinationTypes::Softphone2;
}

bool SoftphoneSettingsView::isFailoverCandidate(const ContactNumber& n) {
    switch (n.DestinationType()) {
    case DestinationTypes::Desk:
    case DestinationTypes::HomeIP:
    case DestinationTypes::Softphone:
    case DestinationTypes::Desk2:
    case DestinationTypes::HomeIP2:
    case DestinationTypes::Softphone2:
    case DestinationTypes::Mobile:
    case DestinationTypes::Mobile2:
        return true;
    default:
        return false;
    }
}

void SoftphoneSettingsView::onViewActivated() {
    _settings = Preferences::GetCurrentPreferences(TAG);
    _selectedEndPoint = _settings.SoftphoneEndpoint;
    // The filter reads _selectedEndPoint when it runs, so a later change of that member shows in
    // the list after a refresh().
    _failoverDevices->setFilterFunction([this](const QVariant& item) { return filterEndpoint(item); });

    QVariantList endpoints;
    QVariantList failovers;
    QStringList failoverNumbers;
    int selectedEndpoint = -1;
    // The lists show copies: the user may be replaced by a reload while the screen is open.
    auto* owner = new QObject(this);
    User* user = User::CurrentUser();
    if (user) {
        for (const ContactNumber* own : user->Numbers()) {
            if (!own) continue;
            auto* n = new ContactNumber(owner);
            n->setNumber(own->Number());
            n->setDisplayNumber(own->DisplayNumber());
            n->setDestinationType(own->DestinationType());
            n->setUserDeviceType(own->UserDeviceType());
            n->setPhysicalDeviceType(own->PhysicalDeviceType());
            n->setLabel(own->Label());
            if (isEndpointCandidate(*n)) {
                // The size before the append is the index this number is about to get. With no
                // match the index stays -1 and no endpoint is selected.
                if (n->Number() == _settings.SoftphoneEndpoint) selectedEndpoint = static_cast<int>(endpoints.size());
                endpoints.append(QVariant::fromValue(n));
            }
            // Numbers with the same display number are offered once as failover, and the first one
            // wins. The endpoint list has no such check.
            if (isFailoverCandidate(*n) && !failoverNumbers.contains(n->DisplayNumber())) {
                failoverNumbers.append(n->DisplayNumber());
                failovers.append(QVariant::fromValue(n));
                LogHelper::info(QStringLiteral("SoftphoneSettingsView: failover candidate {0} {1}"), n->DestinationType(),
                                ContactNumber::loggable(n->DisplayNumber()));
            }
        }
    }
    _softphoneDevices->setSource(endpoints);
    _listSoftphone->setSelectedIndex(selectedEndpoint);
    fitToRows(_listSoftphone, static_cast<int>(endpoints.size()));

    // Added last and outside the loop, so the failover list offers it even when there is no
    // current user.
    failovers.append(QVariant::fromValue(_noneEntry));
    _failoverDevices->setSource(failovers);
    _failoverDevices->refresh();
    setSelectedFailover();

    // A failover the user no longer has is shown as none: the copy says so too, so that leaving
    // without a change asks nothing, and Save stores none.
    if (_listFailoverDevice->selectedIndex() < 0) {
        _settings.SoftphoneFailoverDevice = QString();
        _listFailoverDevice->setSelectedIndex(_failoverDevices->getItemIndex(QVariant::fromValue(_noneEntry)));
    }
    showSettings();
    // The starting state is recorded after the copy has been corrected and the controls filled;
    // taken earlier, those steps could count as the user's changes.
    changeTracker = std::make_unique<ChangeTracker>(_settings);
    // The collections hold plain pointers to the previous copies, so these are deleted after both
    // sources have been replaced. On the first activation _numbers is null and the delete does
    // nothing.
    delete _numbers;
    _numbers = owner;
}

// Restoring the snapshot at the end undoes what the controls wrote while being filled. A stored
// gain of 130, for example, is clamped by the slider to 100, and its handler writes 100 into the
// copy; the last line brings 130 back. The row names must match those given in the constructor, as
// the lookups are not checked for null.
void SoftphoneSettingsView::showSettings() {
    const Preferences s = _settings;  // the rows write back as they are filled
    row(QStringLiteral("cfgSoftphoneEnabled"))->setIsChecked(s.IsSoftphoneEnabled);
    row(QStringLiteral("cfgEchoSuppression"))->setIsChecked(s.UseSoftphoneEchoSuppression);
    row(QStringLiteral("cfgBackgroundMode"))->setIsChecked(s.UseBackgroundRunningMode);
    row(QStringLiteral("cfgProximity"))->setIsChecked(s.UseProximity);
    row(QStringLiteral("cfgVibration"))->setIsChecked(s.UseVibration);
    _slMicGain->setValue(static_cast<int>(s.MicrophoneGain));
    _settings = s;
}

// Returns true for items that stay visible. With no endpoint chosen nothing is hidden.
bool SoftphoneSettingsView::filterEndpoint(const QVariant& item) const {
    const auto* n = item.value<ContactNumber*>();
    return !n || _selectedEndPoint.isEmpty() || n->DisplayNumber() != _selectedEndPoint;
}

// Selects the entry for the failover in the current preferences, not the one in the edited copy. A
// desk device also matches PRIMARY_DEVICE_ID, the form in which updateSetings stores it. The loop
// runs to the end, so the last match wins; for an empty stored value that is the none entry, which
// stands last. Without a match the selection is cleared with -1.
void SoftphoneSettingsView::setSelectedFailover() {
    const QString stored = Preferences::GetCurrentPreferences(TAG).SoftphoneFailoverDevice;
    int selected = -1;
    for (int i = 0; i < _failoverDevices->length(); ++i) {
        const auto* n = _failoverDevices->getItemAt(i).value<ContactNumber*>();
        if (!n) continue;
        if (n->Number() == stored || (n->DestinationType() == DestinationTypes::Desk && stored == Constants::PRIMARY_DEVICE_ID))
            selected = i;
    }
    _listFailoverDevice->setSelectedIndex(selected);
    fitToRows(_listFailoverDevice, _failoverDevices->length());
}

// A list other than _listSoftphone is taken to be the failover list. An index of -1, meaning no
// selection, gives null, which the callers check.
ContactNumber* SoftphoneSettingsView::numberAt(platform::List* list, int index) const {
    if (index < 0) return nullptr;
    return static_cast<platform::ArrayCollection*>(list == _listSoftphone ? _softphoneDevices : _failoverDevices)
        ->getItemAt(index)
        .value<ContactNumber*>();
}

void SoftphoneSettingsView::onListSoftphoneSelectionChanged(int index) {
    ContactNumber* picked = numberAt(_listSoftphone, index);
    if (!picked) return;
    // The order matters: the filter needs the new endpoint before the refresh, and the selection
    // is set last because the refresh can shift the indexes.
    _selectedEndPoint = picked->Number();
    _failoverDevices->refresh();
    setSelectedFailover();
}

// Completes the copy from the list selections; a list without a selection leaves its field as it
// was. Switching the softphone off while it is the dialling mode moves the mode to LocalDevice and
// alerts the user. Back and a following doSave may both run this, but the alert is not repeated,
// since the mode has already changed by then.
void SoftphoneSettingsView::updateSetings() {
    if (ContactNumber* endpoint = numberAt(_listSoftphone, _listSoftphone->selectedIndex())) _settings.SoftphoneEndpoint = endpoint->Number();
    if (ContactNumber* failover = numberAt(_listFailoverDevice, _listFailoverDevice->selectedIndex()))
        _settings.SoftphoneFailoverDevice = failover->DestinationType() == DestinationTypes::Desk ? Constants::PRIMARY_DEVICE_ID : failover->Number();
    if (!_settings.IsSoftphoneEnabled && _settings.DiallingMode == DiallingModes::SoftPhone) {
        _settings.DiallingMode = DiallingModes::LocalDevice;
        Main::Instance().Alert(resourceText("Softphone_DiallingModeReset"), ALERT_MILLISECONDS);
    }
    // Compares with the preferences still in force, so it must run before doSave replaces them. A
    // softphone that was already on keeps the dialling mode in the copy.
    if (_settings.IsSoftphoneEnabled && !Preferences::GetCurrentPreferences(TAG).IsSoftphoneEnabled)
        _settings.DiallingMode = DiallingModes::SoftPhone;
}

// The selections are merged before the comparison, otherwise a change made only in a list would go
// unnoticed. When the prompt is shown this returns without leaving the screen.
void SoftphoneSettingsView::Back() {
    updateSetings();
    if (changeTracker && changeTracker->HasChanged(_settings)) {
        Main::Instance().DiscardPrompt(resourceText("DiscardChangesWarning"), [this](platform::Event&) { guarded("Save", [this] { Save(); }); });
        return;
    }
    Main::Instance().PopViewFromActiveTab();
}

void SoftphoneSettingsView::Save() {
    if (_settings.IsSoftphoneEnabled && _listSoftphone->selectedIndex() < 0) {
        // Confirming goes to doSave and not back to Save, which would find the endpoint still
        // missing and ask again.
        Main::Instance().Confirm(resourceText("Settings_SipEndpointMissingPrompt"),
                                 [this](platform::Event&) { guarded("doSave", [this] { doSave(); }); });
        return;
    }
    doSave();
}

// With no softphone instance and the softphone switched off, nothing is created and the settings
// are just stored.
void SoftphoneSettingsView::doSave() {
    updateSetings();
    Preferences::SetCurrentPreferences(TAG, _settings);
    Preferences::SaveToPersistence(TAG);
    const Preferences& current = Preferences::GetCurrentPreferences(TAG);
    // A softphone switched on for the first time in this run is made here.
    if (ISoftphone* softphone = ISoftphone::Instance())
        softphone->applySettings(current);
    else if (current.IsSoftphoneEnabled)
        Softphone::Instance().applySettings(current);
    Main::Instance().PopViewFromActiveTab();
}
