#pragma once

#include "dto/RecordProperty.h"

#include <QObject>
#include <QString>

// What the diagnostics screen edits: the account's diagnostics flag and the log size in
// megabytes as typed, and whether the device-information row is offered. Never stored.
class DiagnosticsViewData : public QObject {
    Q_OBJECT
    RECORD_PROPERTY(bool, diagnosticsEnabled)
    RECORD_PROPERTY(QString, maxMegaBytes)
    RECORD_PROPERTY(bool, canViewDeviceInfo)

public:
    // canViewDeviceInfo is worked out here: developer mode on, on Android.
    explicit DiagnosticsViewData(QObject* parent = nullptr);

    // A size in bytes as the text of the size row: whole megabytes without decimals, a fraction
    // with as many as it needs (52428800 gives "50", 2621440 gives "2.5").
    static QString megaBytesText(qint64 bytes);
};
