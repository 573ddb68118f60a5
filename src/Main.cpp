/*
 * Runs the shell of the telephone client: one window with seven tabs, the moves between and within
 * them, popups, the user's data, start-up and lifecycle. The constructor makes the window, the
 * tabs and the listeners; start() then dispatches the start-up events in an order the handlers
 * rely on. onCreationComplete picks the first screen or tests the hosts, and a session created
 * later arrives in onSessionCreated, which starts the softphone, reloads the user and brings up
 * the homepage. Flags such as _dataInitialised and callScreenLoaded keep these overlapping paths
 * from repeating or overriding each other. The lifecycle handlers reach the softphone through
 * hooks in _neighbours.
 */
#include "Main.h"
#include "ISIPCallHandler.h"
#include "NotificationHandler.h"
#include "Softphone.h"

#include "Telephony.h"

#include "ServerSettings.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "dto/presence/DndMessage.h"
#include "util/Helpers.h"
#include "components/PromptReturnEvent.h"
#include "components/UnsavedDataPopup.h"
#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/ane/host/HostExtensions.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/KeyboardEvent.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Stage.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/View.h"
#include "components/AppIcon.h"
#include "skins/Skins.h"
#include "skins/TabbedViewNavigatorTabBarSkin.h"
#include "platform/storage/TypeRegistry.h"
#include "viewModels/CallHistoryViewData.h"
#include "views/AlertPopup.h"
#include "views/CallHistoryView.h"
#include "views/ChatListView.h"
#include "views/ConfirmationPopup.h"
#include "views/ContactsView.h"
#include "views/DialpadView.h"
#include "views/HomepageView.h"
#include "views/LoadingPage.h"
#include "views/NotificationViewNavigator.h"
#include "views/PromptPopup.h"
#include "views/SoftphoneCallView.h"
#include "views/WarningsView.h"
#include "views/settings/InitialConnectionSettingsView.h"
#include "Preferences.h"
#include "audioManager/AudioManager.h"
#include "dto/ClientSession.h"
#include "utility/Utility.h"
#include "utility/UtilityEvent.h"
#include "util/VersionNumber.h"
#include "platform/runtime/Capabilities.h"
#include "platform/runtime/InvokeEvent.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Storage.h"
#include "platform/runtime/UncaughtErrorEvent.h"
#include "platform/ui/ContentCache.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cxxabi.h>
#include <typeinfo>
#include <variant>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QJsonValue>
#include <stdexcept>

using platform::ViewClass;

namespace {

// The one application object, not owned here: the constructor sets it and the destructor clears
// it.
Main* g_instance = nullptr;
// While this is not empty, deviceLanguage returns it instead of asking the system.
QString g_languageOverride;

const QString PREFS_TAG = QStringLiteral("Main");

Preferences& prefs() { return Preferences::GetCurrentPreferences(PREFS_TAG); }

QString demangled(const char* name) {
    int status = 0;
    // The returned buffer is allocated with malloc and must be freed by the caller; freeing null
    // is allowed, so the failure path needs no test. "St12out_of_range" becomes
    // "std::out_of_range", and a name that cannot be demangled is returned as it came.
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && out ? out : name);
    std::free(out);
    return text;
}

QString text(const QString& key) { return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key); }

// A returned object as the log shows it: JSON where it has a JSON form, else its text.
QString toJson(const QVariant& value) {
    if (!value.isValid()) return QStringLiteral("null");
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject()) return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray()) return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    // Strings are put in quotes so that the log tells the text "true" from the boolean true.
    if (json.isString()) return QLatin1Char('"') + json.toString() + QLatin1Char('"');
    if (json.isBool()) return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (json.isDouble()) return QString::number(json.toDouble());
    return value.toString();
}

} // namespace

Main::Main() {
    // Thrown before g_instance is touched, so the first object stays the registered one.
    if (g_instance) throw std::logic_error("Main: a second application object; use Main::Instance()");
    g_instance = this;
    // The streams of a call report their state changes on the application object.
    ConnectionManager::Instance().setApplicationEvents(this);

    // Before anything is read from storage: the tags of the stored records, and the native sides
    // of the maker's extensions.
    StoredTypes::registerAll();
    platform::TypeRegistry::registerType<CallHistoryViewData>(StoredTypes::CALL_HISTORY_VIEW_DATA);
    platform::ane::registerHostExtensions();

    TabbedViewNavigatorTabBarSkin::registerSkinClass();
    Skins::registerAll();
    platform::StyleManager::instance().loadStyleSheetFile(QStringLiteral(":/assets/styles/Main.css"));

    _persistenceManager = std::make_unique<platform::ApplicationStore>();

    _stage = new platform::Stage;
    _stage->setWindowIcon(AppIcon::icon());
    _stage->setObjectName(QStringLiteral("MainWindow"));
    _stage->setFixedSize(platform::DesignMetrics::phoneSize());
    _stage->setStyle(QStringLiteral("backgroundColor"), QColor(QRgb(BACKGROUND_COLOR)));

    _tabbedNavigator = new platform::TabbedViewNavigator;
    _tabbedNavigator->setObjectName(QStringLiteral("tabbedNavigator"));
    _tabbedNavigator->tabBar()->setStyleName(QStringLiteral("tabBar"));
    createTabs();
    _stage->setContent(_tabbedNavigator);

    // The application's own handlers come first: a popup opened later sees the back key only
    // when these leave it alone.
    _tabbedNavigator->addEventListener(platform::IndexChangeEvent::CHANGING, [this](platform::Event& e) { onTabIndexChanging(e); }, this);
    _tabbedNavigator->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event& e) { onTabIndexChanged(e); }, this);
    _stage->addEventListener(platform::KeyboardEvent::KEY_DOWN, [this](platform::Event& e) { onKeyDown(e); }, this);

    // The replies may come after Main is gone (a request outlives the application in tests).
    const QPointer<Main> self = this;
    resUser = {[self](const platform::net::ResultEvent& e) { if (self) self->User_resultHandler(e); },
               [self](const platform::net::FaultEvent& e) { if (self) self->User_faultHandler(e); }};
    // These two requests pass no fault handler: a fault of theirs reaches nothing in this class,
    // while a fault of the user request goes to User_faultHandler.
    resUserPrefs = {[self](const platform::net::ResultEvent& e) { if (self) self->UserPrefs_resultHandler(e); }, nullptr};
    resDndMessages = {[self](const platform::net::ResultEvent& e) { if (self) self->DndMessages_resultHandler(e); }, nullptr};

    // One timer serves all waiting popups. It is set for the oldest of them, and
    // givePendingPopUpsUp starts it again for the next one still waiting.
    _pendingPopUpTimer = new platform::Timer(POPUP_WAIT_LIMIT_MILLISECONDS, 1, this);
    connect(_pendingPopUpTimer, &platform::Timer::timer, this, [this] { givePendingPopUpsUp(); });

    // These five are events of this object itself; start() dispatches them.
    addEventListener(PREINITIALIZE, [this](platform::Event&) { onPreInitialize(); }, this);
    addEventListener(INITIALIZE, [this](platform::Event&) { onInitialize(); }, this);
    addEventListener(CREATION_COMPLETE, [this](platform::Event&) { onCreationComplete(); }, this);
    addEventListener(APPLICATION_COMPLETE, [this](platform::Event&) { onApplicationComplete(); }, this);
    addEventListener(ADDED_TO_STAGE, [this](platform::Event&) { onAddedToStage(); }, this);
    auto& runtime = platform::NativeApplication::nativeApplication();
    runtime.addEventListener(platform::NativeApplication::ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    runtime.addEventListener(platform::NativeApplication::DEACTIVATE, [this](platform::Event& e) { onDeactivate(e); }, this);
    // Closing the window is the user's exit on the desktop; so is the back key on a first screen.
    _stage->installEventFilter(this);
    connect(_stage, &platform::Stage::exitRequested, this, [] { platform::NativeApplication::nativeApplication().exit(0); });
    // The density follows the scaled window, not the nominal one: with an applicationDPI of 320
    // and a scale of 0.5 the class would be chosen for 160.
    platform::Capabilities::setScreen(platform::DesignMetrics::phoneSize(),
                                      platform::Capabilities::densityClassFor(applicationDPI * platform::DesignMetrics::scale()));

    _neighbours.promptCallVoicemail = [] { Telephony::PromptCallVoicemail(); };
    _neighbours.updateUserNotifications = [] {
        LogHelper::info(QStringLiteral("Main: the badge counters cannot be fetched in this build"));
    };
    plugInSoftphone();

    // Published last, when window, tabs and hooks are in place for whoever asks for the current
    // shell.
    AppShell::setCurrent(this);
    LogHelper::info(QStringLiteral("Main: application window created ({0}x{1})"), _stage->width(), _stage->height());
}

