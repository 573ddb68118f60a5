#pragma once

#include <QObject>
#include <QString>

// The description of this device that the server is sent at session creation and push
// registration. Made afresh by its constructor each time; it never throws.
struct ClientDeviceInfo {
    Q_GADGET
    Q_PROPERTY(QString OSString MEMBER OSString)
    Q_PROPERTY(QString ClientVersion MEMBER ClientVersion)
    Q_PROPERTY(QString ClientID MEMBER ClientID)
    Q_PROPERTY(QString AppID MEMBER AppID)

public:
    ClientDeviceInfo();

    QString OSString;
    QString ClientVersion;
    QString ClientID;
    QString AppID;  // null on Android

    // The members by name; a null member is written as null.
    QString toJsonText() const;
};
