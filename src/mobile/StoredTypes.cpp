#include "StoredTypes.h"

#include "Preferences.h"
#include "platform/storage/TypeRegistry.h"

using platform::TypeRegistry;

void StoredTypes::registerAll() {
    TypeRegistry::registerType<Preferences>(APP_SETTINGS);
    TypeRegistry::registerType<QByteArray>(BYTE_ARRAY);
    // The server's records register here under the tags above as they are built:
    // User (USER_DATA), ContactNumber, ContactSummary, DirectorySummary, PresenceProfile,
    // PresenceProfileSummary, Voicemail, CallSummary and CallHistoryViewData.
}
