#pragma once

#include "platform/net/AsyncToken.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The token that every server operation returns. It carries the message of the first attempt
// and what is needed to send the same request once more to the other host.
class WcfAsyncToken : public platform::net::AsyncToken {
public:
    explicit WcfAsyncToken(platform::net::HttpMessage firstAttempt);

    QString primaryUrl;                 // absolute address of the first attempt
    QString fallbackUrl;                // the same request on the secondary host; null without one
    std::optional<QByteArray> data;     // the body the caller passed (JSON text or bytes), or none
    QString verb = QStringLiteral("GET");
    QString contentType = QStringLiteral("application/json");
    bool hasTriedFallback = false;
    // Start of the time-out clock, platform::Clock::elapsedMs(); set again when the retry is sent.
    qint64 started;
};
