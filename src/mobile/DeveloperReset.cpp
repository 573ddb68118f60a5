/*
 * Wipes local data as a sequence of isolated steps, with a named list of extra steps that other
 * parts register. The order is fixed: application store, settings, registered hooks, encrypted
 * store, then the credentials in memory. A failing step is logged and does not stop those after
 * it.
 */
#include "DeveloperReset.h"

#include "AppShell.h"
#include "Preferences.h"
#include "UserCredentials.h"
#include "logging/LogHelper.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/EncryptedLocalStore.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

// A function-local static is built on first use, so a hook can be registered even during static
// initialisation of another source file.
std::vector<std::pair<QString, std::function<void()>>>& hooks() {
    static std::vector<std::pair<QString, std::function<void()>>> list;
    return list;
}

// Each step is on its own: one that fails is logged and the reset goes on with the next.
void step(const QString& name, const std::function<void()>& fn) {
    // An empty std::function is covered too: calling it throws std::bad_function_call, which is
    // logged like any other failure.
    try {
        fn();
    } catch (const std::exception& e) {
        LogHelper::error("DeveloperReset.ResetLocalData: {0} failed: {1}", name, QString::fromUtf8(e.what()));
    } catch (...) {
        LogHelper::error("DeveloperReset.ResetLocalData: {0} failed", name);
    }
}

} // namespace

void DeveloperReset::ResetLocalData() {
    LogHelper::info("DeveloperReset.ResetLocalData: Removing all local data");
    step(QStringLiteral("the application store"), [] {
        // Without a current shell there is no persistence manager to reach, so this step does
        // nothing.
        if (AppShell* shell = AppShell::current())
            if (!shell->persistenceManager().clear()) LogHelper::error("DeveloperReset.ResetLocalData: the application store could not be written");
    });
    step(QStringLiteral("Preferences.ClearSettings"), [] { Preferences::ClearSettings(); });
    // Iterating the live list would be undefined if a hook added or removed an entry, since that
    // can invalidate the vector's iterators. Changes made by a hook take effect at the next reset.
    const auto current = hooks();  // a hook may change the list
    for (const auto& [name, hook] : current) step(name, hook);
    step(QStringLiteral("the encrypted store"), [] {
        if (!platform::EncryptedLocalStore::reset()) LogHelper::error("DeveloperReset.ResetLocalData: the encrypted store could not be emptied");
    });
    // Without this the old credentials would sign in again until the process ends.
    UserCredentials::forget();
}

void DeveloperReset::setClearHook(const QString& name, std::function<void()> hook) {
    auto& list = hooks();
    for (auto& entry : list) {
        if (entry.first == name) {
            // Replacing in place keeps the step's original position: with A, B registered, setting
            // A again still runs A before B.
            entry.second = std::move(hook);
            return;
        }
    }
    list.emplace_back(name, std::move(hook));
}

void DeveloperReset::removeClearHook(const QString& name) {
    auto& list = hooks();
    // Names are unique in the list, so at most one entry goes; an unknown name changes nothing.
    std::erase_if(list, [&](const auto& entry) { return entry.first == name; });
}
