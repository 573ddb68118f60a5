#pragma once

#include "dto/RecordProperty.h"

#include <QObject>

// The notification screen's switches, one per kind of push the server can send to the phone.
class NotificationsViewData : public QObject {
    Q_OBJECT
public:
    explicit NotificationsViewData(QObject* parent = nullptr) : QObject(parent) {}

    RECORD_PROPERTY(bool, EnableCallRoutingNotification)
    RECORD_PROPERTY(bool, EnableChatNotification)
    RECORD_PROPERTY(bool, EnableMissedCallNotification)
    RECORD_PROPERTY(bool, EnableVoicemailNotification)
};
