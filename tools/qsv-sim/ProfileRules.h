#pragma once

#include "Reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace qsvsim {

// What the server refuses in a presence profile sent to be stored, as a validation fault: a
// do-not-disturb message number that no message of the list has, forwarding that is on without
// a destination and without asking for one, and detail settings that are not objects.
class ProfileRules {
public:
    // Why the server refuses the profile; empty when it stores it.
    static QString refusal(const QJsonObject& profile, const QJsonArray& dndMessages);
    // The server's validation fault with that detail (status 400).
    static Reply fault(const QString& detail);
};

} // namespace qsvsim
