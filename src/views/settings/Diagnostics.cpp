/*
 * Lets the user set the diagnostics flag and the log size limit, and view, clear or upload the two
 * log files. Each activation builds new view data from the user and the preferences, and a change
 * tracker from that; the rows write into the view data, and Back asks the tracker whether to
 * prompt. Save checks the size, stores the settings locally and tells the server, whose answer
 * closes the screen through _crSave. An upload packs the logs and a text summary, all masked, into
 * one ZIP archive and reports through _crUpload.
 */
#include "views/settings/Diagnostics.h"

#include "Main.h"
#include "Preferences.h"
#include "ServerSettings.h"
#include "User.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "dto/ClientDeviceInfo.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "logging/MaskedLogReader.h"
#include "platform/runtime/Capabilities.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/zip/ZipWriter.h"
#include "util/ChangeTracker.h"
#include "utility/Utility.h"
#include "enums/ViewTransitionTypes.h"
#include "validators/LogSizeValidator.h"
#include "viewModels/DiagnosticsViewData.h"
#include "views/settings/LogsView.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSpacerItem>
#include <QSysInfo>
#include <cmath>
#include <stdexcept>

namespace {

const QString TAG = QStringLiteral("Diagnostics");
constexpr double BYTES_PER_MEGABYTE = 1048576.0;
// The cap also keeps the byte count well within an int: 100 times 1048576 is 104857600.
constexpr double MAX_MEGABYTES = 100;

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// A free function because the constructor calls it from its initialiser list, where the screen is
// not yet complete. The row has no parent here; the constructor hands it to the content layout.
ConfigItem* makeRow(const char* name, int mode, const char* captionKey) {
    auto* row = new ConfigItem;
    row->setObjectName(QString::fromLatin1(name));
    row->setMode(mode);
    row->setLabel(text(captionKey));
    row->setStyleName(QStringLiteral("itemRow"));
    if (mode == ConfigItemMode::Button) {
        row->setLabelStyle(QStringLiteral("button"));
        row->setIsReadOnly(true);
    }
    return row;
}

// Only a null string is replaced, an empty one stays empty, so the report tells a value that is
// absent from one that is blank.
QString orNull(const QString& value) { return value.isNull() ? QStringLiteral("null") : value; }

// One of the two files is enough.
bool logExists() {
    return QFile::exists(platform::Storage::resolve(FileTarget::LOG_PATH1)) ||
           QFile::exists(platform::Storage::resolve(FileTarget::LOG_PATH2));
}

} // namespace

