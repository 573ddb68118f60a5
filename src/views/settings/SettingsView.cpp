/*
 * Builds the settings hub as a column of rows that open other screens, and counts quick taps on
 * its content to offer developer mode. The constructor puts this object's event filter on the
 * column, the rows and the space below them; eventFilter passes left-button releases to
 * contentTapped, which keeps the count and its reset timer. A confirmed prompt leads to
 * toggleDeveloperMode, which changes and stores the current preferences. The developer row's
 * visibility is read from those preferences at construction, at activation and after a toggle.
 */
#include "views/settings/SettingsView.h"

#include "Constants.h"
#include "Main.h"
#include "Preferences.h"
#include "ServiceHelpers.h"
#include "components/BackButton.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "logging/LogHelper.h"
#include "platform/net/UrlOpener.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/View.h"
#include "views/settings/About.h"
#include "views/settings/ConnectionSettingsView.h"
#include "views/settings/DeveloperSettingsView.h"
#include "views/settings/Diagnostics.h"
#include "views/settings/Notifications.h"
#include "views/settings/Profile.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QUrl>

namespace {
const QString TAG = QStringLiteral("SettingsView");

// The variant holds a copy taken at the call. The row handlers call this at the tap, so a screen
// receives the values of that moment.
QVariant livePreferences() { return QVariant::fromValue(Preferences::GetCurrentPreferences(TAG)); }

// The screen's own entry points: whatever fails is logged, never thrown back into the toolkit.
void guarded(const char* where, const std::function<void()>& body) { runGuarded("SettingsView", where, body); }
} // namespace

SettingsView::SettingsView() : _content(new QWidget) {
    setObjectName(TAG);
    setTitle(resourceText("Settings"));
    setTabBarVisible(false);
    setNavigationContent({new BackButton("SettingsView", [] {
        if (Main::exists()) Main::Instance().PopViewFromActiveTab();
    })});

    _content->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new platform::VerticalLayout(_content);
    column->setGap(0);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);
    contentLayout()->addWidget(_content);
    countTapsOn(_content);

    // Each row opens its screen on this tab; three of them are handed the live preferences.
    auto load = [](const platform::ViewClass& view, bool withPreferences = false) {
        return [view, withPreferences] {
            if (Main::exists()) Main::Instance().LoadView(view, withPreferences ? livePreferences() : QVariant());
        };
    };
    addRow("cfgConnection", "Settings_Connection", load(platform::ViewClass::of<ConnectionSettingsView>(), true));
    addRow("cfgProfile", "Preferences", load(platform::ViewClass::of<Profile>(), true));
    addRow("cfgNotifications", "Notifications", load(platform::ViewClass::of<Notifications>()));
    _softphoneRow = addRow("cfgSoftphone", "Softphone", load(platform::ViewClass::of<SoftphoneSettingsView>()));
    addRow("cfgDiagnostics", "Diagnostics", load(platform::ViewClass::of<Diagnostics>(), true));
    _developerRow = addRow("cfgDeveloper", "Settings_DeveloperMode", load(platform::ViewClass::of<DeveloperSettingsView>()));
    addRow("cfgAbout", "About", load(platform::ViewClass::of<About>()));
    addRow("cfgHelp", "Settings_Help", [this] { openHelp(); });
    // The empty room below the rows is content too: taps there count.
    auto* rest = new QWidget;
    rest->setObjectName(QStringLiteral("settingsRest"));
    rest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    contentLayout()->addWidget(rest);
    countTapsOn(rest);

    // Dereferences _developerRow without a check, so it has to come after the rows are added.
    showDeveloperRow();
    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) { onActivated(); }, this);
}

ConfigItem* SettingsView::addRow(const char* name, const char* captionKey, std::function<void()> open) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setMode(ConfigItemMode::Label);
    row->setStyleName(QStringLiteral("itemRow"));
    row->setLabel(resourceText(captionKey));
    row->setPercentWidth(100);
    // The click handler captures its own copy of this name, so the pointer it hands to guarded
    // stays valid after addRow returns.
    const QByteArray where = QByteArray(name) + ".click";
    row->addEventListener(platform::MouseEvent::CLICK, [open = std::move(open), where](platform::Event&) {
        guarded(where.constData(), open);
    }, this);
    _content->layout()->addWidget(row);
    countTapsOn(row);
    return row;
}

