/*
 * Installs itself as the softphone instance, puts the earlier one back when destroyed, and records
 * the calls placed.
 */
#include "support/RecordingSoftphone.h"

#include "dto/ContactSummary.h"

namespace support {

RecordingSoftphone::RecordingSoftphone() : _previous(ISoftphone::Instance()) { ISoftphone::setInstance(this); }

RecordingSoftphone::~RecordingSoftphone() {
    if (ISoftphone::Instance() == this) ISoftphone::setInstance(_previous);
}

void RecordingSoftphone::call(const QString& number, const QString& dialOnAnswer, ContactSummary* contact) {
    // The name is copied now, as the contact may change or be deleted before the test looks.
    calls.push_back({number, dialOnAnswer, contact, contact ? contact->Name() : QString()});
}

} // namespace support
