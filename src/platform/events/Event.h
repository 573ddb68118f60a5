#pragma once

#include <QString>
#include <memory>

namespace platform {

// A plain event: a type text and whatever fields a subclass adds. Events never bubble and are
// not cancellable; a listener may stop the remaining listeners of the same dispatch.
class Event {
public:
    explicit Event(QString type, bool bubbles = false, bool cancelable = false)
        : _type(std::move(type)), _bubbles(bubbles), _cancelable(cancelable) {}
    virtual ~Event() = default;
    // A copy is a new event: a stop made by a listener of the original is not carried over, so a
    // clone raised again reaches every listener.
    Event(const Event& other) : _type(other._type), _bubbles(other._bubbles), _cancelable(other._cancelable) {}
    Event& operator=(const Event& other) {
        _type = other._type;
        _bubbles = other._bubbles;
        _cancelable = other._cancelable;
        _stopped = false;
        return *this;
    }

    const QString& type() const { return _type; }
    bool bubbles() const { return _bubbles; }
    bool cancelable() const { return _cancelable; }

    void stopImmediatePropagation() { _stopped = true; }
    bool isImmediatePropagationStopped() const { return _stopped; }

    // A copy with the same type and fields; subclasses return their own type.
    virtual std::unique_ptr<Event> clone() const { return std::make_unique<Event>(*this); }

private:
    QString _type;
    bool _bubbles;
    bool _cancelable;
    bool _stopped = false;
};

} // namespace platform