// Creates and connects the controls once. They hold no settings until onViewActivated runs, which
// happens again on every activation.
Diagnostics::Diagnostics()
    : _btnBack(new platform::Button), _btnSave(new platform::Button(text("Settings_Save"))),
      _cfgDiagnostics(makeRow("cfgDiagnostics", ConfigItemMode::Toggle, "Diagnostics_Enabled")),
      _cfgLogSize(makeRow("cfgLogSize", ConfigItemMode::TextBox, "Diagnostics_LogSize")),
      _lblLogSizeError(new platform::Label), _logSizeNote(new QWidget),
      _btnViewLogs(makeRow("btnViewLogs", ConfigItemMode::Button, "Diagnostics_ViewLogs")),
      _btnClearLogs(makeRow("btnClearLogs", ConfigItemMode::Button, "Diagnostics_ClearLogs")),
      _btnSendLogs(makeRow("btnSendLogs", ConfigItemMode::Button, "Diagnostics_SendLogs")),
      _btnViewInfo(makeRow("btnViewInfo", ConfigItemMode::Button, "Diagnostics_ViewDeviceInfo")) {
    setObjectName(TAG);
    setTitle(text("Diagnostics"));
    setTabBarVisible(false);

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + text("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Back(); }, this);
    setNavigationContent({_btnBack});
    _btnSave->setObjectName(QStringLiteral("btnSave"));
    _btnSave->setStyleName(QStringLiteral("actionBarButton"));
    _btnSave->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Save(); }, this);
    setActionContent({_btnSave});

    contentLayout()->addWidget(_cfgDiagnostics);
    _cfgLogSize->setSoftKeyboardType(QStringLiteral("decimalpad"));
    _cfgLogSize->setMaxChars(12);
    contentLayout()->addWidget(_cfgLogSize);
    // The size row's message, under it, taking room only while it shows.
    _lblLogSizeError->setObjectName(QStringLiteral("lblLogSizeError"));
    _lblLogSizeError->setStyleName(QStringLiteral("itemRow error"));
    _lblLogSizeError->setMaxDisplayedLines(0);
    _lblLogSizeError->setStyle(QStringLiteral("fontSize"), 24);
    auto* noteLayout = new platform::VerticalLayout(_logSizeNote);
    noteLayout->setPaddings(platform::DesignMetrics::px(30), platform::DesignMetrics::px(10), platform::DesignMetrics::px(30),
                            platform::DesignMetrics::px(6));
    noteLayout->setCrossAlign(platform::BoxLayout::Align::Justify);
    noteLayout->addWidget(_lblLogSizeError);
    // The box is hidden rather than the label alone, since its paddings would otherwise still take
    // up room.
    _logSizeNote->hide();
    contentLayout()->addWidget(_logSizeNote);
    contentLayout()->addWidget(_btnViewLogs);
    contentLayout()->addWidget(_btnClearLogs);
    contentLayout()->addWidget(_btnSendLogs);
    contentLayout()->addWidget(_btnViewInfo);
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    _sizeValidator = std::make_unique<LogSizeValidator>();
    // These two listeners only drive the message under the row. Save makes its own decision from
    // the event that validate returns.
    _sizeValidator->addEventListener(QString::fromLatin1(ValidationResultEvent::INVALID), [this](platform::Event& e) {
        _lblLogSizeError->setText(static_cast<ValidationResultEvent&>(e).message());
        _logSizeNote->show();
    }, this);
    _sizeValidator->addEventListener(QString::fromLatin1(ValidationResultEvent::VALID), [this](platform::Event&) {
        _lblLogSizeError->setText(QString());
        _logSizeNote->hide();
    }, this);

    connect(_cfgDiagnostics, &ConfigItem::isCheckedChanged, this, [this] {
        // There is no view data before the first activation, and a change arriving then is
        // ignored.
        if (_viewData) _viewData->setdiagnosticsEnabled(_cfgDiagnostics->isChecked());
    });
    connect(_cfgLogSize, &ConfigItem::valueChanged, this, [this] {
        // Keeps the text exactly as typed, even when it is no number. It is not checked here but
        // on activation and in Save.
        if (_viewData) _viewData->setmaxMegaBytes(_cfgLogSize->value().toString());
    });
    _btnViewLogs->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        Main::Instance().LoadView(platform::ViewClass::of<LogsView>(), {}, ViewTransitionTypes::SlideHorizontally);
    }, this);
    _btnClearLogs->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { clearLogs_click(); }, this);
    _btnSendLogs->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { sendLogs_click(); }, this);
    _btnViewInfo->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { viewDeviceInfo_click(); }, this);

    // The only place where a successful Save closes the screen: it stays open, under the loading
    // display, until the server has answered.
    _crSave.result = [this](const platform::net::ResultEvent&) {
        HideLoading();
        Main::Instance().PopViewFromActiveTab();
    };
    // The preferences have already been written locally by now. The screen stays open, so the user
    // can press Save again or go back.
    _crSave.fault = [this](const platform::net::FaultEvent& fault) {
        HideLoading();
        WCF::HandleError(fault);
    };
    // Unlike a finished Save, a finished upload leaves the screen open; its message is given 5000
    // milliseconds.
    _crUpload.result = [this](const platform::net::ResultEvent&) {
        HideLoading();
        Main::Instance().Alert(text("LogFilesUploaded"), UPLOADED_ALERT_MILLISECONDS);
    };
    _crUpload.fault = [this](const platform::net::FaultEvent& fault) {
        HideLoading();
        WCF::HandleError(fault);
    };

    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) { onViewActivated(); }, this);
}

