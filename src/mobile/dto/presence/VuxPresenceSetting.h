#pragma once

#include "dto/presence/BasePresenceSetting.h"
#include "dto/presence/RoutingState.h"

#include <QList>

// Which of the user's devices ring. State false sends calls to the primary device only.
class VuxPresenceSetting : public BasePresenceSetting {
    Q_OBJECT

public:
    Q_INVOKABLE explicit VuxPresenceSetting(QObject* parent = nullptr);

    RECORD_PROPERTY(bool, State)
    RECORD_PROPERTY(QList<RoutingState>, RoutingStates)

    Q_INVOKABLE void AddRoutingState(int destinationType, bool enabled);

    // A typed list is not a list to the JSON writer, so the routing entries go out as an array
    // of objects with "DestinationType" and "Enabled".
    Q_INVOKABLE QJsonValue toJSON() const { return jsonMembers(); }

protected:
    QJsonObject jsonMembers() const override;
};
