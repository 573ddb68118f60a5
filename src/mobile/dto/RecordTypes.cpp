/*
 * Registers the record classes with the JSON layer and with the stored-object registry, all inside
 * one function-local static, so the work is done by the first caller and later calls only pass
 * over it. Code that reads records, such as the profile and setting factories, calls this first,
 * because reading depends on the types being known.
 */
#include "dto/RecordTypes.h"

#include "StoredTypes.h"

#include "dto/CallSummary.h"
#include "dto/ContactNumber.h"
#include "dto/ContactRecord.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "dto/presence/DndMessage.h"
#include "dto/presence/PresenceProfile.h"
#include "dto/presence/PresenceProfileSummary.h"
#include "dto/presence/RoutingState.h"
#include "platform/json/ListType.h"
#include "platform/json/RecordType.h"
#include "platform/storage/TypeRegistry.h"

void RecordTypes::registerAll() {
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait until it has finished, so no caller goes on with half the types registered.
    static const bool registered = [] {
        platform::json::registerListType<ContactNumber*>();
        platform::json::registerListType<ContactSummary*>();
        platform::json::registerListType<DirectorySummary*>();
        platform::json::registerListType<PresenceProfile*>();
        platform::json::registerListType<DndMessage*>();
        platform::json::registerListType<CallSummary*>();
        // Registered by value, since VuxPresenceSetting holds a QList of RoutingState; the list
        // types above hold pointers.
        platform::json::registerListType<RoutingState>();
        platform::json::registerType<ContactRecord>();
        platform::json::registerType<PresenceProfileSummary>();
        platform::json::registerType<DndPresenceSetting>();
        platform::json::registerType<StatusPresenceSetting>();
        platform::json::registerType<ForwardPresenceSetting>();
        platform::json::registerType<VuxPresenceSetting>();
        platform::json::registerType<BasePresenceSetting>();

        // The detail settings and the routing entries have no tag: inside a stored profile they
        // come back as plain maps, which the profile turns into settings again.
        using platform::TypeRegistry;
        // Pairs classes with their tags from StoredTypes. ContactRecord and DndMessage are known
        // to the JSON side only and get no tag here.
        TypeRegistry::registerType<ContactNumber>(StoredTypes::CONTACT_NUMBER);
        TypeRegistry::registerType<ContactSummary>(StoredTypes::CONTACT_SUMMARY);
        TypeRegistry::registerType<DirectorySummary>(StoredTypes::DIRECTORY_SUMMARY);
        TypeRegistry::registerType<PresenceProfile>(StoredTypes::PRESENCE_PROFILE);
        TypeRegistry::registerType<PresenceProfileSummary>(StoredTypes::PRESENCE_PROFILE_SUMMARY);
        TypeRegistry::registerType<CallSummary>(StoredTypes::CALL_SUMMARY);
        return true;
    }();
    (void)registered;
}
