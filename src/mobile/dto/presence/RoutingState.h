#pragma once

#include <QMetaType>

// Whether one of the user's destinations rings. A plain record.
struct RoutingState {
    Q_GADGET

public:
    int DestinationType = 0;  // a DestinationTypes value
    bool Enabled = false;

    Q_PROPERTY(int DestinationType MEMBER DestinationType)
    Q_PROPERTY(bool Enabled MEMBER Enabled)

    bool operator==(const RoutingState&) const = default;
};

Q_DECLARE_METATYPE(RoutingState)
