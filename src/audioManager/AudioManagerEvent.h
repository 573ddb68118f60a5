/*
 * Carries the status text of a device report together with its event type.
 */
#pragma once

#include "platform/events/Event.h"

#include <QString>

// An audio-output device report of the audio-manager extension.
class AudioManagerEvent : public platform::Event {
public:
    static inline const QString AudioManagerDeviceStatus = QStringLiteral("AUDIOMANAGER_DEVICE_STATUS");

    AudioManagerEvent(const QString& type, const QString& status, bool bubbles = false, bool cancelable = false)
        : platform::Event(type, bubbles, cancelable), _status(status), _type(type) {}

    const QString& getStatus() const { return _status; }
    const QString& getType() const { return _type; }

    // Copies the derived object, so the status is kept even where the caller holds only the base
    // type.
    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<AudioManagerEvent>(*this); }

private:
    QString _status;
    // A copy of the type given to the base, so getType can return a reference that lives as long
    // as the event.
    QString _type;
};
