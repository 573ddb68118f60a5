/*
 * Translates between one choice of four on the button bar and the two settings of the profile that
 * express it, the forward setting and the vux setting with its routing states. loadProfileSetting
 * goes from profile to controls and updateProfileSetting goes back, so a change to how one encodes
 * a choice needs the same change in the other. Both rely on _mode, which setMode keeps in step
 * with the one visible panel. A forward number has to pass the validator before it is written or
 * the screen is left through Back.
 */
#include "views/presence/RoutingOptionsView.h"

#include "Main.h"
#include "User.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/PaddedBox.h"
#include "dto/ContactNumber.h"
#include "dto/presence/PresenceProfile.h"
#include "enums/DestinationTypes.h"
#include "enums/ForwardStates.h"
#include "enums/ViewTransitionTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/VerticalLayout.h"
#include "util/ListItem.h"

#include <QSet>
#include <QSpacerItem>
#include <exception>

using platform::DesignMetrics;

namespace {

platform::Label* note(const char* name, const QString& text) {
    auto* label = new platform::Label(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleName(QStringLiteral("itemRow secondaryInfo"));
    label->setMaxDisplayedLines(0);
    return label;
}

} // namespace

// A number outside the four modes gets the devices name, the same fallback as in setMode.
QString RoutingOptionsView::stateName(int mode) {
    switch (mode) {
        case Voicemail: return QStringLiteral("voicemail");
        case Other: return QStringLiteral("other");
        case Primary: return QStringLiteral("primary");
        default: return QStringLiteral("vux");
    }
}

bool RoutingOptionsView::forwards(PresenceProfile* profile) {
    ForwardPresenceSetting* forward = profile->ForwardSetting();
    // Both parts are needed: updateProfileSetting leaves the setting enabled in every mode and
    // marks "no forwarding" by the Off state alone.
    return forward->Enabled() && forward->State() != ForwardStates::Off;
}

bool RoutingOptionsView::isVoicemail(const QString& destination) {
    // The marker is what updateProfileSetting stores for a user without a voicemail extension, so
    // both spellings have to be recognised here.
    if (destination == VOICEMAIL_MARKER) return true;
    const QString extension = User::CurrentUser()->VoicemailExtension();
    // Without the emptiness test, an empty destination, possible when the number is asked for each
    // time, would equal a missing extension and show as voicemail.
    return !extension.isEmpty() && destination == extension;
}

bool RoutingOptionsView::routesToPrimary(PresenceProfile* profile) {
    VuxPresenceSetting* vux = profile->VuxSetting();
    // Forwarding wins over the vux state. With forwarding off, an enabled vux setting in state
    // false means primary and in state true means devices; a disabled one also ends up as devices
    // in loadProfileSetting.
    return !forwards(profile) && vux->Enabled() && !vux->State();
}

// makeList is given _vuxItemList, so that member must stay declared before _listVuxDevices:
// members are initialised in the order of their declaration.
RoutingOptionsView::RoutingOptionsView()
    : _bbForwardType(new platform::ButtonBar), _buttons(new platform::ArrayCollection(this)),
      _vuxItemList(new platform::ArrayCollection(this)), _listVuxDevices(makeList("listVuxDevices", "Text", _vuxItemList)), _lblVoicemail(note("lblVoicemail", text("Presence_VoicemailInfo"))),
      _voicemailBox(new PaddedBox(_lblVoicemail, 30, 10, 30, 20)),
      _otherBox(new QWidget), _cfgCustomForward(new ConfigItem), _customForwardError(new platform::Label),
      _cfgCustomForwardPrompt(new ConfigItem), _lblPrimary(note("lblPrimary", text("Presence_PrimaryInfo"))),
      _primaryBox(new PaddedBox(_lblPrimary, 30, 10, 30, 20)) {
    setObjectName(QStringLiteral("RoutingOptionsView"));
    setTitle(text("SendCallsTo"));
    enforceTitleCase = true;

    _bbForwardType->setObjectName(QStringLiteral("bbForwardType"));
    _bbForwardType->setStyleName(QStringLiteral("filterBar"));
    _bbForwardType->setRequireSelection(true);
    QVariantList captions;
    // The order of the captions has to match the mode numbers, because the index of the pressed
    // button is used as the mode without any mapping.
    for (const char* key : {"Presence_RouteDevices", "Presence_RouteVoicemail", "Presence_RouteOther", "Presence_RoutePrimary"})
        captions.append(QVariantMap{{QStringLiteral("label"), text(key)}});
    _buttons->setSource(captions);
    _bbForwardType->setDataProvider(_buttons);
    _bbForwardType->setSelectedIndex(Vux);
    _bbForwardType->setFixedHeight(DesignMetrics::px(70));
    _bbForwardType->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event& e) {
        try {
            // The mode is set first because updateProfileSetting reads _mode to decide what to
            // write. Picking the other-number button while its number is not yet valid switches
            // the panel but leaves the profile with its former routing.
            setMode(static_cast<platform::IndexChangeEvent&>(e).newIndex());
            updateProfileSetting();
        } catch (const std::exception& ex) {
            LogHelper::error(QStringLiteral("RoutingOptionsView.bbForwardType_changeHandler: exception {0}"), ex.what());
        }
    }, this);
    contentLayout()->addWidget(new PaddedBox(_bbForwardType, 30, 30, 30, 30));

    _listVuxDevices->setAllowMultipleSelection(true);
    contentLayout()->addWidget(_listVuxDevices);

    contentLayout()->addWidget(_voicemailBox);

    _cfgCustomForward->setObjectName(QStringLiteral("cfgCustomForward"));
    _cfgCustomForward->setMode(ConfigItemMode::TextBox);
    _cfgCustomForward->setLabel(text("Presence_ForwardNumber"));
    _cfgCustomForward->setSoftKeyboardType(QStringLiteral("phone"));
    _cfgCustomForward->setReturnKeyLabel(QStringLiteral("done"));
    _customForwardError->setObjectName(QStringLiteral("customForwardError"));
    _customForwardError->setStyleName(QStringLiteral("itemRow error"));
    _customForwardError->setMaxDisplayedLines(0);
    _customForwardError->setStyle(QStringLiteral("paddingTop"), 0);
    _customForwardError->setStyle(QStringLiteral("paddingBottom"), 0);
    _customForwardError->setStyle(QStringLiteral("fontSize"), 24);
    // Under its row, taking room only while it shows.
    auto* errorBox = new PaddedBox(_customForwardError, 30, 10, 30, 10);
    errorBox->hide();
    _cfgCustomForwardPrompt->setObjectName(QStringLiteral("cfgCustomForwardPrompt"));
    _cfgCustomForwardPrompt->setMode(ConfigItemMode::Toggle);
    _cfgCustomForwardPrompt->setLabel(text("Presence_ForwardPrompt"));
    auto* otherLayout = new platform::VerticalLayout(_otherBox);
    otherLayout->setCrossAlign(platform::BoxLayout::Align::Justify);
    otherLayout->addWidget(_cfgCustomForward);
    otherLayout->addWidget(errorBox);
    otherLayout->addWidget(_cfgCustomForwardPrompt);
    contentLayout()->addWidget(_otherBox);

    contentLayout()->addWidget(_primaryBox);
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The events of this validator drive the error row; numberIsValid uses a second validator when
    // the row must stay as it is.
    _customForwardValidator.source = _cfgCustomForward;
    _customForwardValidator.property = QStringLiteral("value");
    _customForwardValidator.addEventListener(QString::fromLatin1(ValidationResultEvent::INVALID), [this, errorBox](platform::Event& e) {
        _customForwardError->setText(static_cast<ValidationResultEvent&>(e).message());
        errorBox->show();
    }, this);
    _customForwardValidator.addEventListener(QString::fromLatin1(ValidationResultEvent::VALID), [this, errorBox](platform::Event&) {
        _customForwardError->setText(QString());
        errorBox->hide();
    }, this);
    // A number asked for each time the profile is applied may be left empty.
    connect(_cfgCustomForwardPrompt, &ConfigItem::isCheckedChanged, this,
            [this] { _customForwardValidator.required = !_cfgCustomForwardPrompt->isChecked(); });

    // Gives the panels their first visibility, matching the index already set on the button bar.
    setMode(Vux);
}

