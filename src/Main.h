#pragma once

#include "AppShell.h"
#include "platform/events/EventDispatcher.h"
#include "platform/net/Responder.h"
#include "platform/ui/ViewClass.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class AudioManager;
class ConfirmationPopup;
class Utility;
class NotificationViewNavigator;
class PromptReturnEvent;

namespace platform {
class ApplicationStore;
class ContentCache;
class Event;
class UncaughtErrorEvent;
class Stage;
class TabbedViewNavigator;
class Timer;
class View;
} // namespace platform

// The application: a phone-sized stage holding a tabbed navigator of seven tabs, each a stack
// of screens. Every screen and service opens, closes and switches screens through it, and puts
// every message, question and choice to the user through its four popup factories.
//
// One instance for the life of the process, reached as Main::Instance(). It is an event source:
// "UserChanged" is raised on it after each user reply of RefreshUser.
class Main : public QObject, public platform::EventDispatcher, public AppShell {
    Q_OBJECT
public:
    static constexpr int applicationDPI = 320;
    static constexpr int APPLICATION_HEIGHT = 1334;
    static constexpr quint32 BACKGROUND_COLOR = 0x173158;
    static inline const QString USER_CHANGED = QStringLiteral("UserChanged");
    // What RefreshUser asks the server to include with the user.
    static inline const QString USER_EXPANSION =
        QStringLiteral("Directories,Presence,PresenceProfiles,PresenceProfiles.PresenceDetailState,Numbers");

    // The tab indexes, in the order the tabs are added.
    static constexpr int TAB_HOMEPAGE = 0;
    static constexpr int TAB_CONTACTS = 1;
    static constexpr int TAB_HISTORY = 2;
    static constexpr int TAB_CHAT = 3;
    static constexpr int TAB_VOICEMAIL = 4;
    static constexpr int TAB_SOFTPHONE_CALL = 5;
    static constexpr int TAB_STARTUP = 6;

    // How long the back key on the call tab waits before the homepage tab is shown.
    static constexpr int CALL_TAB_BACK_DELAY_MILLISECONDS = 200;
    // How long a popup asked for while no screen is shown waits for one before its handlers are
    // told that it was not shown.
    static constexpr int POPUP_WAIT_LIMIT_MILLISECONDS = 10000;

    // The creation events, raised on the application object in this order by start().
    static inline const QString PREINITIALIZE = QStringLiteral("preinitialize");
    static inline const QString INITIALIZE = QStringLiteral("initialize");
    static inline const QString CREATION_COMPLETE = QStringLiteral("creationComplete");
    static inline const QString APPLICATION_COMPLETE = QStringLiteral("applicationComplete");
    static inline const QString ADDED_TO_STAGE = QStringLiteral("addedToStage");
    // The start-up host test's connect time-out.
    static constexpr int STARTUP_TEST_TIMEOUT_MILLISECONDS = 1000;
    // Older servers than this get the server-version message once (Android).
    static inline const QString MINIMUM_SERVER_VERSION = QStringLiteral("5.1.22");
    static inline const QString VERSION_DIALOG_SHOWN = QStringLiteral("VersionDialogShown");
    // The sound files copied into private storage at every start on Android, in this order.
    static const QStringList& soundFiles();

    Main();
    ~Main() override;

    // The start-up: raises the four creation events in order, shows the window and starts the
    // runtime's lifecycle (the launch invocation with arguments, then the activation).
    void start(const QStringList& arguments = {});

    // The locale chain for a device language ("en-GB", "fr-BE", ...), first locale first.
    static QStringList localeChainFor(const QString& language);
    // A language that takes the place of the device's first one (the command line's --locale).
    static void setLanguageOverride(const QString& language);
    // The device's first preferred language, or the override; empty when none is known.
    static QString deviceLanguage();
    // The application object; throws std::logic_error before it exists.
    static Main& Instance();
    static bool exists();

    // The phone-sized window (the stage) and its tabbed navigator.
    QWidget* window() const;
    platform::Stage* stage() const { return _stage; }
    platform::TabbedViewNavigator* tabbedNavigator() const { return _tabbedNavigator; }
    void show();

    // ---- the tabs -------------------------------------------------------------------------------
    NotificationViewNavigator* tabHomepage() const { return _tabHomepage; }
    NotificationViewNavigator* tabContacts() const { return _tabContacts; }
    NotificationViewNavigator* tabHistory() const { return _tabHistory; }
    NotificationViewNavigator* tabChat() const { return _tabChat; }
    NotificationViewNavigator* tabVoicemail() const { return _tabVoicemail; }
    NotificationViewNavigator* tabSoftphoneCall() const { return _tabSoftphoneCall; }
    NotificationViewNavigator* tabStartup() const { return _tabStartup; }
    QList<NotificationViewNavigator*> tabs() const;