// Defined here, where ChangeTracker and LogSizeValidator are complete types; the header only
// declares them, and the unique_ptr members could not delete them there.
Diagnostics::~Diagnostics() = default;

// The flag comes from the signed-in user and the size from the preferences. Both must be in the
// view data before the tracker is made from it, or the loaded values would count as changes.
void Diagnostics::onViewActivated() {
    // Null on the first activation, where delete does nothing. A pointer taken from viewData() is
    // not valid beyond the next activation.
    delete _viewData;
    _viewData = new DiagnosticsViewData(this);
    const User* user = User::CurrentUser();
    // Without a signed-in user the flag shows as off.
    _viewData->setdiagnosticsEnabled(user && user->DiagnosticsEnabled());
    _viewData->setmaxMegaBytes(
        DiagnosticsViewData::megaBytesText(Preferences::GetCurrentPreferences(TAG).LogSizeMaxBytes));
    _changeTracker = std::make_unique<ChangeTracker>(_viewData);
    showViewData();
    // Brings the message in line with the loaded size, so an error left from an earlier visit does
    // not stay under a valid value.
    _sizeValidator->validate(_viewData->maxMegaBytes());
    toggleButtons();
}

// Filling the rows sends the values back through their change handlers, into the view data they
// came from, so nothing is altered.
void Diagnostics::showViewData() {
    _cfgDiagnostics->setIsChecked(_viewData->diagnosticsEnabled());
    _cfgLogSize->setValue(_viewData->maxMegaBytes());
    _btnViewInfo->setVisible(_viewData->canViewDeviceInfo());
}

// Run on activation and after clearing. The send row is left out on purpose of the check: an
// archive can be built without any log, as it still holds the information file.
void Diagnostics::toggleButtons() {
    const bool any = logExists();
    _btnClearLogs->setEnabled(any);
    _btnViewLogs->setEnabled(any);
}

// With unsaved changes the prompt decides: its first handler saves, its second leaves without
// saving. Choosing to save can still keep the user here, when Save refuses the size.
void Diagnostics::Back() {
    if (_viewData && _changeTracker && _changeTracker->HasChanged(_viewData)) {
        Main::Instance().DiscardPrompt(text("DiscardChangesWarning"), [this](platform::Event&) { Save(); },
                                       [](platform::Event&) { Main::Instance().PopViewFromActiveTab(); });
        return;
    }
    Main::Instance().PopViewFromActiveTab();
}

void Diagnostics::Save() {
    if (!_viewData) return;
    LogHelper::info(QStringLiteral("Diagnostics.Save"));
    // A size that is no positive number is refused here, before anything is written.
    const std::optional<double> typed = LogSizeValidator::parse(_viewData->maxMegaBytes());
    // validate stands left of the || so that it runs on every Save and sets or clears the message.
    // The test of typed protects the dereference further down.
    if (_sizeValidator->validate(_viewData->maxMegaBytes()).type() == QLatin1String(ValidationResultEvent::INVALID) || !typed)
        return;
    ShowLoading();
    double megaBytes = *typed;
    // A typed 250 becomes 100 in the stored value, the view data and the row alike, so the screen
    // shows what is really saved.
    if (megaBytes > MAX_MEGABYTES) {
        megaBytes = MAX_MEGABYTES;
        _viewData->setmaxMegaBytes(QStringLiteral("100"));
        _cfgLogSize->setValue(_viewData->maxMegaBytes());
    }
    const bool enabled = _viewData->diagnosticsEnabled();
    // A reference to the current preferences, not a copy: the assignments below take effect at
    // once, and SaveToPersistence then writes them out.
    Preferences& prefs = Preferences::GetCurrentPreferences(TAG);
    prefs.EnableDebugLogging = enabled;
    // Fractions are allowed and the byte count is rounded down: 2.5 gives 2621440, and 0.3 gives
    // 314572 from 314572.8.
    prefs.LogSizeMaxBytes = static_cast<int>(std::floor(megaBytes * BYTES_PER_MEGABYTE));
    Preferences::SaveToPersistence(TAG);
    if (User* user = User::CurrentUser()) user->setDiagnosticsEnabled(enabled);
    // Takes no argument, so the new flag has to be in place in the preferences and the user before
    // this call.
    LogHelper::UpdateLogLevel();
    if (const WCF::Token token = WCF::Instance().SetMobileDiagnostics(enabled)) token->addResponder(_crSave);
}