void RoutingOptionsView::setMode(int mode) {
    // An index outside Vux to Primary, such as -1 for no selection, falls back to the device list,
    // so one panel is always visible.
    _mode = mode >= Vux && mode <= Primary ? mode : Vux;
    _listVuxDevices->setVisible(_mode == Vux);
    _voicemailBox->setVisible(_mode == Voicemail);
    _otherBox->setVisible(_mode == Other);
    _primaryBox->setVisible(_mode == Primary);
}

// Needs a non-null profile; the activation handler of the base checks that before calling.
void RoutingOptionsView::loadProfileSetting() {
    // The devices first: only the user's own devices can ring.
    QVariantList rows;
    // Each row keeps its destination type as text in Value, which is turned back into a number
    // wherever rows are matched with routing states. Numbers without a positive type get no row.
    for (ContactNumber* n : User::CurrentUser()->Numbers())
        if (n && n->DestinationType() > 0)
            rows.append(QVariant::fromValue(ListItem(QStringLiteral("%1 (%2)").arg(n->LocalisedLabel(), n->DisplayNumber()),
                                                     QString::number(n->DestinationType()))));
    _vuxItemList->setSource(rows);

    PresenceProfile* profile = profileObject();
    ForwardPresenceSetting* forward = profile->ForwardSetting();
    int mode = Vux;
    if (forwards(profile)) {
        if (isVoicemail(forward->Destination())) {
            mode = Voicemail;
        } else {
            mode = Other;
            _cfgCustomForwardPrompt->setIsChecked(forward->Prompt());
            _cfgCustomForward->setValue(forward->Destination());
        }
    } else if (routesToPrimary(profile)) {
        mode = Primary;
    }
    // Set here as well as on the toggle's signal: unless the mode is Other the toggle is not
    // touched above, and then no signal would bring the rule up to date.
    _customForwardValidator.required = !_cfgCustomForwardPrompt->isChecked();
    setMode(mode);
    _bbForwardType->setSelectedIndex(mode);

    QList<int> selected;
    // Turns enabled states into row indices. With rows of types 1 and 2 and states 1 on, 2 off and
    // 5 on, the selection is row 0; type 5 has no row and so cannot be shown.
    for (const RoutingState& state : profile->VuxSetting()->RoutingStates()) {
        if (!state.Enabled) continue;
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).value<ListItem>().Value.toInt() == state.DestinationType) {
                selected.append(i);
                break;
            }
    }
    // Has to follow setSource, since the indices refer to the rows just built.
    _listVuxDevices->setSelectedIndices(selected);
}

