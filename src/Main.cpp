#include "Main.h"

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
#include "skins/TabbedViewNavigatorTabBarSkin.h"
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

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QJsonValue>
#include <stdexcept>

using platform::ViewClass;

namespace {

Main* g_instance = nullptr;

QString text(const QString& key) { return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key); }

// A returned object as the log shows it: JSON where it has a JSON form, else its text.
QString toJson(const QVariant& value) {
    if (!value.isValid()) return QStringLiteral("null");
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject()) return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray()) return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isString()) return QLatin1Char('"') + json.toString() + QLatin1Char('"');
    if (json.isBool()) return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (json.isDouble()) return QString::number(json.toDouble());
    return value.toString();
}

} // namespace

Main::Main() {
    if (g_instance) throw std::logic_error("Main: a second application object; use Main::Instance()");
    g_instance = this;
    // The streams of a call report their state changes on the application object.
    ConnectionManager::Instance().setApplicationEvents(this);

    // Before anything is read from storage: the tags of the stored records, and the native sides
    // of the maker's extensions.
    StoredTypes::registerAll();
    platform::ane::registerHostExtensions();

    TabbedViewNavigatorTabBarSkin::registerSkinClass();
    platform::StyleManager::instance().loadStyleSheetFile(QStringLiteral(":/assets/styles/Main.css"));

    _persistenceManager = std::make_unique<platform::ApplicationStore>();

    _stage = new platform::Stage;
    _stage->setObjectName(QStringLiteral("MainWindow"));
    _stage->setWindowTitle(text(QStringLiteral("AppName")));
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
    resUserPrefs = {[self](const platform::net::ResultEvent& e) { if (self) self->UserPrefs_resultHandler(e); }, nullptr};
    resDndMessages = {[self](const platform::net::ResultEvent& e) { if (self) self->DndMessages_resultHandler(e); }, nullptr};

    _pendingPopUpTimer = new platform::Timer(POPUP_WAIT_LIMIT_MILLISECONDS, 1, this);
    connect(_pendingPopUpTimer, &platform::Timer::timer, this, [this] { givePendingPopUpsUp(); });

    _neighbours.promptCallVoicemail = [] { Telephony::PromptCallVoicemail(); };
    _neighbours.updateUserNotifications = [] {
        LogHelper::info(QStringLiteral("Main: the badge counters cannot be fetched in this build"));
    };

    AppShell::setCurrent(this);
    LogHelper::info(QStringLiteral("Main: application window created ({0}x{1})"), _stage->width(), _stage->height());
}

Main::~Main() {
    if (AppShell::current() == this) AppShell::setCurrent(nullptr);
    _pendingPopUps.clear();
    // Popups leave the stage while it is still whole (a popup takes itself off its stage as it goes).
    if (_stage) qDeleteAll(_stage->findChildren<platform::PopUp*>(Qt::FindDirectChildrenOnly));
    delete _stage;
    ConnectionManager::Instance().setApplicationEvents(nullptr);
    if (g_instance == this) g_instance = nullptr;
}

Main& Main::Instance() {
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
    struct Definition {
        NotificationViewNavigator** field;
        const char* id;
        const char* label;
        const char* icon;
        ViewClass firstView;
    };
    const Definition definitions[] = {
        {&_tabHomepage, "tabHomepage", "Tab_Home", ":/assets/icons/tabs/Home_48.svg", ViewClass::of<HomepageView>()},
        {&_tabContacts, "tabContacts", "Tab_Contacts", ":/assets/icons/tabs/Contacts_48.svg", ViewClass::of<ContactsView>()},
        {&_tabHistory, "tabHistory", "Tab_History", ":/assets/icons/tabs/History_48.svg", ViewClass::of<CallHistoryView>()},
        {&_tabChat, "tabChat", "Tab_Chat", ":/assets/icons/tabs/Chat_48.svg", ViewClass::of<ChatListView>()},
        {&_tabVoicemail, "tabVoicemail", "Tab_Voicemail", ":/assets/icons/tabs/Voicemail_48.svg", ViewClass()},
        {&_tabSoftphoneCall, "tabSoftphoneCall", nullptr, nullptr, ViewClass::of<SoftphoneCallView>()},
        {&_tabStartup, "tabStartup", nullptr, nullptr, ViewClass::of<LoadingPage>()},
    };
    for (const Definition& d : definitions) {
        auto* tab = new NotificationViewNavigator;
        tab->setObjectName(QString::fromLatin1(d.id));
        if (d.label) tab->setLabel(text(QString::fromLatin1(d.label)));
        if (d.icon) tab->setIconSource(QString::fromLatin1(d.icon));
        tab->setFirstView(d.firstView);
        // Its badge icon exists from here on, before the tab bar first shows the tab.
        tab->initialize();
        *d.field = tab;
        _tabbedNavigator->addNavigator(tab);
        connect(tab, &platform::ViewNavigator::activeViewChanged, this,
                [this, tab](platform::View* view) { onActiveViewChanged(tab, view); });
    }
}