    // The tab a screen's navigation context names (LoadTabView stores the return tab there).
    static NotificationViewNavigator* tabOf(const QVariant& navigationContext);

    // ---- run state ------------------------------------------------------------------------------
    // True while the softphone call screen is on the stage (the call screen keeps it current).
    bool callScreenLoaded = false;
    // When the application was last created or activated; null before.
    QDateTime lastActivated;
    // Set once an automatic homepage load has run.
    bool homepageLoaded = false;
    // Set once the session-created handling has run in this run.
    bool isInitialised = false;
    bool dataInitialised() const { return _dataInitialised; }

    // Idempotent start of the user data: once per run, and only once the agreement is accepted.
    void initialiseData();

    // The image cache of the screens (200 entries), made on first use.
    platform::ContentCache& ImageCache();
    // The audio-manager bridge, made on first use.
    AudioManager& NativeAudioManager();

    // ---- navigation -----------------------------------------------------------------------------
    void LoadTabView(NotificationViewNavigator* tab, const platform::ViewClass& view = {}, const QVariant& data = {},
                     int transitionType = 0, NotificationViewNavigator* returnContext = nullptr);
    void LoadView(const platform::ViewClass& view, const QVariant& data = {}, int transitionType = 1,
                  bool allowDuplicateViews = false);
    void PopViewFromActiveTab(int transitionType = 0);
    void PopViewFromTab(NotificationViewNavigator* tab, const platform::ViewClass& viewClass = {},
                        int transitionType = 1);
    void PopViewOfClassFromAll(const platform::ViewClass& viewClass = {}, int transitionType = 0);
    void MoveToTab(NotificationViewNavigator* tab);
    bool isCurrentTab(const NotificationViewNavigator* tab) const;
    void showHomepageTab(int transitionType = 0) override;
    void showContactsTab();
    void showCallTab() override;
    void showDialerView(const QVariant& data = {}, NotificationViewNavigator* returnTab = nullptr);
    void RefreshUser();
    void traceDisplayList(QWidget* container, const QString& label = QString(), const QString& prefix = QStringLiteral(" "),
                          int depth = 1);

    // ---- popups ---------------------------------------------------------------------------------
    using Handler = std::function<void(platform::Event&)>;
    using PromptHandler = std::function<void(PromptReturnEvent&)>;

    void Alert(const QString& message, int autoCloseDelay = 0, const QString& title = QString()) override;
    // The popup (null when it was not made); a caller that needs to hear a cancel listens for
    // "onCancel" on it.
    ConfirmationPopup* Confirm(const QString& message, Handler onConfirm, bool showCancel = true,
                               const QString& confirmButtonText = QString(),
                               const QString& cancelButtonText = QString());
    // A pick list of items (list mode) or, with no items, a text entry.
    void Prompt(const std::optional<QVariantList>& items, PromptHandler onReturn, const QString& message = QString(),
                const QString& title = QString(), const QString& keyboardType = QStringLiteral("default"));
    void DiscardPrompt(const QString& message, Handler onSave, Handler onDiscard = nullptr);

    // The AppShell forms of Confirm and Prompt, for the services of core.
    void Confirm(const QString& message, std::function<void()> onConfirm, bool showCancel,
                 const QString& confirmButtonText, const QString& cancelButtonText) override;
    void Prompt(const std::optional<QVariantList>& items, std::function<void(int selectedItem, const QString& returnValue)> onReturn,
                const QString& message, const QString& title, const QString& keyboardType) override;

    // A popup that finds no screen to open over hands itself here: show runs as soon as a screen
    // is shown, or notShown once POPUP_WAIT_LIMIT_MILLISECONDS have passed without one (or the
    // popup is gone). Either runs at most once.
    void showWhenScreenActive(QObject* popUp, std::function<void()> show, std::function<void()> notShown);

    platform::ApplicationStore& persistenceManager() override;
    // The screen shown: the top screen of the selected tab, or null when there is none.
    platform::View* activeView() const override;