void Diagnostics::clearLogs_click() {
    Main::Instance().Confirm(text("DeleteLogFilesPrompt"), [this](platform::Event&) { clearLogs(); });
}

// A file that is missing is no error, and one that cannot be deleted is logged without stopping
// the other. The rows are then set from what is really on disk, so they stay enabled if a log
// remains.
void Diagnostics::clearLogs() {
    for (const QString& log : {FileTarget::LOG_PATH1, FileTarget::LOG_PATH2}) {
        const QString path = platform::Storage::resolve(log);
        if (QFile::exists(path) && !QFile::remove(path)) LogHelper::error(QStringLiteral("Diagnostics.clearLogs: {0} not deleted"), log);
    }
    toggleButtons();
}

void Diagnostics::sendLogs_click() {
    Main::Instance().Confirm(text("UploadLogFilesPrompt"), [this](platform::Event&) { sendLogs(); });
}

void Diagnostics::sendLogs() {
    // The row is disabled only while the archive is being built. The loading display lasts longer
    // and is taken down by _crUpload.
    _btnSendLogs->setEnabled(false);
    ShowLoading();
    QByteArray archive;
    try {
        archive = buildArchive();
    } catch (...) {
        // Nothing is sent and nothing is said; the application's handler logs why. The row and
        // the screen are given back, so the user can try again.
        HideLoading();
        _btnSendLogs->setEnabled(true);
        // The catch accepts every type of exception and has no name for it, so current_exception
        // passes it on; that works only inside this block.
        platform::NativeApplication::reportUncaughtError(QStringLiteral("Diagnostics.sendLogs"), std::current_exception());
        return;
    }
    if (const WCF::Token token = WCF::Instance().SendLogFile(archive)) token->addResponder(_crUpload);
    _btnSendLogs->setEnabled(true);
}

// Logs that do not exist are skipped, so with neither present the archive holds the information
// file alone.
QByteArray Diagnostics::buildArchive() {
    platform::ZipWriter zip;
    const struct {
        QString path;
        QString entry;
    } logs[] = {{FileTarget::LOG_PATH1, QStringLiteral("Log1.txt")}, {FileTarget::LOG_PATH2, QStringLiteral("Log2.txt")}};
    for (const auto& log : logs) {
        const QString path = platform::Storage::resolve(log.path);
        if (!QFileInfo::exists(path)) continue;
        // Opened now, so that a log that cannot be read ends the upload before anything is sent.
        auto reader = std::make_shared<MaskedLogReader>(path);
        // The callback shares ownership of the reader, which therefore stays open after this loop
        // pass, for as long as the archive holds the callback.
        zip.add(log.entry, [reader](char* buffer, qint64 max) { return reader->read(buffer, max); });
    }
    const QByteArray info = diagnosticInfo();
    QSaveFile file(platform::Storage::resolve(INFO_FILE));
    // The chain stops at the first step that fails, a short write included. QSaveFile replaces the
    // target only on commit, so a failure leaves an earlier information file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(info) != info.size() || !file.commit())
        throw std::runtime_error(QString("cannot write " + INFO_FILE + ": " + file.errorString()).toStdString());
    // Adds the bytes already in memory; the file just written is not read back.
    zip.add(QStringLiteral("Diagnostic Info.txt"), info);
    return zip.finish();
}

