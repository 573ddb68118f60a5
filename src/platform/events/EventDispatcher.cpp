/*
 * Keeps all listeners in one list sorted by priority and calls those that match an event's type.
 * Removal only marks an entry; prune erases marked and ownerless-by-destruction entries once no
 * dispatch, nested ones included, is running. Nothing here takes a lock, so calls on one
 * dispatcher must not overlap across threads.
 */
#include "platform/events/EventDispatcher.h"

#include "platform/runtime/NativeApplication.h"

#include <algorithm>
#include <exception>

namespace platform {

EventDispatcher::ListenerId EventDispatcher::addEventListener(const QString& type, Listener listener,
                                                              QObject* owner, int priority) {
    auto entry = std::make_shared<Entry>();
    entry->id = _nextId++;
    entry->type = type;
    entry->priority = priority;
    entry->fn = std::move(listener);
    // A QPointer whose object was destroyed reads null, just like one never set; this flag tells
    // the two apart.
    entry->hasOwner = owner != nullptr;
    entry->owner = owner;
    // Keep the list sorted: after every entry of the same or higher priority.
    auto pos = std::find_if(_entries.begin(), _entries.end(),
                            [&](const std::shared_ptr<Entry>& e) { return e->priority < priority; });
    // With priorities 5, 0, 0 in the list, a new 3 goes after the 5 and a new 0 goes last.
    _entries.insert(pos, std::move(entry));
    return _nextId - 1;
}

void EventDispatcher::removeEventListener(ListenerId id) {
    for (auto& e : _entries)
        if (e->id == id) e->removed = true;
    prune();
}

// A null owner does not remove listeners registered without one, because hasOwner must be set.
void EventDispatcher::removeEventListeners(const QString& type, const QObject* owner) {
    for (auto& e : _entries)
        if (e->type == type && e->hasOwner && e->owner == owner) e->removed = true;
    prune();
}

bool EventDispatcher::hasEventListener(const QString& type) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const std::shared_ptr<Entry>& e) {
        return !e->removed && e->type == type && (!e->hasOwner || e->owner);
    });
}

void EventDispatcher::prune() {
    if (_dispatching > 0) return;
    std::erase_if(_entries, [](const std::shared_ptr<Entry>& e) { return e->removed || (e->hasOwner && !e->owner); });
}

bool EventDispatcher::dispatchEvent(Event& event) {
    // Shared pointers keep each entry and its function alive while it runs, and listeners added
    // meanwhile wait for the next dispatch.
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (auto& e : _entries)
        if (e->type == event.type()) snapshot.push_back(e);
    ++_dispatching;
    for (auto& e : snapshot) {
        if (e->removed || (e->hasOwner && !e->owner)) continue;
        // Catching everything also keeps _dispatching balanced; an escaping exception would skip
        // the decrement and prune would never erase again.
        try {
            e->fn(event);
        } catch (...) {
            NativeApplication::reportUncaughtError(
                QStringLiteral("EventDispatcher.dispatchEvent: exception in listener of ") + event.type(),
                std::current_exception());
        }
        if (event.isImmediatePropagationStopped()) break;
    }
    --_dispatching;
    prune();
    return true;
}

} // namespace platform
