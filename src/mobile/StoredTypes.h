#pragma once

#include <QString>

// The type tags under which stored records are serialised. They are part of the stored data:
// never rename one.
class StoredTypes {
public:
    StoredTypes() = delete;

    static inline const QString APP_SETTINGS = QStringLiteral("AppSettings");  // Preferences
    static inline const QString USER_DATA = QStringLiteral("UserData");        // User
    static inline const QString CONTACT_NUMBER = QStringLiteral("ContactNumber");
    static inline const QString CONTACT_SUMMARY = QStringLiteral("ContactSummary");
    static inline const QString DIRECTORY_SUMMARY = QStringLiteral("DirectorySummary");
    static inline const QString PRESENCE_PROFILE = QStringLiteral("PresenceProfile");
    static inline const QString PRESENCE_PROFILE_SUMMARY = QStringLiteral("PresenceProfileSummary");
    static inline const QString VOICEMAIL = QStringLiteral("Voicemail");
    static inline const QString CALL_SUMMARY = QStringLiteral("CallSummary");
    static inline const QString CALL_HISTORY_VIEW_DATA = QStringLiteral("CallHistoryViewData");
    static inline const QString BYTE_ARRAY = QStringLiteral("ByteArray");  // every value inside a map item

    // Registers every stored record's tag. Main calls it first thing at start-up, before anything
    // is read or copied. Each record class adds its own line here as it joins the client.
    static void registerAll();
};