Main::~Main() {
    // The hooks hold lambdas that capture this object, so they are taken back before anything is
    // torn down.
    Softphone::hooks() = Softphone::Hooks();
    NotificationHandler::hooks().softphoneHandlerDisconnected = nullptr;
    NotificationHandler::hooks().initialiseSoftphone = nullptr;
    // Another shell may have become current in the meantime; that one is left in place.
    if (AppShell::current() == this) AppShell::setCurrent(nullptr);
    if (platform::NativeApplication::hasUncaughtErrorHandler()) platform::NativeApplication::setUncaughtErrorHandler(nullptr);
    WCF::hooks().emptyImageCache = nullptr;
    if (_screenListener) _screenListener->dispose();
    // Waiting popups are forgotten without a call to show or notShown. The callbacks must not run
    // while the window is being taken apart.
    _pendingPopUps.clear();
    // Popups leave the stage while it is still whole (a popup takes itself off its stage as it goes).
    if (_stage) qDeleteAll(_stage->findChildren<platform::PopUp*>(Qt::FindDirectChildrenOnly));
    delete _stage;
    ConnectionManager::Instance().setApplicationEvents(nullptr);
    if (g_instance == this) g_instance = nullptr;
}

// Most of these calls ask IsInitialised first, because Softphone::Instance() makes the softphone
// on demand and a mere question must not do that. Only ensureInstance and initialise go straight
// to the instance.
void Main::plugInSoftphone() {
    auto& sp = _neighbours.softphone;
    sp.isInitialised = [] { return Softphone::IsInitialised(); };
    sp.ensureInstance = [] { Softphone::Instance(); };
    sp.running = [] { return Softphone::IsInitialised() && Softphone::Instance().softphoneRunning(); };
    sp.initialise = [](bool forceReconnect) { Softphone::Instance().initialise(forceReconnect); };
    sp.holdActiveCall = [] {
        if (Softphone::IsInitialised()) Softphone::Instance().holdActiveCall();
    };
    sp.retrieveActiveCall = [] {
        if (Softphone::IsInitialised()) Softphone::Instance().retrieveActiveCall();
    };
    sp.hasCallHandler = [] { return Softphone::IsInitialised() && Softphone::Instance().SIPHandler() != nullptr; };
    sp.resetCallHandler = [] {
        if (!Softphone::IsInitialised()) return;
        // The handler can be missing even when the softphone exists, so it is tested apart from
        // it.
        if (ISIPCallHandler* handler = Softphone::Instance().SIPHandler()) handler->reset();
    };
    // What the softphone asks of the shell; setting these does not make the softphone.
    Softphone::hooks().initialiseData = [this] { initialiseData(); };
    Softphone::hooks().popActiveTabView = [this] { PopViewFromActiveTab(0); };
    Softphone::hooks().showContactList = [this] { LoadTabView(_tabContacts); };
    // A VoipCall push re-initialises a softphone whose handler has lost the gateway.
    auto& push = NotificationHandler::hooks();
    // True only for a handler that exists and is not connected. With no softphone or no handler
    // the answer is false, as there is no connection that could have been lost.
    push.softphoneHandlerDisconnected = [] {
        if (!Softphone::IsInitialised()) return false;
        const ISIPCallHandler* handler = Softphone::Instance().SIPHandler();
        return handler && !handler->isConnected();
    };
    push.initialiseSoftphone = [](bool forceReconnect) { Softphone::Instance().initialise(forceReconnect); };
}

Main& Main::Instance() {
    // Code that may run without an application, such as the contact row's tap, asks exists()
    // first; anyone else gets an exception instead of a null reference.
    if (!g_instance) throw std::logic_error("Main: no application object yet");
    return *g_instance;
}

bool Main::exists() { return g_instance != nullptr; }

QWidget* Main::window() const { return _stage; }

void Main::show() {
    if (_stage) _stage->show();
}

platform::ApplicationStore& Main::persistenceManager() { return *_persistenceManager; }

platform::View* Main::activeView() const { return _tabbedNavigator ? _tabbedNavigator->activeView() : nullptr; }

// ---- the tabs ------------------------------------------------------------------------------------

void Main::createTabs() {
    // One row per tab. The address of the member lets the loop fill in _tabHomepage and the
    // others, and the order of the rows becomes the tab index, so the TAB_ constants compared with
    // selectedIndex must follow it.
    struct Definition {
        NotificationViewNavigator** field;
        const char* id;
        const char* label;
        const char* icon;
        ViewClass firstView;
    };
    // The call and start-up tabs have neither label nor icon. The voicemail tab has no first
    // screen, because onTabIndexChanging refuses its selection and prompts for a call instead.
    const Definition definitions[] = {
        {&_tabHomepage, "tabHomepage", "Tab_Home", ":/assets/icons/tabs/Home_48.svg", ViewClass::of<HomepageView>()},
        {&_tabContacts, "tabContacts", "Tab_Contacts", ":/assets/icons/tabs/Contacts_48.svg", ViewClass::of<ContactsView>()},
        {&_tabHistory, "tabHistory", "Tab_History", ":/assets/icons/tabs/History_48.svg", ViewClass::of<CallHistoryView>()},
        {&_tabChat, "tabChat", "Tab_Chat", ":/assets/icons/tabs/Chat_48.svg", ViewClass::of<ChatListView>()},
        {&_tabVoicemail, "tabVoicemail", "Tab_Voicemail", ":/assets/icons/tabs/Voicemail_48.svg", ViewClass()},
        {&_tabSoftphoneCall, "tabSoftphoneCall", nullptr, nullptr, ViewClass::of<SoftphoneCallView>()},
        {&_tabStartup, "tabStartup", nullptr, nullptr, ViewClass::of<LoadingPage>()},
    };
    QList<platform::ViewNavigator*> made;
    for (const Definition& d : definitions) {
        auto* tab = new NotificationViewNavigator;
        tab->setObjectName(QString::fromLatin1(d.id));
        // The resource key is kept, not the text, so that readTexts can set the labels again once
        // the locale chain is known.
        if (d.label) _tabLabelKeys.append({tab, QString::fromLatin1(d.label)});
        if (d.icon) tab->setIconSource(QString::fromLatin1(d.icon));
        tab->setFirstView(d.firstView);
        // Its badge icon exists from here on, before the tab bar first shows the tab.
        tab->initialize();
        *d.field = tab;
        made.append(tab);
        // The signal carries only the view, so the tab it belongs to is captured with the
        // connection.
        connect(tab, &platform::ViewNavigator::activeViewChanged, this,
                [this, tab](platform::View* view) { onActiveViewChanged(tab, view); });
    }
    _tabbedNavigator->addNavigators(made);
    readTexts();
}

