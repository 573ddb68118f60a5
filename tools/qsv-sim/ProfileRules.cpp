/*
 * Checks the detail settings of a presence profile and builds the fault for a refused one.
 * refusal() goes through the settings in order and returns the first reason it finds, a sentence
 * that fault() can carry as its detail.
 */
#include "ProfileRules.h"

#include <QJsonDocument>

namespace qsvsim {

namespace {

// The kind is the part of "__type" before ":#". Without that separator it is empty and matches
// neither rule below, so such a setting passes.
QString kindOf(const QJsonObject& setting) {
    const QString type = setting.value(QStringLiteral("__type")).toString();
    const qsizetype cut = type.indexOf(QStringLiteral(":#"));
    return cut < 0 ? QString() : type.left(cut);
}

// The variant conversion lets a Number written as the text "3" match 3 as well.
bool hasMessage(const QJsonArray& messages, int number) {
    for (const QJsonValue& m : messages)
        if (m.toObject().value(QStringLiteral("Number")).toVariant().toInt() == number) return true;
    return false;
}

} // namespace

QString ProfileRules::refusal(const QJsonObject& profile, const QJsonArray& dndMessages) {
    // A missing or null list is accepted and reads as an empty array in the loop, so a profile
    // without detail settings passes.
    const QJsonValue details = profile.value(QStringLiteral("PresenceDetailState"));
    if (!details.isUndefined() && !details.isNull() && !details.isArray())
        return QStringLiteral("The profile's detail settings are not a list.");
    for (const QJsonValue& entry : details.toArray()) {
        if (!entry.isObject()) return QStringLiteral("A detail setting of the profile is not a setting.");
        const QJsonObject s = entry.toObject();
        const QString kind = kindOf(s);
        const bool enabled = s.value(QStringLiteral("Enabled")).toBool();
        if (kind == QLatin1String("dndpresencedetailstate") && enabled && s.value(QStringLiteral("State")).toBool()) {
            // 0 asks for the message when the profile is applied; -1 is no message.
            const int number = s.value(QStringLiteral("MessageNo")).toVariant().toInt();
            if (number > 0 && !hasMessage(dndMessages, number))
                return QStringLiteral("There is no do-not-disturb message %1.").arg(number);
        }
        // A destination of spaces alone counts as none. With Prompt on, an empty destination is
        // accepted, as it is when State is 0.
        if (kind == QLatin1String("forwardpresencedetailstate") && enabled && s.value(QStringLiteral("State")).toInt() != 0 &&
            !s.value(QStringLiteral("Prompt")).toBool() && s.value(QStringLiteral("Destination")).toString().trimmed().isEmpty())
            return QStringLiteral("Calls cannot be forwarded without a destination.");
    }
    return {};
}

Reply ProfileRules::fault(const QString& detail) {
    const QJsonObject body{{"__type", "ValidationFault:#Veltro.Tolvane.WCF.Types"}, {"Detail", detail}};
    return Reply::json(QJsonDocument(body).toJson(QJsonDocument::Compact), 400);
}

} // namespace qsvsim
