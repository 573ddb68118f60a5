/*
 * Decides by the type codes in a user's number records whether an extension is a softphone
 * endpoint of that user.
 */
#include "SoftphoneRegistrar.h"

#include <QJsonObject>

namespace qsvsim {

namespace {
// The number kinds as the user record carries them.
constexpr int SIP_EXTENSION = 6;       // PhysicalDeviceType
constexpr int TEMPORARY_EXTENSION = 64;  // UserDeviceType, a whole value
constexpr int SOFTPHONE = 1002, SOFTPHONE2 = 1005;  // DestinationType
} // namespace

bool SoftphoneRegistrar::isSoftphoneEndpoint(const QJsonArray& numbers, const QString& extension) {
    if (extension.isEmpty()) return false;
    for (const QJsonValue& v : numbers) {
        const QJsonObject n = v.toObject();
        if (n.value(QStringLiteral("Number")).toString() != extension) continue;
        // A missing or non-numeric type reads as -1, which matches none of the codes.
        const int physical = n.value(QStringLiteral("PhysicalDeviceType")).toInt(-1);
        const int role = n.value(QStringLiteral("UserDeviceType")).toInt(-1);
        const int destination = n.value(QStringLiteral("DestinationType")).toInt(-1);
        // Either test is enough: types 6 and 64 fail the first, yet destination 1002 still passes.
        // If not, later records with the same number are tried.
        if ((physical == SIP_EXTENSION && role != TEMPORARY_EXTENSION) || destination == SOFTPHONE || destination == SOFTPHONE2)
            return true;
    }
    return false;
}

} // namespace qsvsim
