/*
 * Carries a validator's outcome as an event, and clones itself whole so that a copy keeps its
 * field and results.
 */
#include "validators/ValidationResultEvent.h"

ValidationResultEvent::ValidationResultEvent(QString type, QString field, QList<ValidationResult> results)
    : platform::Event(std::move(type)), field(std::move(field)), results(std::move(results)) {}

std::unique_ptr<platform::Event> ValidationResultEvent::clone() const {
    return std::make_unique<ValidationResultEvent>(*this);
}

QString ValidationResultEvent::message() const {
    // Results without the error flag are passed over, so list order decides which message is
    // shown.
    for (const ValidationResult& r : results)
        if (r.isError) return r.errorMessage;
    return QString(QLatin1String(""));
}