    // ---- neighbours ------------------------------------------------------------------------------
    // What the tabs call in the services of other parts of the client. Each has a default that
    // goes to the service; tests put their own in.
    struct Neighbours {
        // Offers to call the voicemail (Telephony.PromptCallVoicemail).
        std::function<void()> promptCallVoicemail;
        // Fetches the badge counters from the server (NotificationHandler.updateUserNotifications).
        std::function<void()> updateUserNotifications;
        // The start-up host test: a TCP connect to each host on port with the time-out, the
        // first success winning; calls completed once with the host that accepted, or with an
        // empty text when none did. Without a test every start goes to the configured host.
        std::function<void(const QStringList& hosts, int port, int timeoutMs,
                           std::function<void(const QString& connectedHost)> completed)>
            startupHostTest;
        // The push kit's cloud-messaging set-up: true or false for its outcome, nothing when the
        // kit does not support it on the device.
        std::function<std::optional<bool>()> cloudMessagingSetUp;
        // The softphone facade, as start-up and the lifecycle use it. Each may stay empty: there
        // is then no softphone (never initialised, never running, no call handler).
        struct Softphone {
            std::function<bool()> isInitialised;            // Softphone.IsInitialised
            std::function<void()> ensureInstance;           // Softphone.Instance
            std::function<bool()> running;                  // softphoneRunning()
            std::function<void(bool forceReconnect)> initialise;
            std::function<void()> holdActiveCall;
            std::function<void()> retrieveActiveCall;
            std::function<bool()> hasCallHandler;           // SIPHandler exists
            std::function<void()> resetCallHandler;         // SIPHandler.reset()
        } softphone;
    };
    Neighbours& neighbours() { return _neighbours; }

private:
    // Start-up, the lifecycle and the push handler reach the softphone facade through these.
    void plugInSoftphone();
    void createTabs();
    // The window title and the tab labels, in the locale chain set now.
    void readTexts();
    void onPreInitialize();
    void onInitialize();
    void onCreationComplete();
    void onApplicationComplete();
    void onAddedToStage();
    void onStartupTestComplete(const QString& connectedHost);
    void onSessionCreated();
    // Every new session of the run brings the user and the homepage back, however it was asked for.
    void listenForSessions();
    void onActivate();
    void onDeactivate(platform::Event& event);
    void onSuspend();
    void onExit();
    void onInvoke(platform::Event& event);
    void onUncaughtError(platform::UncaughtErrorEvent& event);
    void copySoundFiles();
    void loadHomepageNextFrame(const QString& who);
    bool startsAtHomepage() const;
    void savePreferences();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onTabIndexChanging(platform::Event& event);
    void onTabIndexChanged(platform::Event& event);
    void onKeyDown(platform::Event& event);
    void onActiveViewChanged(NotificationViewNavigator* tab, platform::View* view);
    // True when tab pops nothing because its active screen is its first screen.
    bool isPopPrevented(const NotificationViewNavigator* tab) const;
    void popTab(NotificationViewNavigator* tab, int transitionType, const QString& who);
    void showPendingPopUps();
    void givePendingPopUpsUp();
    bool hasActiveView() const;
    // When a user is loaded and the tab left (by index) still counts missed calls or unread messages.
    bool hasUserCountersToRefresh(int oldIndex) const;
    void User_resultHandler(const platform::net::ResultEvent& event);
    void User_faultHandler(const platform::net::FaultEvent& event);
    void UserPrefs_resultHandler(const platform::net::ResultEvent& event);
    void DndMessages_resultHandler(const platform::net::ResultEvent& event);

    platform::Stage* _stage = nullptr;
    platform::TabbedViewNavigator* _tabbedNavigator = nullptr;
    NotificationViewNavigator* _tabHomepage = nullptr;
    QList<QPair<NotificationViewNavigator*, QString>> _tabLabelKeys;
    NotificationViewNavigator* _tabContacts = nullptr;
    NotificationViewNavigator* _tabHistory = nullptr;
    NotificationViewNavigator* _tabChat = nullptr;
    NotificationViewNavigator* _tabVoicemail = nullptr;
    NotificationViewNavigator* _tabSoftphoneCall = nullptr;
    NotificationViewNavigator* _tabStartup = nullptr;

    bool _skipViewPopOnTabChange = false;
    bool _dataInitialised = false;
    bool _startupTestRunning = false;
    std::unique_ptr<platform::ContentCache> _imageCache;
    std::unique_ptr<AudioManager> _audioManager;
    std::unique_ptr<Utility> _screenListener;
    // The responders of RefreshUser's three requests.
    platform::net::Responder resUser;
    platform::net::Responder resUserPrefs;
    platform::net::Responder resDndMessages;
    std::unique_ptr<platform::ApplicationStore> _persistenceManager;
    Neighbours _neighbours;

    struct PendingPopUp {
        QPointer<QObject> popUp;
        std::function<void()> show;
        std::function<void()> notShown;
        qint64 askedAtMs;
    };
    QList<PendingPopUp> _pendingPopUps;
    platform::Timer* _pendingPopUpTimer = nullptr;
    bool _pendingFlushScheduled = false;
};