QList<NotificationViewNavigator*> Main::tabs() const {
    return {_tabHomepage, _tabContacts, _tabHistory, _tabChat, _tabVoicemail, _tabSoftphoneCall, _tabStartup};
}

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
        traceDisplayList(tab, QStringLiteral("Main.onTabIndexChanged"), QStringLiteral(" "), 3);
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
        if (!key.isBackKey() || _tabbedNavigator->selectedIndex() <= TAB_HOMEPAGE) return;
        const ViewClass top = _tabbedNavigator->selectedNavigator()->topViewClass();
        if (top == ViewClass::of<ContactsView>() || top == ViewClass::of<CallHistoryView>() ||
            top == ViewClass::of<ChatListView>()) {
            key.preventDefault();
            key.stopImmediatePropagation();
            showHomepageTab(1);
        } else if (_tabbedNavigator->selectedIndex() == TAB_SOFTPHONE_CALL) {
            key.preventDefault();
            key.stopImmediatePropagation();
            platform::Timer::singleShot(CALL_TAB_BACK_DELAY_MILLISECONDS, this, [this] {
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
        NotificationViewNavigator* returnTab =
            returnContext ? returnContext : qobject_cast<NotificationViewNavigator*>(_tabbedNavigator->selectedNavigator());
        if (!isCurrentTab(tab)) {
            _skipViewPopOnTabChange = true;
            // A refused change (the voicemail tab) causes no tab change to consume the flag.
            if (!_tabbedNavigator->setSelectedIndex(_tabbedNavigator->indexOf(tab))) _skipViewPopOnTabChange = false;
        }
        tab->popToFirstView(platform::ViewTransition::none());
        const ViewClass top = tab->topViewClass();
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
        if (!allowDuplicateViews && view.includes(tab->topViewClass())) {
            LogHelper::info(QStringLiteral("Main.LoadView: SKIPPED already on stack {0}"), view.name());
            return;
        }
        tab->pushView(view, data, QVariant(), platform::ViewTransition::forPush(transitionType));
        traceDisplayList(tab, QStringLiteral("Main.LoadView"), QStringLiteral(" "), 3);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.LoadView: exception - {0}-{1}"), e.what(), "");
    }
}

bool Main::isPopPrevented(const NotificationViewNavigator* tab) const {
    const ViewClass first = tab->firstView();
    return !first.isNull() && first.includes(tab->topViewClass());
}

void Main::popTab(NotificationViewNavigator* tab, int transitionType, const QString& who) {
    tab->popView(platform::ViewTransition::forPop(transitionType));
    QPointer<NotificationViewNavigator> popped = tab;
    // The screen hands over its return object when the pop is shown, on the next turn.
    platform::callLater(this, [this, popped, who] {
        if (!popped) return;
        LogHelper::info(QStringLiteral("{0}: returned {1}"), who, toJson(popped->poppedViewReturnedObject().object));
        traceDisplayList(popped, who, QStringLiteral(" "), 3);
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
        if (!viewClass.isNull() && !viewClass.includes(tab->topViewClass())) return;
        popTab(tab, transitionType, QStringLiteral("Main.PopViewFromTab"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.PopViewFromTab: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::PopViewOfClassFromAll(const ViewClass& viewClass, int transitionType) {
    try {
        if (viewClass.isNull()) return;
        for (NotificationViewNavigator* tab : tabs())
            if (tab->length() > 0 && viewClass.includes(tab->topViewClass())) PopViewFromTab(tab, viewClass, transitionType);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.PopView: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::MoveToTab(NotificationViewNavigator* tab) {
    try {
        if (!tab || isCurrentTab(tab)) return;
        platform::ViewNavigator* previous = _tabbedNavigator->selectedNavigator();
        if (_tabbedNavigator->setSelectedIndex(_tabbedNavigator->indexOf(tab)) && previous)
            previous->popToFirstView(platform::ViewTransition::none());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.MoveToTab: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::showHomepageTab(int transitionType) { LoadTabView(_tabHomepage, ViewClass(), QVariant(), transitionType); }

void Main::showContactsTab() { LoadTabView(_tabContacts); }

void Main::showCallTab() { LoadTabView(_tabSoftphoneCall); }

void Main::showDialerView(const QVariant& data, NotificationViewNavigator* returnTab) {
    LoadTabView(_tabSoftphoneCall, ViewClass::of<DialpadView>(), data, 0, returnTab);
}

void Main::traceDisplayList(QWidget* container, const QString& label, const QString& prefix, int depth) {
    try {
        if (!container) return;
        for (QObject* child : container->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w) continue;
            QString type = QString::fromLatin1(w->metaObject()->className());
            type = type.mid(type.lastIndexOf(QLatin1Char(':')) + 1);
            LogHelper::info(QStringLiteral("{0}{1}{2} name={3} x={4} y={5} width={6} height={7}"), label, prefix, type,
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
        if (!confirmButtonText.isEmpty()) popup->ConfirmButtonText = confirmButtonText;
        if (!cancelButtonText.isEmpty()) popup->CancelButtonText = cancelButtonText;
        if (onConfirm) popup->addEventListener(ConfirmationPopup::ON_CONFIRM, onConfirm);
        popup->show(message);
        LogHelper::info(QStringLiteral("Showing confirmation dialog: {0}"), message);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.Confirm: exception - {0}-{1}"), e.what(), "");
    }
    return popup;
}

void Main::Confirm(const QString& message, std::function<void()> onConfirm, bool showCancel,
                   const QString& confirmButtonText, const QString& cancelButtonText) {
    Handler handler;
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
    if (onReturn) handler = [onReturn](PromptReturnEvent& e) { onReturn(e.selectedItem, e.returnValue); };
    Prompt(items, handler, message, title, keyboardType);
}

void Main::DiscardPrompt(const QString& message, Handler onSave, Handler onDiscard) {
    LogHelper::info(QStringLiteral("Main.DiscardPrompt"));
    try {
        auto* popup = new UnsavedDataPopup(_stage);
        if (onSave) popup->addEventListener(QStringLiteral("onSave"), onSave);
        if (activeView()) {
            popup->show(message);
        } else {
            QPointer<UnsavedDataPopup> waiting = popup;
            showWhenScreenActive(popup, [waiting, message] { if (waiting) waiting->show(message); },
                                 [waiting] { if (waiting) waiting->deleteLater(); });
        }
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
    _pendingPopUps.append({popUp, std::move(show), std::move(notShown), platform::Clock::nowMs()});
    if (!_pendingPopUpTimer->running()) _pendingPopUpTimer->start();
    if (hasActiveView()) showPendingPopUps();
}

void Main::onActiveViewChanged(NotificationViewNavigator* tab, platform::View* view) {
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
    const QList<PendingPopUp> waiting = std::exchange(_pendingPopUps, {});
    _pendingPopUpTimer->stop();
    for (const PendingPopUp& p : waiting) {
        if (!p.popUp) continue;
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
        if (p.popUp && now - p.askedAtMs < POPUP_WAIT_LIMIT_MILLISECONDS)
            keep.append(p);
        else
            expired.append(p);
    }
    _pendingPopUps = keep;
    if (!keep.isEmpty()) {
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
    return (oldIndex == TAB_HISTORY && user->MissedCallCount() > 0) ||
           (oldIndex == TAB_CHAT && user->NewChatMessagesCount() > 0);
}

void Main::RefreshUser() {
    LogHelper::info(QStringLiteral("Main.RefreshUser: REFRESHING USER DATA..."));
    try {
        // Before a session exists the client sends nothing and returns no token.
        WCF& wcf = WCF::Instance();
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
        if (event.result.isEmpty()) return;
        LogHelper::info(QStringLiteral("Main.User_resultHandler:  User=({0})"), event.result);
        // A reply that is not JSON throws here, before anything has changed.
        User* user = User::FromJSON(event.result);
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
        if (event.result.isEmpty()) return;
        UserPreferences::setCurrentPrefs(UserPreferences::FromJSON(event.result));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.UserPrefs_resultHandler: exception - {0}-{1}"), e.what(), "");
    }
}

void Main::DndMessages_resultHandler(const platform::net::ResultEvent& event) {
    try {
        if (event.result.isEmpty()) return;
        const auto messages = Helpers::ArrayFromJSON<DndMessage>(event.result);
        ServerSettings::Instance().setDndMessages(messages.value_or(QList<DndMessage*>()));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Main.DndMessages_resultHandler: exception - {0}-{1}"), e.what(), "");
    }
}
