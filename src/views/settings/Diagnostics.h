#pragma once

#include "platform/net/Responder.h"
#include "views/BaseView.h"

#include <QByteArray>
#include <QString>
#include <memory>

class ChangeTracker;
class ConfigItem;
class DiagnosticsViewData;
class LogSizeValidator;

namespace platform {
class Button;
class Label;
}

// Where the user looks after the application's logs: the account's diagnostics flag and the
// log size (committed with Save), the log viewer, clearing both logs, and sending both with a
// summary of the device, the server and the settings to the server as one ZIP archive; in
// developer mode on Android, the device properties. Everything is read again on each activation.
class Diagnostics : public BaseView {
    Q_OBJECT
public:
    static inline const QString INFO_FILE = QStringLiteral("app-storage:/Diagnostic Info.txt");
    static constexpr int UPLOADED_ALERT_MILLISECONDS = 5000;

    Diagnostics();
    ~Diagnostics() override;

    void Back();
    void Save();

    // The upload archive as sendLogs builds it (Log1.txt, Log2.txt when present, then
    // Diagnostic Info.txt, all masked); writes the information file. Throws when a log cannot
    // be read or the information file cannot be written.
    static QByteArray buildArchive();
    // The information file's text: UTF-8 without a byte-order mark, every line ended by CR LF.
    static QByteArray diagnosticInfo();

    DiagnosticsViewData* viewData() const { return _viewData; }
    ConfigItem* cfgDiagnostics() const { return _cfgDiagnostics; }
    ConfigItem* cfgLogSize() const { return _cfgLogSize; }
    platform::Label* lblLogSizeError() const { return _lblLogSizeError; }
    ConfigItem* btnViewLogs() const { return _btnViewLogs; }
    ConfigItem* btnClearLogs() const { return _btnClearLogs; }
    ConfigItem* btnSendLogs() const { return _btnSendLogs; }
    ConfigItem* btnViewInfo() const { return _btnViewInfo; }
    platform::Button* btnSave() const { return _btnSave; }
    platform::Button* btnBack() const { return _btnBack; }

    void clearLogs_click();
    void sendLogs_click();
    void viewDeviceInfo_click();

private:
    void onViewActivated();
    void toggleButtons();
    void clearLogs();
    void sendLogs();
    void showViewData();

    DiagnosticsViewData* _viewData = nullptr;
    std::unique_ptr<ChangeTracker> _changeTracker;
    std::unique_ptr<LogSizeValidator> _sizeValidator;
    platform::net::Responder _crSave;
    platform::net::Responder _crUpload;

    platform::Button* _btnBack;
    platform::Button* _btnSave;
    ConfigItem* _cfgDiagnostics;
    ConfigItem* _cfgLogSize;
    platform::Label* _lblLogSizeError;
    QWidget* _logSizeNote;
    ConfigItem* _btnViewLogs;
    ConfigItem* _btnClearLogs;
    ConfigItem* _btnSendLogs;
    ConfigItem* _btnViewInfo;
};
