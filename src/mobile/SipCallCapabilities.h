#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

// What the media gateway allows for one call, as its call-info callback sends it (JSON).
struct SipCallCapabilities {
    Q_GADGET
    Q_PROPERTY(bool CanHoldTransferCall MEMBER CanHoldTransferCall)
    Q_PROPERTY(QString CallID MEMBER CallID)

public:
    bool CanHoldTransferCall = true;
    QString CallID;

    // The record read by member name from json; members it lacks keep their defaults. Nothing
    // (after an error in the log) when the text is not a JSON object.
    static std::optional<SipCallCapabilities> FromJson(const QString& json);
    // Hold and transfer allowed, no call id.
    static SipCallCapabilities DefaultCapabilities() { return {}; }
};
