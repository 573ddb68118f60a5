/*
 * Adds routing entries to a setting and writes them as JSON objects.
 */
#include "dto/presence/VuxPresenceSetting.h"

#include <QJsonArray>

// State starts true, unlike other flags; an entry's own value replaces it in fill.
VuxPresenceSetting::VuxPresenceSetting(QObject* parent) : BasePresenceSetting(parent) { setState(true); }

void VuxPresenceSetting::AddRoutingState(int destinationType, bool enabled) {
    QList<RoutingState> states = RoutingStates();
    // Works on a copy and sets it back, so the change signal fires; duplicates are not merged.
    states.append(RoutingState{destinationType, enabled});
    setRoutingStates(states);
}

QJsonObject VuxPresenceSetting::jsonMembers() const {
    QJsonObject out = BasePresenceSetting::jsonMembers();
    QJsonArray states;
    for (const RoutingState& s : RoutingStates())
        states.append(QJsonObject{{QStringLiteral("DestinationType"), s.DestinationType},
                                  {QStringLiteral("Enabled"), s.Enabled}});
    // Replaces whatever the base class wrote under this name.
    out.insert(QStringLiteral("RoutingStates"), states);
    return out;
}
