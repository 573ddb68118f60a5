/*
 * Fetches texts from one fixed bundle and runs callables behind a catch-all that turns exceptions
 * into log entries.
 */
#include "ServiceHelpers.h"

#include "logging/LogHelper.h"
#include "platform/ui/ResourceManager.h"

#include <exception>

QString resourceText(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// Being noexcept, this ends the process if an exception leaves a handler itself, for example one
// thrown while logging.
void runGuarded(const char* owner, const char* where, const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("{0}.{1}: exception - {2}"), QString::fromLatin1(owner), QString::fromLatin1(where),
                         QString::fromUtf8(e.what()));
    } catch (...) {
        LogHelper::error(QStringLiteral("{0}.{1}: exception - unknown"), QString::fromLatin1(owner), QString::fromLatin1(where));
    }
}
