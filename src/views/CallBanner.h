#pragma once

#include "views/NotificationStrip.h"

#include "platform/ui/Animation.h"

#include <QPointer>

// The strip at the top of every screen but the call screen while a softphone call exists: it asks
// the user back to the call, or, while a transfer waits for its destination, to choose one. A tap
// abandons any pending transfer and then opens the call tab.
//
// It follows the softphone's "callStateChanged" only while it is on the stage: it subscribes when
// it is added and unsubscribes when it is removed, so a banner of a screen that left never
// reacts and one whose screen comes back follows again. Every update while a call exists restarts
// the label's pulse from full opacity; hiding ends it.
class CallBanner : public NotificationStrip {
    Q_OBJECT
    Q_PROPERTY(QString Message READ Message WRITE setMessage NOTIFY MessageChanged)
    Q_PROPERTY(int pulseTime READ pulseTime WRITE setPulseTime)
public:
    static constexpr int PULSE_DURATION = 4000;
    static constexpr int HEIGHT = 80;  // design pixels

    // The softphone is enabled, its call handler exists and has a call.
    static bool callShown();
    // The label's opacity at ms into the pulse: full for a second, down to 0.4 by 2500 ms and back
    // by 4000 ms, each stretch eased in and out along a sine.
    static double pulseOpacity(int ms);

    explicit CallBanner(QWidget* parent = nullptr);

    // Works out again whether the banner shows and what it says (on creation and each call event).
    void refresh();

    QString Message() const { return _message; }
    void setMessage(const QString& message);
    int pulseTime() const { return _pulseTime; }
    void setPulseTime(int ms);

    platform::Label* lblMessage() const { return label(); }
    platform::Animation* animation() const { return _animation; }
    bool isPulsing() const { return _pulsing; }
    bool isSubscribed() const { return _subscribed; }

Q_SIGNALS:
    void MessageChanged();

protected:
    QSize measure() const override;
    void tapped(QMouseEvent* event) override;

private:
    void subscribe();
    void unsubscribe();
    void onTap();
    void endPulse();

    QString _message;
    QPointer<platform::Animation> _animation;
    int _pulseTime = PULSE_DURATION;
    bool _pulsing = false;
    bool _subscribed = false;
};
