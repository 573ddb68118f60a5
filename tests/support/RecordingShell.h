#pragma once

#include "AppShell.h"
#include "platform/storage/ApplicationStore.h"

#include <QString>
#include <memory>
#include <vector>

namespace support {

// Stands in for Main where core services reach it: records every alert and owns the application
// store. Installs itself as the current shell while it lives.
class RecordingShell : public AppShell {
public:
    struct AlertCall {
        QString message;
        int autoCloseDelayMs;
        QString title;
    };

    RecordingShell();
    ~RecordingShell() override;
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    void Alert(const QString& message, int autoCloseDelayMs, const QString& title) override;
    platform::ApplicationStore& persistenceManager() override;

    // A new application store read from disk, as the next process would find it.
    void reloadStore();

    std::vector<AlertCall> alerts;

private:
    std::unique_ptr<platform::ApplicationStore> _store;
    AppShell* _previous;
};

} // namespace support
