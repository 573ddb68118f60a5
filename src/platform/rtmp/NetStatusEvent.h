#pragma once

#include "platform/events/Event.h"

#include <QVariantMap>

namespace platform::rtmp {

// A status report of a connection or a stream: the info object with its "code" (such as
// "NetConnection.Connect.Success") and "level" ("status" or "error").
class NetStatusEvent : public Event {
public:
    static constexpr const char NET_STATUS[] = "netStatus";

    explicit NetStatusEvent(QVariantMap info) : Event(QString::fromLatin1(NET_STATUS)), _info(std::move(info)) {}
    NetStatusEvent(const QString& code, const QString& level, const QString& description = {})
        : NetStatusEvent(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("level"), level},
                                     {QStringLiteral("description"), description}}) {}

    const QVariantMap& info() const { return _info; }
    QString code() const { return _info.value(QStringLiteral("code")).toString(); }
    QString level() const { return _info.value(QStringLiteral("level")).toString(); }

    std::unique_ptr<Event> clone() const override { return std::make_unique<NetStatusEvent>(*this); }

private:
    QVariantMap _info;
};

} // namespace platform::rtmp
