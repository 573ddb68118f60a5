#include "StoredTypes.h"

#include "Preferences.h"
#include "User.h"
#include "dto/RecordTypes.h"
#include "dto/Voicemail.h"
#include "platform/storage/TypeRegistry.h"

using platform::TypeRegistry;

void StoredTypes::registerAll() {
    TypeRegistry::registerType<Preferences>(APP_SETTINGS);
    TypeRegistry::registerType<QByteArray>(BYTE_ARRAY);
    // ContactNumber, ContactSummary, DirectorySummary, PresenceProfile, PresenceProfileSummary and
    // CallSummary, with what the JSON reader needs of them.
    RecordTypes::registerAll();
    TypeRegistry::registerType<User>(USER_DATA);
    TypeRegistry::registerType<Voicemail>(VOICEMAIL);
    // The server's records register here under the tags above as they are built:
    // CallHistoryViewData.
}
