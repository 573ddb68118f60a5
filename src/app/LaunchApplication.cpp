/*
 * Delivers events through the base class and keeps an exception from leaving the delivery: it goes
 * to the static handler, or to stderr while none is set.
 */
#include "app/LaunchApplication.h"

#include <cstdio>

LaunchApplication::LaunchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void LaunchApplication::setUncaughtErrorHandler(Handler handler) { _handler = handler; }

bool LaunchApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (_handler) {
            _handler(std::current_exception());
        } else {
            try {
                // Rethrown only to sort it by type, since the outer catch has no object to read a
                // message from.
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "dorvia-mobile: uncaught error before start-up: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "dorvia-mobile: uncaught error before start-up\n");
            }
        }
        return false;
    }
}
