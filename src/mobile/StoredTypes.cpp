#include "StoredTypes.h"

#include "Preferences.h"
#include "dto/RecordTypes.h"
#include "platform/storage/TypeRegistry.h"

using platform::TypeRegistry;

void StoredTypes::registerAll() {
    TypeRegistry::registerType<Preferences>(APP_SETTINGS);
    TypeRegistry::registerType<QByteArray>(BYTE_ARRAY);
    // ContactNumber, ContactSummary, DirectorySummary, PresenceProfile, PresenceProfileSummary and
    // CallSummary, with what the JSON reader needs of them.
    RecordTypes::registerAll();
    // The server's records register here under the tags above as they are built:
    // User (USER_DATA), Voicemail and CallHistoryViewData.
}
