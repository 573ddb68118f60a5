#pragma once

#include "AppShell.h"
#include "platform/storage/ApplicationStore.h"

#include <QString>
#include <memory>
#include <vector>

namespace support {

// Stands in for Main where core services reach it: records every alert, confirmation and prompt
// (keeping their handlers, so a test can answer them) and owns the application store. Installs
// itself as the current shell while it lives.
class RecordingShell : public AppShell {
public:
    struct AlertCall {
        QString message;
        int autoCloseDelayMs;
        QString title;
    };
    struct ConfirmCall {
        QString message;
        std::function<void()> onConfirm;
        bool showCancel;
        QString confirmButtonText;
        QString cancelButtonText;
    };
    struct PromptCall {
        std::optional<QVariantList> items;
        std::function<void(int, const QString&)> onReturn;
        QString message;
        QString title;
        QString keyboardType;
    };

    RecordingShell();
    ~RecordingShell() override;
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    void Alert(const QString& message, int autoCloseDelayMs, const QString& title) override;
    void Confirm(const QString& message, std::function<void()> onConfirm, bool showCancel,
                 const QString& confirmButtonText, const QString& cancelButtonText) override;
    void Prompt(const std::optional<QVariantList>& items, std::function<void(int, const QString&)> onReturn,
                const QString& message, const QString& title, const QString& keyboardType) override;
    platform::ApplicationStore& persistenceManager() override;
    void showCallTab() override { ++callTabShown; }
    void showHomepageTab(int) override { ++homepageShown; }

    // A new application store read from disk, as the next process would find it.
    void reloadStore();

    std::vector<AlertCall> alerts;
    std::vector<ConfirmCall> confirms;
    std::vector<PromptCall> prompts;
    int callTabShown = 0;
    int homepageShown = 0;

private:
    std::unique_ptr<platform::ApplicationStore> _store;
    AppShell* _previous;
};

} // namespace support
