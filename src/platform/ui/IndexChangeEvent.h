#pragma once

#include "platform/ui/CancelableEvent.h"

namespace platform {

// "changing" (cancelable, before a selection moves) and "change" (after it moved), raised by
// the tabbed navigator, button bars and lists.
class IndexChangeEvent : public CancelableEvent {
public:
    static inline const QString CHANGING = QStringLiteral("changing");
    static inline const QString CHANGE = QStringLiteral("change");

    IndexChangeEvent(QString type, int oldIndex, int newIndex, bool cancelable = false)
        : CancelableEvent(std::move(type), false, cancelable), _oldIndex(oldIndex), _newIndex(newIndex) {}

    int oldIndex() const { return _oldIndex; }
    int newIndex() const { return _newIndex; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<IndexChangeEvent>(*this); }

private:
    int _oldIndex;
    int _newIndex;
};

} // namespace platform
