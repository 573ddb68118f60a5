#pragma once

#include "platform/events/Event.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

namespace platform {

// Listeners by event type. Higher priority runs first; equal priorities run in registration
// order. Adding or removing listeners during a dispatch is safe: a dispatch runs over the
// listeners present when it started, skipping those removed meanwhile. A listener registered
// with an owner is dropped when the owner is destroyed and is never called afterwards.
class EventDispatcher {
public:
    using Listener = std::function<void(Event&)>;
    using ListenerId = quint64;

    EventDispatcher() = default;
    virtual ~EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    ListenerId addEventListener(const QString& type, Listener listener, QObject* owner = nullptr,
                                int priority = 0);
    void removeEventListener(ListenerId id);
    // Removes every listener of type registered by owner.
    void removeEventListeners(const QString& type, const QObject* owner);
    bool hasEventListener(const QString& type) const;

    // Calls the listeners of event.type(); an exception from a listener is caught and logged and
    // the next listener still runs. Returns true (events here are never cancelled).
    bool dispatchEvent(Event& event);
    bool dispatchEvent(Event&& event) { return dispatchEvent(static_cast<Event&>(event)); }

private:
    struct Entry {
        ListenerId id;
        QString type;
        int priority;
        Listener fn;
        bool hasOwner;
        QPointer<QObject> owner;
        bool removed = false;
    };
    void prune();

    std::vector<std::shared_ptr<Entry>> _entries;
    ListenerId _nextId = 1;
    int _dispatching = 0;
};

} // namespace platform
