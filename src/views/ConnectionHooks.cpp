/*
 * Links the server connection, the certificate prompts and the notification handler to the running
 * application by filling hook slots with lambdas. The two install calls run at once; the stored
 * callbacks run later, when a notification or a start-up step needs them.
 */
#include "views/ConnectionHooks.h"

#include "ConnectionServices.h"
#include "Main.h"
#include "NotificationHandler.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/events/Event.h"
#include "views/CallHistoryView.h"
#include "views/ChatConversationView.h"
#include "views/NotificationViewNavigator.h"
#include "views/TrustCertificatePrompt.h"

#include <QPointer>

void ConnectionHooks::install(Main& main) {
    ConnectionServices::install();
    TrustCertificatePrompt::install();
    // The hooks are stored outside Main, so they capture a guarded pointer. It turns null when
    // Main is destroyed, and a hook called after that does nothing or returns an empty value.
    QPointer<Main> m(&main);
    NotificationHandler::Hooks& h = NotificationHandler::hooks();
    h.openHistoryTab = [m] {
        if (m) m->LoadTabView(m->tabHistory(), platform::ViewClass::of<CallHistoryView>());
    };
    h.openChatConversation = [m](const QString& chatId) {
        if (m) m->LoadTabView(m->tabChat(), platform::ViewClass::of<ChatConversationView>(), chatId);
    };
    h.setBadges = [m](int chat, int history, int voicemail) {
        if (!m) return;
        m->tabChat()->setBadge(chat);
        m->tabHistory()->setBadge(history);
        m->tabVoicemail()->setBadge(voicemail);
    };
    h.userChanged = [m] {
        if (m) m->dispatchEvent(platform::Event(Main::USER_CHANGED));
    };
    // An invalid QDateTime is the answer when Main no longer exists.
    h.lastActivated = [m] { return m ? m->lastActivated : QDateTime(); };
    main.neighbours().updateUserNotifications = [] { NotificationHandler::Instance().updateUserNotifications(); };
    // The push stand-in needs no application set-up of its own: it is there when its native
    // side is.
    main.neighbours().cloudMessagingSetUp = []() -> std::optional<bool> {
        // An empty optional means there is no native side to set up, which a caller can tell apart
        // from a plain true or false.
        if (!platform::ane::ExtensionRegistry::hasNativeSide(NotificationHandler::PUSH_EXTENSION_ID)) return std::nullopt;
        return true;
    };
    // The race reads Host, RemoteHost and WcfPort from the preferences itself: the same hosts.
    main.neighbours().startupHostTest = [](const QStringList&, int, int,
                                           std::function<void(const QString& connectedHost)> completed) {
        ConnectionServices::pickStartupHost(std::move(completed));
    };
}
