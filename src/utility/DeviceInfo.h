#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

// The device description the device utility extension gives back.
struct DeviceInfo {
    Q_GADGET
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(QString manufacturer MEMBER manufacturer)
    Q_PROPERTY(QString device MEMBER device)
    Q_PROPERTY(QString product MEMBER product)
    Q_PROPERTY(QString brand MEMBER brand)
    Q_PROPERTY(QString osName MEMBER osName)
    Q_PROPERTY(QString osVersion MEMBER osVersion)
    Q_PROPERTY(QString codename MEMBER codename)
    Q_PROPERTY(QString apiCodename MEMBER apiCodename)
    Q_PROPERTY(int apiLevel MEMBER apiLevel)

public:
    QString model;
    QString manufacturer;
    QString device;
    QString product;
    QString brand;
    QString osName;
    QString osVersion;
    QString codename;
    QString apiCodename;
    int apiLevel = 0;

    // The native side's reply as a DeviceInfo: the record itself, or a map that holds every one
    // of the ten fields by name with an integral apiLevel; anything else is not one.
    static std::optional<DeviceInfo> fromReply(const QVariant& reply);

    bool operator==(const DeviceInfo&) const = default;
};

Q_DECLARE_METATYPE(DeviceInfo)