// Collects the values as they are at the time of the call. There may be no signed-in user, in
// which case the user ID reads "null".
QByteArray Diagnostics::diagnosticInfo() {
    const ClientDeviceInfo device;
    const Preferences& prefs = Preferences::GetCurrentPreferences(TAG);
    ServerSettings& server = ServerSettings::Instance();
    const User* user = User::CurrentUser();
    // The rows of dashes are as long as the headings above them: 15 for DIAGNOSTIC INFO and 8 for
    // SETTINGS.
    QStringList lines{
        QStringLiteral("DIAGNOSTIC INFO"),
        QString(15, QLatin1Char('-')),
        QStringLiteral("ClientID: ") + orNull(device.ClientID),
        QStringLiteral("OS string: ") + orNull(device.OSString),
        QStringLiteral("Manufacturer: ") + orNull(platform::PlatformProfile::manufacturer()),
        QStringLiteral("Screen: %1x%2 @ %3 dpi")
            .arg(platform::Capabilities::screenResolutionX())
            .arg(platform::Capabilities::screenResolutionY())
            .arg(platform::Capabilities::screenDPI()),
        QStringLiteral("Client version: ") + orNull(device.ClientVersion),
        QStringLiteral("Runtime: Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral(" on ") + QSysInfo::prettyProductName(),
        QStringLiteral("Runtime version: ") + QString::fromLatin1(qVersion()),
        QStringLiteral("Server version: ") + orNull(server.Version()),
        QStringLiteral("Site ID: ") + orNull(server.SiteID()),
        QString(),
        QString(),
        QStringLiteral("SETTINGS"),
        QString(8, QLatin1Char('-')),
    };
    if (prefs.IsDevModeEnabled) lines << QStringLiteral("Developer Mode is enabled!");
    lines << QStringLiteral("Host: ") + orNull(prefs.Host) << QStringLiteral("Remote host: ") + orNull(prefs.RemoteHost)
          << QStringLiteral("User ID: ") + orNull(user ? user->ID() : QString()) << QStringLiteral("Session ID: ")
          << QStringLiteral("Background mode: ") + (prefs.UseBackgroundRunningMode ? QStringLiteral("ON") : QStringLiteral("OFF"));
    QByteArray out;
    for (const QString& line : lines) out += line.toUtf8() + "\r\n";
    // Masking comes last, over the joined text, so every line passes through it, including the
    // optional developer mode line.
    return MaskedLogReader::mask(out);
}

void Diagnostics::viewDeviceInfo_click() {
    try {
        Utility utility;
        const std::optional<DeviceInfo> info = utility.getDeviceInfo();
        // Turns a missing description into an exception, so that it takes the same way as a failed
        // read: one log entry and one alert with the reason.
        if (!info) throw std::runtime_error("the device gave no description");
        const QString message = QStringLiteral("DEVICE PROPERTIES:\n\n") + QStringLiteral("brand: ") + info->brand +
                                QStringLiteral("\ndevice: ") + info->device + QStringLiteral("\nmanufacturer: ") + info->manufacturer +
                                QStringLiteral("\nmodel: ") + info->model + QStringLiteral("\nproduct: ") + info->product +
                                QStringLiteral("\nosName: ") + info->osName + QStringLiteral("\nosVersion: ") + info->osVersion +
                                QStringLiteral("\ncodename: ") + info->codename + QStringLiteral("\napiLevel: ") +
                                QString::number(info->apiLevel) + QStringLiteral("\napiCodename: ") + info->apiCodename +
                                QStringLiteral("\n");
        Main::Instance().Alert(message);
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        LogHelper::error(QStringLiteral("Error reading device info: {0}"), why);
        Main::Instance().Alert(QStringLiteral("Unable to read device info: ") + why);
    }
}
