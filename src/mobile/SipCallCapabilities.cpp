/*
 * Turns call-info text into a record; a failure of parsing or filling ends in an error log entry
 * and an empty optional, so the caller tests the result instead of catching.
 */
#include "SipCallCapabilities.h"

#include "logging/LogHelper.h"
#include "platform/json/JsonReader.h"

#include <exception>

std::optional<SipCallCapabilities> SipCallCapabilities::FromJson(const QString& json) {
    try {
        const QJsonValue parsed = platform::json::JsonReader::parse(json);
        if (!parsed.isObject()) {
            LogHelper::error(QStringLiteral("SipCallCapabilities.FromJson: call info is not an object"));
            return std::nullopt;
        }
        // Starts from the member defaults, so an object without CanHoldTransferCall leaves it
        // true.
        SipCallCapabilities record;
        platform::json::JsonReader::fill(record, parsed.toObject());
        return record;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SipCallCapabilities.FromJson: {0}"), e.what());
    } catch (...) {
        LogHelper::error(QStringLiteral("SipCallCapabilities.FromJson: unreadable call info"));
    }
    return std::nullopt;
}
