#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

// What a screen test does as the user would: read a text of the shipped bundle, tap a control,
// find the popup that is open.
namespace support {

inline QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// A tap, as the toolkit's controls hear it.
inline void click(QObject* target) {
    auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target);
    ASSERT_NE(dispatcher, nullptr);
    dispatcher->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
}

// The popup of this type that is open and not on its way out, if any.
template <class T>
T* openPopup() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<T*>(w); p && p->isOpen() && !p->isClosing()) return p;
    return nullptr;
}

} // namespace support