ConfigItem* SettingsView::row(const QString& name) const { return _content->findChild<ConfigItem*>(name); }

// Qt delivers a mouse event to the innermost widget first, so a filter on the outer one alone
// would miss releases that a child accepts. Children are taken as they are at the call; ones added
// later need a call of their own.
void SettingsView::countTapsOn(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The widget under the finger sees the release first; count it once, where it landed.
        auto* widget = qobject_cast<QWidget*>(watched);
        // An ignored release travels on from child to parent and meets this filter at each stage.
        // The innermost widget finds no child at the point and counts the tap; its parent finds
        // that child there and does not.
        if (widget && widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == nullptr) contentTapped();
    }
    return BaseView::eventFilter(watched, event);
}

void SettingsView::onActivated() {
    guarded("onViewActivated", [this] {
        _softphoneWithExtension = resourceText("DiallingModes_SoftPhone");
        if (_softphoneRow) _softphoneRow->setLabel(_softphoneWithExtension);
        showDeveloperRow();
    });
}

void SettingsView::showDeveloperRow() {
    // Read from the record itself each time: a screen above may have replaced it.
    const bool on = Preferences::GetCurrentPreferences(TAG).IsDevModeEnabled;
    _developerRow->setVisible(on);
}

// Each tap replaces the running timer, so the limit applies to the gap between two taps and not to
// the series: seven taps 400 ms apart take 2.4 s and still reach the prompt, while after a gap of
// 600 ms the count is back at 0 and the next tap is the first again. Nothing is counted while
// developer mode is on.
void SettingsView::contentTapped() {
    guarded("contentTapped", [this] {
        if (Preferences::GetCurrentPreferences(TAG).IsDevModeEnabled) return;
        if (_clickTimeout) {
            _clickTimeout->stop();
            _clickTimeout->deleteLater();
        }
        ++_clickCount;
        if (_clickCount >= CLICKS_TO_DEVELOPER_MODE) {
            // Cleared before the prompt opens, with the timer already stopped, so declining it
            // means starting again from the first tap.
            _clickCount = 0;
            if (Main::exists())
                Main::Instance().Confirm(resourceText("EnableDeveloperModePrompt"),
                                         [this](platform::Event&) { guarded("toggleDeveloperMode", [this] { toggleDeveloperMode(); }); });
            return;
        }
        _clickTimeout = platform::Timer::singleShot(CLICK_RESET_MILLISECONDS, this, [this] { _clickCount = 0; });
    });
}

void SettingsView::toggleDeveloperMode() {
    // A reference to the current record, so the flip below changes that record directly, before it
    // is set and saved.
    Preferences& prefs = Preferences::GetCurrentPreferences(TAG);
    prefs.IsDevModeEnabled = !prefs.IsDevModeEnabled;
    const bool on = prefs.IsDevModeEnabled;
    Preferences::SetCurrentPreferences(TAG, prefs);
    Preferences::SaveToPersistence(TAG);
    LogHelper::info(on ? QStringLiteral("Developer mode enabled") : QStringLiteral("Developer mode disabled"));
    showDeveloperRow();
}

// Keeps the first two parts of the version and turns the locale's first underscore into a hyphen:
// 4.2.17 and en_GB give v4.2 and en-GB. A version without a dot gives that one part, 4 becoming
// v4, and an empty version gives a bare v.
QString SettingsView::helpUrl(const QString& version, const QString& locale) {
    const QStringList parts = version.split(QLatin1Char('.'));
    QString versionText = QStringLiteral("v") + (version.isEmpty() ? QString() : parts.at(0));
    if (parts.size() > 1) versionText += QLatin1Char('.') + parts.at(1);
    QString culture = locale;
    if (const qsizetype underscore = culture.indexOf(QLatin1Char('_')); underscore >= 0) culture[underscore] = QLatin1Char('-');
    QString url = Constants::HELP_URL_TEMPLATE();
    url.replace(QStringLiteral("{version}"), versionText);
    url.replace(QStringLiteral("{culture}"), culture);
    return url;
}

void SettingsView::openHelp() {
    const QStringList& chain = platform::ResourceManager::Instance().localeChain();
    const QString url = helpUrl(QCoreApplication::applicationVersion(), chain.isEmpty() ? QStringLiteral("en_GB") : chain.first());
    LogHelper::info(QStringLiteral("SettingsView: help at {0}"), url);
    platform::net::UrlOpener::open(QUrl(url));
}
