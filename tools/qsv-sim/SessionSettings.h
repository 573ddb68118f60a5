#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qsvsim {

// What the "clientsession" reply carries; tests change it before the client asks.
struct SessionSettings {
    QString sessionIdPrefix;  // empty: a fresh random id per session
    QString userId;
    QString gcmProjectId;
    QString dialPlanCulture;
    std::optional<QStringList> serverAliases;
    std::optional<QString> serverVersion;
    bool requiresGcmTokenUpdate = false;
    QStringList serverCapabilities;
};

} // namespace qsvsim
