#pragma once

#include <QMetaType>
#include <QString>

// One mailbox's counter as the server reports it. Only Count is read (the user's VoicemailCount);
// App and Mailbox are carried and stored as they came.
class Voicemail {
    Q_GADGET
    Q_PROPERTY(QString App MEMBER App)
    Q_PROPERTY(QString Mailbox MEMBER Mailbox)
    Q_PROPERTY(int Count MEMBER Count)

public:
    QString App;
    QString Mailbox;
    int Count = 0;

    bool operator==(const Voicemail& other) const = default;
};