// With mark set, the validator's events show or hide the error row as a side effect; without it,
// only the answer is wanted.
bool RoutingOptionsView::numberIsValid(bool mark) {
    const QVariant typed = QVariant(_cfgCustomForward->value().toString());
    if (mark) return _customForwardValidator.validate(typed).type() == QString::fromLatin1(ValidationResultEvent::VALID);
    // A silent check: the same rules, without marking the row.
    TelephoneNumberValidator check;
    // The requirement depends on the prompt toggle, so it is copied; otherwise the silent check
    // could disagree with the marked one about an empty number.
    check.required = _customForwardValidator.required;
    return check.validate(typed).type() == QString::fromLatin1(ValidationResultEvent::VALID);
}

void RoutingOptionsView::updateProfileSetting() {
    PresenceProfile* profile = profileObject();
    if (!profile) return;
    // Leaves before the first write, so an unfinished number never leaves the profile half
    // changed.
    if (_mode == Other && !numberIsValid(false)) return;
    VuxPresenceSetting* vux = profile->VuxSetting();
    ForwardPresenceSetting* forward = profile->ForwardSetting();
    // Both settings are enabled whatever the mode, so that their State values alone tell the modes
    // apart when the profile is read again.
    vux->setEnabled(true);
    forward->setEnabled(true);

    // Offered holds the types that have a row, chosen those whose row is selected; the difference
    // tells a deselected device from one the list could not show.
    QSet<int> offered, chosen;
    for (int i = 0; i < _vuxItemList->length(); ++i) offered.insert(_vuxItemList->getItemAt(i).value<ListItem>().Value.toInt());
    for (int i : _listVuxDevices->selectedIndices()) chosen.insert(_vuxItemList->getItemAt(i).value<ListItem>().Value.toInt());
    // The loop changes a copy, which takes effect only through setRoutingStates below.
    QList<RoutingState> states = vux->RoutingStates();
    for (RoutingState& state : states) {
        switch (_mode) {
            case Vux:
                // A type without a row keeps its state. With offered 1 and 2, chosen 2, and states
                // 1 on, 2 off and 5 on, the result is 1 off, 2 on and 5 still on.
                if (offered.contains(state.DestinationType)) state.Enabled = chosen.contains(state.DestinationType);
                break;
            case Voicemail: state.Enabled = state.DestinationType == DestinationTypes::VoiceMail; break;
            // For another number or primary no device is left enabled, including types without a
            // row.
            default: state.Enabled = false; break;
        }
    }
    vux->setRoutingStates(states);

    switch (_mode) {
        case Vux:
            // The old destination may stay in place, because forwards() reports false once the
            // state is Off.
            forward->setState(ForwardStates::Off);
            forward->setPrompt(false);
            // This is what separates devices from primary, as forwarding is Off in both.
            vux->setState(true);
            break;
        case Voicemail: {
            const QString extension = User::CurrentUser()->VoicemailExtension();
            // The vux state is left alone in both forwarding modes; loadProfileSetting tests
            // forwards() first, so it has no say there.
            forward->setState(ForwardStates::AllCalls);
            forward->setPrompt(false);
            // The marker stands in for a missing extension so that isVoicemail still recognises
            // the choice on the next load.
            forward->setDestination(extension.isEmpty() ? VOICEMAIL_MARKER : extension);
            break;
        }
        case Other:
            forward->setState(ForwardStates::AllCalls);
            forward->setPrompt(_cfgCustomForwardPrompt->isChecked());
            // May be empty when the prompt is on, since the number is then not required.
            forward->setDestination(_cfgCustomForward->value().toString().trimmed());
            break;
        case Primary:
            forward->setState(ForwardStates::Off);
            vux->setState(false);
            break;
    }
}

void RoutingOptionsView::Back() {
    // An invalid number keeps the screen open and marks the row. The other modes leave without
    // this check, whatever is still typed in the hidden field.
    if (_mode == Other && !numberIsValid(true)) return;
    PresenceOptionView::Back();
}
