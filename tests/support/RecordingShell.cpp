/*
 * Swaps itself in as the current shell and stores each dialog request with its handler instead of
 * showing it.
 */
#include "support/RecordingShell.h"

namespace support {

// The previous shell is read in the initialiser list, before the body replaces it.
RecordingShell::RecordingShell() : _store(std::make_unique<platform::ApplicationStore>()), _previous(AppShell::current()) {
    AppShell::setCurrent(this);
}

RecordingShell::~RecordingShell() {
    // Puts the earlier shell back only if no other has been installed since.
    if (AppShell::current() == this) AppShell::setCurrent(_previous);
}

void RecordingShell::Alert(const QString& message, int autoCloseDelayMs, const QString& title) {
    alerts.push_back({message, autoCloseDelayMs, title});
}

void RecordingShell::Confirm(const QString& message, std::function<void()> onConfirm, bool showCancel,
                             const QString& confirmButtonText, const QString& cancelButtonText) {
    // Nothing is confirmed until the test calls the stored onConfirm.
    confirms.push_back({message, std::move(onConfirm), showCancel, confirmButtonText, cancelButtonText});
}

void RecordingShell::Prompt(const std::optional<QVariantList>& items, std::function<void(int, const QString&)> onReturn,
                            const QString& message, const QString& title, const QString& keyboardType) {
    prompts.push_back({items, std::move(onReturn), message, title, keyboardType});
}

platform::ApplicationStore& RecordingShell::persistenceManager() { return *_store; }

// The old store is destroyed here, so references taken earlier from persistenceManager() are no
// longer valid.
void RecordingShell::reloadStore() { _store = std::make_unique<platform::ApplicationStore>(); }

} // namespace support