void Main::readTexts() {
    _stage->setWindowTitle(text(QStringLiteral("AppName")));
    for (const auto& [tab, key] : _tabLabelKeys) tab->setLabel(text(key));
}

QList<NotificationViewNavigator*> Main::tabs() const {
    return {_tabHomepage, _tabContacts, _tabHistory, _tabChat, _tabVoicemail, _tabSoftphoneCall, _tabStartup};
}

// Turns the context that LoadTabView attaches to a pushed screen back into the tab to return to. A
// screen pushed by LoadView carries an empty context and gives null.
NotificationViewNavigator* Main::tabOf(const QVariant& navigationContext) {
    return qobject_cast<NotificationViewNavigator*>(navigationContext.value<QObject*>());
}

bool Main::isCurrentTab(const NotificationViewNavigator* tab) const {
    return tab && _tabbedNavigator->selectedNavigator() == tab;
}

void Main::onTabIndexChanging(platform::Event& event) {
    try {
        auto& change = static_cast<platform::IndexChangeEvent&>(event);
        if (change.newIndex() == TAB_VOICEMAIL) {
            // The voicemail entry works as a button: the selection stays where it was and the user
            // is asked whether to call the mailbox.
            change.preventDefault();
            if (_neighbours.promptCallVoicemail) _neighbours.promptCallVoicemail();
        }
        // Leaving the history marks it as seen, even when the change is then refused.
        if (change.oldIndex() == TAB_HISTORY) _tabHistory->willDeactivate();
        if (hasUserCountersToRefresh(change.oldIndex()) && _neighbours.updateUserNotifications)
            _neighbours.updateUserNotifications();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onTabIndexChanging: Exception {0}-{1}"), e.what(), "");
    }
}

