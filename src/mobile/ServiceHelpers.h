#pragma once

#include <QString>
#include <functional>

// What the softphone's services (the facade and its audio handler) share: their texts come from
// the "resources" bundle, and every entry point reached from outside (a slot, an event, a timer)
// runs guarded, so that nothing it throws crosses back into Qt.

// The text of key in the "resources" bundle for the current locale.
QString resourceText(const char* key);

// Runs body; what it throws is logged as "<owner>.<where>: exception - <what>" and goes no further.
void runGuarded(const char* owner, const char* where, const std::function<void()>& body) noexcept;
