#include "support/RecordingShell.h"

namespace support {

RecordingShell::RecordingShell() : _store(std::make_unique<platform::ApplicationStore>()), _previous(AppShell::current()) {
    AppShell::setCurrent(this);
}

RecordingShell::~RecordingShell() {
    if (AppShell::current() == this) AppShell::setCurrent(_previous);
}

void RecordingShell::Alert(const QString& message, int autoCloseDelayMs, const QString& title) {
    alerts.push_back({message, autoCloseDelayMs, title});
}

platform::ApplicationStore& RecordingShell::persistenceManager() { return *_store; }

void RecordingShell::reloadStore() { _store = std::make_unique<platform::ApplicationStore>(); }

} // namespace support