void Main::onTabIndexChanged(platform::Event&) {
    try {
        auto* tab = qobject_cast<NotificationViewNavigator*>(_tabbedNavigator->selectedNavigator());
        // LoadTabView sets this flag when it changes the tab itself, because it arranges the stack
        // on its own. The flag holds for one change and is cleared here, so that the next tap on a
        // tab pops to the first screen as usual.
        if (_skipViewPopOnTabChange) {
            _skipViewPopOnTabChange = false;
        } else if (tab) {
            // A tab the user taps, or that MoveToTab selects, always shows its first screen.
            tab->popToFirstView(platform::ViewTransition::none());
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onTabIndexChanged: Exception {0}-{1}"), e.what(), "");
    }
}

void Main::onKeyDown(platform::Event& event) {
    try {
        auto& key = static_cast<platform::KeyboardEvent&>(event);
        // On the homepage the key is left alone, so that popups and the window's own exit handling
        // can take it.
        if (!key.isBackKey() || _tabbedNavigator->selectedIndex() <= TAB_HOMEPAGE) return;
        const ViewClass top = _tabbedNavigator->selectedNavigator()->topViewClass();
        // Only the root screens of these tabs lead back to the homepage. With a deeper screen on
        // top the key passes on unhandled, unless the call tab is selected.
        if (top == ViewClass::of<ContactsView>() || top == ViewClass::of<CallHistoryView>() ||
            top == ViewClass::of<ChatListView>()) {
            key.preventDefault();
            key.stopImmediatePropagation();
            showHomepageTab(1);
        } else if (_tabbedNavigator->selectedIndex() == TAB_SOFTPHONE_CALL) {
            key.preventDefault();
            key.stopImmediatePropagation();
            platform::Timer::singleShot(CALL_TAB_BACK_DELAY_MILLISECONDS, this, [this] {
                // The callback runs after the outer try block has been left, so it needs its own.
                try {
                    showHomepageTab();
                } catch (const std::exception& e) {
                    LogHelper::error(QStringLiteral("Main.onKeyDown: exception - {0}-{1}"), e.what(), "");
                }
            });
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onKeyDown: exception - {0}-{1}"), e.what(), "");
    }
}

// ---- navigation ----------------------------------------------------------------------------------

void Main::LoadTabView(NotificationViewNavigator* tab, const ViewClass& view, const QVariant& data, int transitionType,
                       NotificationViewNavigator* returnContext) {
    try {
        if (!tab) throw std::invalid_argument("no tab");
        // Read before the selection moves; afterwards the selected tab would be the target itself
        // and the screen would return to where it already is.
        NotificationViewNavigator* returnTab =
            returnContext ? returnContext : qobject_cast<NotificationViewNavigator*>(_tabbedNavigator->selectedNavigator());
        if (!isCurrentTab(tab)) {
            // Set before the change, because onTabIndexChanged reads it when the change is
            // reported.
            _skipViewPopOnTabChange = true;
            // A refused change (the voicemail tab) causes no tab change to consume the flag.
            if (!_tabbedNavigator->setSelectedIndex(_tabbedNavigator->indexOf(tab))) _skipViewPopOnTabChange = false;
        }
        // A tab loaded this way holds its first screen and at most the requested one. With
        // ContactsView and a contact card on the stack, loading another card first drops the old
        // one, so repeated calls do not pile screens up.
        tab->popToFirstView(platform::ViewTransition::none());
        const ViewClass top = tab->topViewClass();
        // A null view only brings the tab forward at its first screen. Asking for the class that
        // is already on top, such as HomepageView on the homepage tab, does the same and pushes no
        // second copy.
        if (!view.isNull() && (top.isNull() || !view.includes(top))) {
            tab->pushView(view, data, QVariant::fromValue<QObject*>(returnTab), platform::ViewTransition::forPush(transitionType));
        } else {
            LogHelper::info(QStringLiteral("Main.LoadTabView: SKIPPED setting view"));
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.LoadTabView: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::LoadView(const ViewClass& view, const QVariant& data, int transitionType, bool allowDuplicateViews) {
    try {
        auto* tab = qobject_cast<NotificationViewNavigator*>(_tabbedNavigator->selectedNavigator());
        // The screen on top of the selected tab is the active one (or becomes it on the next turn).
        if (!tab || tab->length() == 0 || view.isNull()) return;
        // Only the top screen is compared: the same class further down the stack does not stop the
        // push.
        if (!allowDuplicateViews && view.includes(tab->topViewClass())) {
            LogHelper::info(QStringLiteral("Main.LoadView: SKIPPED already on stack {0}"), view.name());
            return;
        }
        // Unlike LoadTabView this keeps the screens below and passes no tab to return to.
        tab->pushView(view, data, QVariant(), platform::ViewTransition::forPush(transitionType));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.LoadView: exception - {0}-{1}"), e.what(), "");
    }
}

bool Main::isPopPrevented(const NotificationViewNavigator* tab) const {
    // The test goes by class: a top screen of the tab's first class counts as its root and stays.
    // On the call tab SoftphoneCallView is kept, while a DialpadView above it may go. A tab
    // without a first class is not protected by this.
    const ViewClass first = tab->firstView();
    return !first.isNull() && first.includes(tab->topViewClass());
}

void Main::popTab(NotificationViewNavigator* tab, int transitionType, const QString& who) {
    tab->popView(platform::ViewTransition::forPop(transitionType));
    // The tab is held weakly, since it may be gone by the time the deferred call runs.
    QPointer<NotificationViewNavigator> popped = tab;
    // The screen hands over its return object when the pop is shown, on the next turn.
    platform::callLater(this, [this, popped, who] {
        if (!popped) return;
        LogHelper::info(QStringLiteral("{0}: returned {1}"), who, toJson(popped->poppedViewReturnedObject().object));
    });
}

void Main::PopViewFromActiveTab(int transitionType) {
    try {
        auto* tab = qobject_cast<NotificationViewNavigator*>(_tabbedNavigator->selectedNavigator());
        if (!tab || tab->length() == 0) return;
        if (isPopPrevented(tab)) {
            LogHelper::info(QStringLiteral("Main.PopViewFromActiveTab: PREVENTING Pop Of last child"));
            return;
        }
        popTab(tab, transitionType, QStringLiteral("Main.PopViewFromActiveTab"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.PopViewFromActiveTab: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::PopViewFromTab(NotificationViewNavigator* tab, const ViewClass& viewClass, int transitionType) {
    try {
        if (!tab || tab->length() == 0) return;
        if (isPopPrevented(tab)) {
            LogHelper::info(QStringLiteral("Main.PopViewFromTab: PREVENTING Pop Of last child"));
            return;
        }
        // With a class given, the pop happens only while such a screen is still on top, so a late
        // request cannot close a screen the user has opened since. A null class pops whatever is
        // on top.
        if (!viewClass.isNull() && !viewClass.includes(tab->topViewClass())) return;
        popTab(tab, transitionType, QStringLiteral("Main.PopViewFromTab"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.PopViewFromTab: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::PopViewOfClassFromAll(const ViewClass& viewClass, int transitionType) {
    try {
        // For PopViewFromTab a null class means any screen; passed on from here it would pop one
        // from each tab.
        if (viewClass.isNull()) return;
        // At most one screen leaves each tab per call, and root screens stay, since the pop goes
        // through PopViewFromTab and its checks.
        for (NotificationViewNavigator* tab : tabs())
            if (tab->length() > 0 && viewClass.includes(tab->topViewClass())) PopViewFromTab(tab, viewClass, transitionType);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.PopView: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::MoveToTab(NotificationViewNavigator* tab) {
    try {
        // The tab already selected is left as it is, with whatever screens it has open.
        if (!tab || isCurrentTab(tab)) return;
        platform::ViewNavigator* previous = _tabbedNavigator->selectedNavigator();
        // Both tabs end at their first screen: the new one through onTabIndexChanged, as the skip
        // flag is not set here, and the one left behind through the pop below. If the change is
        // refused, the old tab keeps its screens.
        if (_tabbedNavigator->setSelectedIndex(_tabbedNavigator->indexOf(tab)) && previous)
            previous->popToFirstView(platform::ViewTransition::none());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.MoveToTab: exception - {0}-{1}"), e.what(), "");
    }
}

// The null view makes LoadTabView show the tab at its first screen and push nothing.
void Main::showHomepageTab(int transitionType) { LoadTabView(_tabHomepage, ViewClass(), QVariant(), transitionType); }

void Main::showContactsTab() { LoadTabView(_tabContacts); }

void Main::showCallTab() { LoadTabView(_tabSoftphoneCall); }

void Main::showDialerView(const QVariant& data, NotificationViewNavigator* returnTab) {
    // The dial pad is pushed above the call screen, and returnTab travels with it as the place to
    // go back to; null means the tab selected now.
    LoadTabView(_tabSoftphoneCall, ViewClass::of<DialpadView>(), data, 0, returnTab);
}

// The depth counts the levels below the direct children: 0 logs only the container's own children,
// 1 also the children of those. Each level adds two spaces to the prefix, so the log reads as a
// tree.
void Main::traceDisplayList(QWidget* container, const QString& label, const QString& prefix, int depth) {
    try {
        if (!container) return;
        for (QObject* child : container->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w) continue;
            QString type = QString::fromLatin1(w->metaObject()->className());
            // Drops the namespace: "platform::Label" becomes "Label". Without a colon lastIndexOf
            // gives -1, the start becomes 0 and the name stays whole.
            type = type.mid(type.lastIndexOf(QLatin1Char(':')) + 1);
            // A developer's view of the tree, never the support log's business: widgets before
            // their layout pass give sizes that mean nothing to anyone reading it.
            LogHelper::debug(QStringLiteral("{0} name={1} x={2} y={3} width={4} height={5}"), label + prefix + type,
                             w->objectName(), w->x(), w->y(), w->width(), w->height());
            const bool container = std::any_of(w->children().cbegin(), w->children().cend(),
                                               [](const QObject* o) { return o->isWidgetType(); });
            if (container && depth > 0) traceDisplayList(w, label, prefix + QStringLiteral("  "), depth - 1);
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.traceDisplayList: exception - {0}-{1}"), e.what(), "");
    }
}

// ---- popups --------------------------------------------------------------------------------------

void Main::Alert(const QString& message, int autoCloseDelay, const QString& title) {
    LogHelper::info(QStringLiteral("Main.Alert"));
    try {
        auto* popup = new AlertPopup(_stage);
        popup->show(message, title);
        // A delay of zero or less leaves the alert open until something else closes it; 3000
        // closes it after three seconds. The pointer is weak because the user may have closed it
        // by then.
        if (autoCloseDelay > 0) {
            QPointer<AlertPopup> alert = popup;
            platform::Timer::singleShot(autoCloseDelay, popup, [alert] {
                try {
                    if (alert) alert->close();
                } catch (const std::exception& e) {
                    LogHelper::error(QStringLiteral("Main.Alert: timeout callback exception - {0}-{1}"), e.what(), "");
                }
            });
        }
        LogHelper::info(QStringLiteral("Alerting: {0}"), message);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.Alert: exception - {0}-{1}"), e.what(), "");
    }
}

ConfirmationPopup* Main::Confirm(const QString& message, Handler onConfirm, bool showCancel,
                                 const QString& confirmButtonText, const QString& cancelButtonText) {
    LogHelper::info(QStringLiteral("Main.Confirm"));
    ConfirmationPopup* popup = nullptr;
    try {
        popup = new ConfirmationPopup(_stage);
        popup->showCancel = showCancel;
        // An empty button text leaves the popup's own text in place.
        if (!confirmButtonText.isEmpty()) popup->ConfirmButtonText = confirmButtonText;
        if (!cancelButtonText.isEmpty()) popup->CancelButtonText = cancelButtonText;
        // Attached before the popup is shown, so the first answer already finds its listener.
        if (onConfirm) popup->addEventListener(ConfirmationPopup::ON_CONFIRM, onConfirm);
        popup->show(message);
        LogHelper::info(QStringLiteral("Showing confirmation dialog: {0}"), message);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.Confirm: exception - {0}-{1}"), e.what(), "");
    }
    // Null only when the popup could not be made. If a later step threw, the popup made so far is
    // still returned.
    return popup;
}

void Main::Confirm(const QString& message, std::function<void()> onConfirm, bool showCancel,
                   const QString& confirmButtonText, const QString& cancelButtonText) {
    Handler handler;
    // An empty function stays an empty Handler, so no listener is attached. Wrapping it would give
    // a handler that throws when the user confirms.
    if (onConfirm) handler = [onConfirm](platform::Event&) { onConfirm(); };
    Confirm(message, handler, showCancel, confirmButtonText, cancelButtonText);
}

void Main::Prompt(const std::optional<QVariantList>& items, PromptHandler onReturn, const QString& message,
                  const QString& title, const QString& keyboardType) {
    LogHelper::info(QStringLiteral("Main.Prompt"));
    try {
        auto* popup = new PromptPopup(_stage);
        popup->KeyboardType = keyboardType;
        if (onReturn)
            popup->addEventListener(PromptPopup::RETURN,
                                    [onReturn](platform::Event& e) { onReturn(static_cast<PromptReturnEvent&>(e)); });
        popup->show(items, message, title);
        // For the log only: items that convert to text appear as that text, others by their type
        // name. Two labels read [Home,Mobile], an empty list reads [], and a missing list reads
        // null.
        QStringList shown;
        for (const QVariant& item : items.value_or(QVariantList()))
            shown.append(item.canConvert<QString>() ? item.toString() : QString::fromLatin1(item.typeName()));
        LogHelper::info(QStringLiteral("Showing prompt dialog: {0}"),
                        items ? QLatin1Char('[') + shown.join(QLatin1Char(',')) + QLatin1Char(']') : QStringLiteral("null"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.Prompt: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::Prompt(const std::optional<QVariantList>& items, std::function<void(int, const QString&)> onReturn,
                  const QString& message, const QString& title, const QString& keyboardType) {
    PromptHandler handler;
    // Unpacks the event into index and text for callers that do not want the event itself; as in
    // Confirm, an empty function stays empty.
    if (onReturn) handler = [onReturn](PromptReturnEvent& e) { onReturn(e.selectedItem, e.returnValue); };
    Prompt(items, handler, message, title, keyboardType);
}

void Main::DiscardPrompt(const QString& message, Handler onSave, Handler onDiscard) {
    LogHelper::info(QStringLiteral("Main.DiscardPrompt"));
    try {
        auto* popup = new UnsavedDataPopup(_stage);
        if (onSave) popup->addEventListener(QStringLiteral("onSave"), onSave);
        // Without a screen the popup waits in showWhenScreenActive. Both callbacks hold it weakly,
        // because it belongs to the window and may be gone first; if no screen comes in time, it
        // is deleted unseen.
        if (activeView()) {
            popup->show(message);
        } else {
            QPointer<UnsavedDataPopup> waiting = popup;
            showWhenScreenActive(popup, [waiting, message] { if (waiting) waiting->show(message); },
                                 [waiting] { if (waiting) waiting->deleteLater(); });
        }
        // Without a handler of the caller's, discarding means leaving the edited screen, so the
        // active tab pops it.
        if (onDiscard)
            popup->addEventListener(QStringLiteral("onDiscard"), onDiscard);
        else
            popup->addEventListener(QStringLiteral("onDiscard"), [this](platform::Event&) { PopViewFromActiveTab(); });
        LogHelper::info(QStringLiteral("Showing confirmation dialog: {0}"), message);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.DiscardPrompt: exception - {0}-{1}"), e.what(), "");
    }
}

// ---- popups waiting for a screen -------------------------------------------------------------------

bool Main::hasActiveView() const { return activeView() != nullptr; }

void Main::showWhenScreenActive(QObject* popUp, std::function<void()> show, std::function<void()> notShown) {
    LogHelper::info(QStringLiteral("Main.showWhenScreenActive: no screen shown - the popup waits for one"));
    // While popUp exists, one of the two callbacks is called: show when a screen is active, or
    // notShown when the wait limit has passed. If popUp is destroyed first, neither is.
    _pendingPopUps.append({popUp, std::move(show), std::move(notShown), platform::Clock::nowMs()});
    // A running timer is left alone, since it is set for an older entry that must expire first.
    if (!_pendingPopUpTimer->running()) _pendingPopUpTimer->start();
    // The caller may have asked although a screen is already there; then nothing waits and the
    // timer is stopped again.
    if (hasActiveView()) showPendingPopUps();
}

void Main::onActiveViewChanged(NotificationViewNavigator* tab, platform::View* view) {
    // Only a new screen on the selected tab counts. The last test merges several changes within
    // one turn into a single flush.
    if (!view || !isCurrentTab(tab) || _pendingPopUps.isEmpty() || _pendingFlushScheduled) return;
    // Once the screen has been laid out, so that the popups measure against its final size.
    _pendingFlushScheduled = true;
    platform::callLater(this, [this] {
        _pendingFlushScheduled = false;
        showPendingPopUps();
    });
}

void Main::showPendingPopUps() {
    if (!hasActiveView()) return;
    // The list is emptied before any callback runs, so a show that asks for another popup adds to
    // a fresh list and not to the one being walked. The timer is stopped here for the same reason:
    // such a request then starts it anew.
    const QList<PendingPopUp> waiting = std::exchange(_pendingPopUps, {});
    _pendingPopUpTimer->stop();
    for (const PendingPopUp& p : waiting) {
        if (!p.popUp) continue;
        // Each popup has its own try block, so one that fails does not keep the others from being
        // shown.
        try {
            p.show();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("Main.showWhenScreenActive: exception - {0}-{1}"), e.what(), "");
        }
    }
}

void Main::givePendingPopUpsUp() {
    const qint64 now = platform::Clock::nowMs();
    QList<PendingPopUp> keep;
    QList<PendingPopUp> expired;
    for (const PendingPopUp& p : std::as_const(_pendingPopUps)) {
        // Entries whose popup is already gone count as expired too. That takes them off the list,
        // and the loop at the end skips them.
        if (p.popUp && now - p.askedAtMs < POPUP_WAIT_LIMIT_MILLISECONDS)
            keep.append(p);
        else
            expired.append(p);
    }
    // Stored before the callbacks run, so that a notShown which asks again adds to the list that
    // stays.
    _pendingPopUps = keep;
    if (!keep.isEmpty()) {
        // Entries are appended in the order they were asked for, so the first kept is the oldest
        // and expires next. With a limit of 10000 ms, entries from 0 and 4000 and the timer firing
        // at 10000, the first expires and the second gets 10000 - 6000 = 4000 ms more.
        _pendingPopUpTimer->setDelay(static_cast<int>(POPUP_WAIT_LIMIT_MILLISECONDS - (now - keep.first().askedAtMs)));
        _pendingPopUpTimer->start();
    }
    for (const PendingPopUp& p : expired) {
        if (!p.popUp) continue;
        try {
            p.notShown();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("Main.showWhenScreenActive: exception - {0}-{1}"), e.what(), "");
        }
    }
}

// ---- user ----------------------------------------------------------------------------------------

bool Main::hasUserCountersToRefresh(int oldIndex) const {
    const User* user = User::CurrentUser();
    // No user is loaded until one with an identity has been restored or received.
    if (!user || user->ID().isEmpty()) return false;
    // Only the counter of the tab being left matters: two missed calls count when leaving the
    // history, but not when leaving the chat.
    return (oldIndex == TAB_HISTORY && user->MissedCallCount() > 0) ||
           (oldIndex == TAB_CHAT && user->NewChatMessagesCount() > 0);
}

void Main::RefreshUser() {
    LogHelper::info(QStringLiteral("Main.RefreshUser: REFRESHING USER DATA..."));
    try {
        // Before a session exists the client sends nothing and returns no token.
        WCF& wcf = WCF::Instance();
        // Three separate requests, each with its own responder. Every reply stores its own part,
        // so the order in which they arrive does not matter.
        const QString userId = wcf.UserID();
        if (const WCF::Token token = wcf.GetUser(userId, USER_EXPANSION)) token->addResponder(resUser);
        if (const WCF::Token token = wcf.GetUserPreferences(userId)) token->addResponder(resUserPrefs);
        if (const WCF::Token token = wcf.GetDndMessageList()) token->addResponder(resDndMessages);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.RefreshUser: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::User_resultHandler(const platform::net::ResultEvent& event) {
    try {
        // An empty reply leaves the current user and the badges as they are.
        if (event.result.isEmpty()) return;
        LogHelper::info(QStringLiteral("Main.User_resultHandler:  User=({0})"), event.result);
        // A reply that is not JSON throws here, before anything has changed.
        User* user = User::FromJSON(event.result);
        // From here the new user is the one others see. The badges follow from it, the log level
        // is worked out again, and the saved copy is what initialiseData restores at the next
        // start. USER_CHANGED comes last, so its listeners find all of this done.
        User::setCurrentUser(user);
        _tabChat->setBadge(user->NewChatMessagesCount());
        _tabHistory->setBadge(user->MissedCallCount());
        _tabVoicemail->setBadge(user->VoicemailCount());
        LogHelper::UpdateLogLevel();
        User::saveUser(user);
        dispatchEvent(platform::Event(USER_CHANGED));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.User_resultHandler: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::User_faultHandler(const platform::net::FaultEvent& event) {
    try {
        WCF::RaiseError(WCF::GetClientException(event)->Detail);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.User_faultHandler: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::UserPrefs_resultHandler(const platform::net::ResultEvent& event) {
    try {
        // As with the user, an empty reply keeps the preferences already in use.
        if (event.result.isEmpty()) return;
        UserPreferences::setCurrentPrefs(UserPreferences::FromJSON(event.result));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.UserPrefs_resultHandler: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::DndMessages_resultHandler(const platform::net::ResultEvent& event) {
    try {
        ServerSettings::Instance().ReadDndMessages(event.result);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.DndMessages_resultHandler: exception - {0}-{1}"), e.what(), "");
    }
}

// ---- start-up ------------------------------------------------------------------------------------

const QStringList& Main::soundFiles() {
    static const QStringList files{QStringLiteral("callAlert_double.mp3"), QStringLiteral("callAlert.mp3"),
                                   QStringLiteral("callAlert_loop.mp3"),   QStringLiteral("callWaiting.mp3"),
                                   QStringLiteral("ringback-UK.mp3"),      QStringLiteral("ringback-US.mp3")};
    return files;
}

QStringList Main::localeChainFor(const QString& language) {
    // Maps a device language to the locales tried in turn, with en_GB closing each chain. "es-ES"
    // becomes es_ES and gives es_MX, en_GB; "en-GB" gives en_GB alone; "en-AU" and "de-DE" match
    // no case and give en_US, en_GB.
    QString lang = language;
    const qsizetype dash = lang.indexOf(QLatin1Char('-'));
    if (dash >= 0) lang[dash] = QLatin1Char('_');
    if (lang.startsWith(QStringLiteral("es"))) return {QStringLiteral("es_MX"), QStringLiteral("en_GB")};
    if (lang.startsWith(QStringLiteral("fr"))) return {QStringLiteral("fr_CA"), QStringLiteral("en_GB")};
    if (lang == QStringLiteral("en_GB")) return {QStringLiteral("en_GB")};
    return {QStringLiteral("en_US"), QStringLiteral("en_GB")};
}

void Main::setLanguageOverride(const QString& language) { g_languageOverride = language; }

QString Main::deviceLanguage() {
    if (!g_languageOverride.isEmpty()) return g_languageOverride;
    const QStringList languages = QLocale::system().uiLanguages();
    // The system lists its languages by preference, so the first is taken.
    return languages.isEmpty() ? QString() : languages.first();
}

void Main::start(const QStringList& arguments) {
    // The order is fixed. PREINITIALIZE installs the error handler and the locale, INITIALIZE
    // loads the user's data, and CREATION_COMPLETE chooses the first screen before the window is
    // shown. The runtime gets the arguments last, when the INVOKE listener from onPreInitialize is
    // in place.
    dispatchEvent(platform::Event(PREINITIALIZE));
    dispatchEvent(platform::Event(INITIALIZE));
    dispatchEvent(platform::Event(CREATION_COMPLETE));
    show();
    dispatchEvent(platform::Event(ADDED_TO_STAGE));
    dispatchEvent(platform::Event(APPLICATION_COMPLETE));
    platform::NativeApplication::nativeApplication().start(arguments);
}

platform::ContentCache& Main::ImageCache() {
    // Made at first use and owned by this object, so a returned reference must not outlive it. The
    // audio manager below works the same way.
    if (!_imageCache) {
        _imageCache = std::make_unique<platform::ContentCache>(200);
        _imageCache->setEnableCaching(true);
    }
    return *_imageCache;
}

AudioManager& Main::NativeAudioManager() {
    if (!_audioManager) _audioManager = std::make_unique<AudioManager>();
    return *_audioManager;
}

void Main::onPreInitialize() {
    LogHelper::info(QStringLiteral("Main.onPreInitialize"));
    // Before anything is read from storage.
    StoredTypes::registerAll();
    // From here on, what escapes a handler is logged through the application's own handler, so
    // a failure during start-up is masked and logged like any entry and start-up goes on.
    platform::NativeApplication::setUncaughtErrorHandler([this](platform::UncaughtErrorEvent& e) { onUncaughtError(e); });
    auto& runtime = platform::NativeApplication::nativeApplication();
    // Tested first, so that a repeated PREINITIALIZE does not add a second handler and run the
    // exit work twice; the same goes for SUSPEND and INVOKE.
    if (!runtime.hasEventListener(platform::NativeApplication::EXITING))
        runtime.addEventListener(platform::NativeApplication::EXITING, [this](platform::Event&) { onExit(); }, this);
    if (!runtime.hasEventListener(platform::NativeApplication::SUSPEND))
        runtime.addEventListener(platform::NativeApplication::SUSPEND, [this](platform::Event&) { onSuspend(); }, this);
    if (Helpers::isAndroid()) {
        _stage->updateGeometry();
        // A failure of the audio side is logged here, so that the locale and the listeners further
        // down are still set up.
        try {
            NativeAudioManager().disableOptimizations();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("Main.onPreInitialize: exception {0}"), e.what());
        }
    }
    LogHelper::UpdateLogLevel();
    const QString language = deviceLanguage();
    platform::ResourceManager::Instance().setLocaleChain(localeChainFor(language));
    // The window and the tabs were made before the chain was known.
    readTexts();
    LogHelper::info(QStringLiteral("Main.onPreInitialize: Setting primary locale: {0}"), language);
    _stage->setAttribute(Qt::WA_AcceptTouchEvents);
    if (!runtime.hasEventListener(platform::InvokeEvent::INVOKE))
        runtime.addEventListener(platform::InvokeEvent::INVOKE, [this](platform::Event& e) { onInvoke(e); }, this);
    // The device utility's screen-off report suspends the application, as on the phone.
    _screenListener = std::make_unique<Utility>();
    _screenListener->addEventListener(UtilityEvent::UtilityEventHandlerId, [](platform::Event& e) {
        // An event of another type gives null and is ignored. Only POWER_OFF is passed on, and it
        // reaches onSuspend through the runtime's SUSPEND event.
        const auto* report = dynamic_cast<const UtilityEvent*>(&e);
        if (report && report->getState() == QStringLiteral("POWER_OFF"))
            platform::NativeApplication::nativeApplication().raiseSuspend();
    }, this);
    // Started after its listener is attached, so the first report is not missed.
    _screenListener->startScreenListener();
    LogHelper::info(QStringLiteral("Main.onPreInitialize:  \n\n----------------------------- APPLICATION STARTING ----------------------------"));
    LogHelper::info(QStringLiteral("Main.onPreInitialize: version {0}"), QCoreApplication::applicationVersion());
    if (Helpers::isAndroid()) copySoundFiles();
}

void Main::copySoundFiles() {
    // Runs at each start on Android and replaces the copies in the application storage, so they
    // match the sounds the application ships with. Each file has its own try block: one that fails
    // is logged and the next is still copied.
    for (const QString& name : soundFiles()) {
        const QString relative = QStringLiteral("audio/") + name;
        try {
            const QString target = platform::Storage::resolve(QStringLiteral("app-storage:/") + relative);
            const QString source = platform::Storage::resolve(QStringLiteral("app:/assets/Sounds/") + name);
            // The old copy goes first. If it cannot be removed, this file counts as failed and the
            // old copy stays.
            if (QFile::exists(target) && !QFile::remove(target)) throw std::runtime_error("the old copy stays");
            if (!QFile::exists(source)) continue;
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("unreadable");
            const QByteArray bytes = in.readAll();
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile out(target);
            // A short write counts as a failure as well: fewer bytes written than read would leave
            // a truncated sound.
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) throw std::runtime_error("not written");
            LogHelper::info(QStringLiteral("Main.copyAudioFileToApplicationStorage: File Written {0}"), relative);
        } catch (const std::exception&) {
            LogHelper::error(QStringLiteral("Main.copyAudioFileToApplicationStorage:  Error copying audion file {0}"), relative);
        }
    }
}

void Main::onInitialize() {
    initialiseData();
    try {
        // Three outcomes: no value means the platform has no cloud messaging, which is also the
        // result when no hook is set; true means it is ready, and false that the set-up failed.
        const std::optional<bool> outcome =
            _neighbours.cloudMessagingSetUp ? _neighbours.cloudMessagingSetUp() : std::optional<bool>();
        if (!outcome)
            LogHelper::info(QStringLiteral("Firebase is not supported"));
        else if (*outcome)
            LogHelper::info(QStringLiteral("Firebase initialised"));
        else
            LogHelper::info(QStringLiteral("Firebase initialisation failed - check config"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onInitialize: exception {0}"), e.what());
    }
}

void Main::initialiseData() {
    // Called from start-up, activation, the launch invocation and the softphone's hook, whichever
    // comes first; the flag lets the work run once.
    if (_dataInitialised) return;
    try {
        // Returns with the flag still unset, so the first call after the agreement has been
        // accepted does the work.
        if (!prefs().HasAcceptedLicenceAgreement) return;
        // Set before the work starts, so that a call made from within it returns at once.
        _dataInitialised = true;
        RefreshUser();
        User* saved = nullptr;
        // A saved user that cannot be read is treated like a missing one: the error is logged and
        // an empty user takes its place.
        try {
            saved = User::getSavedUser();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("Main.initialiseData: the saved user cannot be read {0}"), e.what());
        }
        if (!saved) {
            LogHelper::info(QStringLiteral("Main.initialiseData: no saved user; starting with an empty one"));
            saved = new User;
        }
        // Bridges the time until the server's reply replaces this user in User_resultHandler.
        User::setCurrentUser(saved);
        LogHelper::UpdateLogLevel();
        LogHelper::info(QStringLiteral("Main.initialiseData: ----------------------------- APPLICATION DATA INITIALISED ----------------------------"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.initialiseData: exception {0}"), e.what());
    }
}

void Main::onCreationComplete() {
    try {
        LogHelper::info(QStringLiteral("Main.onCreationComplete: preferences loaded {0}"), Preferences::PreferencesLoaded());
        // Also a run that starts at the agreement or the first-run screen: a session asked for
        // later (a change of account or server, the developer screen, a trusted certificate) is
        // handled as the start's own.
        listenForSessions();
        const Preferences& p = prefs();
        // Three ways to start: without the agreement the warnings come first; with it but without
        // an earlier session or a host, the connection settings open with the stored preferences;
        // otherwise the hosts are tested and a session is requested.
        if (!p.HasAcceptedLicenceAgreement) {
            LoadTabView(_tabHomepage, ViewClass::of<WarningsView>(), QVariant(), 0);
        } else if (!startsAtHomepage()) {
            LoadTabView(_tabHomepage, ViewClass::of<InitialConnectionSettingsView>(), QVariant::fromValue(p), 0);
        } else {
            // The main host is listed first, and the remote one joins only when it is set.
            QStringList hosts{p.Host};
            if (!p.RemoteHost.isEmpty()) hosts.append(p.RemoteHost);
            // Set before the test starts and cleared by onStartupTestComplete, so a second
            // completion report is ignored and no second session is requested.
            _startupTestRunning = true;
            const QPointer<Main> self = this;
            auto completed = [self](const QString& host) {
                if (self && self->_startupTestRunning) self->onStartupTestComplete(host);
            };
            // Without a test hook the same completion runs on the next turn with no host named, so
            // both ways continue in onStartupTestComplete.
            if (_neighbours.startupHostTest)
                _neighbours.startupHostTest(hosts, p.WcfPort.toInt(), STARTUP_TEST_TIMEOUT_MILLISECONDS, completed);
            else
                platform::callLater(this, [completed] { completed(QString()); });
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onCreationComplete: !!!! STARTUP ERROR: {0}"), e.what());
    }
    // Outside the try block, so the time is set even when the start above failed.
    lastActivated = platform::Clock::now();
}

void Main::onStartupTestComplete(const QString& connectedHost) {
    _startupTestRunning = false;
    try {
        WCF& wcf = WCF::Instance();
        wcf.initialise(connectedHost);
        // The listener is in place before CreateSession is called, so the event of the new session
        // cannot be missed.
        listenForSessions();
        wcf.CreateSession();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onStartupTestComplete: Error connecting to WCF: {0}"), e.what());
        // The connection could not be set up: the homepage tab is selected at once, and on the
        // next turn it shows the connection settings filled with the stored preferences.
        _tabbedNavigator->setSelectedIndex(TAB_HOMEPAGE);
        platform::callLater(this, [this] {
            LoadTabView(_tabHomepage, ViewClass::of<InitialConnectionSettingsView>(), QVariant::fromValue(prefs()), 0);
        });
    }
}

// Straight to the homepage only for a user who has signed in with what is stored (then also
// while the server is down). A first run that never got a session, its host not reached or its
// password refused, comes back to the connection screen with the entries to put right.
bool Main::startsAtHomepage() const {
    const Preferences& p = prefs();
    return p.HasAcceptedLicenceAgreement && !p.Host.isEmpty() && WCF::HasHadSession();
}

void Main::listenForSessions() {
    WCF& wcf = WCF::Instance();
    // This runs more than once during a start. Removing this object's listener first leaves
    // exactly one; with two, each session would start the softphone and reload the user twice.
    wcf.removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this);
    wcf.addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) { onSessionCreated(); }, this);
}

void Main::loadHomepageNextFrame(const QString& who) {
    _tabbedNavigator->setSelectedIndex(TAB_HOMEPAGE);
    platform::callLater(this, [this, who] {
        try {
            // Asked again after the wait, because a call screen may have come up since the caller
            // checked, and the homepage must not cover it.
            if (callScreenLoaded) return;
            // HomepageView is the tab's own first screen, so this normally brings the tab forward
            // without pushing anything.
            LoadTabView(_tabHomepage, ViewClass::of<HomepageView>(), QVariant(), 0);
            homepageLoaded = true;
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("{0}: exception - {1}"), who, e.what());
        }
    });
}

void Main::onApplicationComplete() {
    try {
        // A user who has signed in before sees the homepage without waiting for the host test or
        // the session. The two flags keep it from replacing a call screen or loading twice.
        if (startsAtHomepage() && !callScreenLoaded && !homepageLoaded)
            loadHomepageNextFrame(QStringLiteral("Main.onApplicationComplete"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onApplicationComplete: exception {0}"), e.what());
    }
}

void Main::onAddedToStage() {
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        LogHelper::info(QStringLiteral("Main.onAddedToStage: stage height {0}, screen height {1}"), _stage->height(),
                        screen ? screen->size().height() : 0);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onAddedToStage: exception {0}"), e.what());
    }
}

void Main::onSessionCreated() {
    try {
        if (!prefs().HasAcceptedLicenceAgreement) return;
        if (Helpers::isAndroid()) {
            const ClientSession* session = WCF::Instance().SessionData();
            const VersionNumber* version = session ? session->ServerVersion() : nullptr;
            // A session that names no version is taken as recent enough: nothing to warn about.
            const bool old = version && !version->isGreaterThanOrEqualTo(VersionNumber(MINIMUM_SERVER_VERSION));
            // If the minimum were 5.0, a server reporting 4.8 would bring up the dialog. The mark
            // is stored only when the user confirms, so a dialog left unanswered appears again
            // with the next session.
            if (old && persistenceManager().getProperty(VERSION_DIALOG_SHOWN).toBool() != true) {
                Confirm(text(QStringLiteral("ServerVersion")), Handler([this](platform::Event&) {
                            persistenceManager().setProperty(VERSION_DIALOG_SHOWN, true);
                            // Saved at once, so that the answer does not depend on a later save.
                            persistenceManager().save();
                        }),
                        false, text(QStringLiteral("OK")));
            }
        }
        const auto& sp = _neighbours.softphone;
        const bool running = sp.running && sp.running();
        // Only an enabled softphone that is not yet running is started, and with a forced
        // reconnect, unlike onActivate, which passes false. One that runs is left alone, so its
        // calls are not disturbed.
        if (!running && prefs().IsSoftphoneEnabled && sp.initialise) sp.initialise(true);
        RefreshUser();
        isInitialised = true;
        // During a call the call screen stays in front, and the homepage is not loaded.
        if (!callScreenLoaded) loadHomepageNextFrame(QStringLiteral("Main.OnSessionCreated"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.OnSessionCreated: exception - {0}-{1}"), e.what(), "");
    }
}

// ---- lifecycle -----------------------------------------------------------------------------------

void Main::savePreferences() { Preferences::SaveToPersistence(PREFS_TAG); }

void Main::onActivate() {
    try {
        initialiseData();
        lastActivated = platform::Clock::now();
        const auto& sp = _neighbours.softphone;
        // Only a softphone that already exists is woken; an activation does not make one.
        if (sp.isInitialised && sp.isInitialised() && prefs().IsSoftphoneEnabled) {
            if (!(sp.running && sp.running()) && sp.initialise) sp.initialise(false);
            // The counterpart of onDeactivate, which puts the active call on hold when the
            // application leaves the foreground.
            if (sp.retrieveActiveCall) sp.retrieveActiveCall();
        }
        _stage->update();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onActivate: Exception {0}"), e.what());
    }
}

void Main::onDeactivate(platform::Event& event) {
    // The application's handler is the last to hear a deactivation.
    event.stopImmediatePropagation();
    try {
        // Preferences that were not loaded in this run are not written.
        if (Preferences::PreferencesLoaded()) savePreferences();
        if (WCF::IsConnected()) WCF::Instance().RefreshBadgeNotification();
        if (_neighbours.softphone.holdActiveCall) _neighbours.softphone.holdActiveCall();
        LogHelper::info(QStringLiteral("Main.onDeactivate: APPLICATION DEACTIVATED"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onDeactivate: exception {0}"), e.what());
    }
}

void Main::onSuspend() {
    try {
        LogHelper::info(QStringLiteral("Main.onSuspend"));
        savePreferences();
        const auto& sp = _neighbours.softphone;
        // Suspending goes further than a deactivation: the call handler is reset instead of the
        // call being held. The hook asks for a handler first, so this does not make a softphone.
        if (sp.hasCallHandler && sp.hasCallHandler() && sp.resetCallHandler) sp.resetCallHandler();
        LogHelper::info(QStringLiteral("Main.onSuspend:  ----------------------------- APPLICATION SUSPENDING ----------------------------"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onSuspend: exception {0}"), e.what());
    }
}

void Main::onExit() {
    try {
        LogHelper::info(QStringLiteral("Main.onExit"));
        const auto& sp = _neighbours.softphone;
        // The same reset as on suspension, here before the preferences are written, so a change
        // made during the reset is still saved.
        if (sp.hasCallHandler && sp.hasCallHandler() && sp.resetCallHandler) sp.resetCallHandler();
        savePreferences();
        LogHelper::info(QStringLiteral("Main.onExit:  ----------------------------- APPLICATION EXITING ----------------------------"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onExit: exception {0}"), e.what());
    }
}

void Main::onInvoke(platform::Event& event) {
    // Only the launch invocation matters here.
    platform::NativeApplication::nativeApplication().removeEventListeners(platform::InvokeEvent::INVOKE, this);
    try {
        // An event of another type gives null, and the log line then shows an empty reason and an
        // empty argument list.
        const auto* invoke = dynamic_cast<const platform::InvokeEvent*>(&event);
        LogHelper::info(QStringLiteral("Main.onInvoke: reason {0} arguments {1}"), invoke ? invoke->reason() : QString(),
                        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(invoke ? invoke->arguments() : QStringList()))
                                              .toJson(QJsonDocument::Compact)));
        // This call makes the softphone if there is none yet, so the hooks that ask IsInitialised
        // first find it from now on.
        if (_neighbours.softphone.ensureInstance) _neighbours.softphone.ensureInstance();
        initialiseData();
        // The launch screen hands over to the homepage tab, which would drop the agreement or the
        // first-run connection screen: it shows only when the start goes to the homepage.
        if (!isInitialised && startsAtHomepage()) _tabbedNavigator->setSelectedIndex(TAB_STARTUP);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onInvoke: exception {0}"), e.what());
    }
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _stage && event->type() == QEvent::Close) {
        // The window stays until the exit handling has run; the runtime then ends the loop.
        event->ignore();
        platform::NativeApplication::nativeApplication().exit(0);
        // True ends the handling here, so the window itself does not see the close event.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- uncaught errors -----------------------------------------------------------------------------

void Main::onUncaughtError(platform::UncaughtErrorEvent& event) {
    try {
        QString kind;
        QString message;
        QString stack;
        try {
            // Thrown again so that the catch clauses can sort it by type. bad_cast and
            // bad_variant_access derive from std::exception and must therefore be caught before
            // it.
            if (event.error()) std::rethrow_exception(event.error());
            kind = QStringLiteral("unknown");
            message = QStringLiteral("unrecognised error event type");
        } catch (const platform::Event& thrown) {
            kind = QStringLiteral("event");
            message = stack = thrown.type();
        } catch (const std::bad_cast& e) {
            kind = QStringLiteral("TypeError");
            message = QString::fromUtf8(e.what());
            // typeid on the reference names the type actually thrown: a std::out_of_range caught
            // further down as std::exception is logged under its own name. The stack variable thus
            // holds this type name, not a list of calls.
            stack = demangled(typeid(e).name());
        } catch (const std::bad_variant_access& e) {
            kind = QStringLiteral("TypeError");
            message = QString::fromUtf8(e.what());
            stack = demangled(typeid(e).name());
        } catch (const std::exception& e) {
            kind = QStringLiteral("Error");
            message = QString::fromUtf8(e.what());
            stack = demangled(typeid(e).name());
        } catch (...) {
            kind = QStringLiteral("unknown");
            message = QStringLiteral("unrecognised error event type");
        }
        LogHelper::error(QStringLiteral("Main.onUncaughtError e={0}, text={1}, error={2}"), event.where(), message, kind);
        LogHelper::error(QStringLiteral("Main.onUncaughtError: Unhandled exception: {0} "), message);
        LogHelper::error(QStringLiteral("Main.onUncaughtError: Stack trace: {0}"), stack);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.onUncaughtError: error handling ERROR {0}-{1}"), e.what(), "");
    }
}
