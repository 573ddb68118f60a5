#pragma once

#include "platform/runtime/NativeApplication.h"

#include <exception>

namespace platform {

// The application object of the process (QApplication or QGuiApplication) with one more dispatch
// point guarded: whatever escapes an event's delivery, a slot called from the event loop
// included, goes to the last-resort handler and the loop goes on.
template <class Base>
class GuardedApplication : public Base {
public:
    GuardedApplication(int& argc, char** argv) : Base(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            NativeApplication::reportUncaughtError(QStringLiteral("QApplication.notify"), std::current_exception());
            return false;
        }
    }
};

} // namespace platform
