#pragma once

#include "platform/logging/Log.h"
#include "platform/logging/LogFile.h"

#include <QString>

// The client's one log target: writes every finished line into one of two files in the private
// storage, used in turn. Every line is masked, then cut, then written.
class FileTarget : public platform::logging::LineFormattedTarget {
public:
    static inline const QString LOG_PATH1 = QStringLiteral("app-storage:/eventLog1.log");
    static inline const QString LOG_PATH2 = QStringLiteral("app-storage:/eventLog2.log");

    // The longest entry written unchanged, in UTF-16 code units, the prefix included.
    static constexpr int maxLogEntrySize = 1024;
    static constexpr bool blankOutAuthorisationHeaders = true;
    // The size at which the target leaves the current file for the other one.
    static constexpr qint64 LogSizeMaxBytes = 52428800;

    // The first target of a run starts on file 1, whichever file an earlier run ended on; a
    // target made while another one lives shares that one's file.
    FileTarget();
    ~FileTarget() override;
    FileTarget(const FileTarget&) = delete;
    FileTarget& operator=(const FileTarget&) = delete;

    // The file being written; the log viewer opens it.
    static QString CurrentLogPath();

    // Empties the current file (creating it, readable by the owner only, when it is missing);
    // the live target goes on at its start. Never throws; file errors are swallowed.
    void clear() noexcept;

    // Test-only: the next target starts a new run.
    static void resetForTesting() { _currentLogPath = 1; }

    // The framework's entry point stays callable beside the private write of one entry.
    using platform::logging::LineFormattedTarget::write;

protected:
    void internalLog(const QString& line) override;

private:
    void switchLogs();
    void write(const QString& entry);
    bool openCurrent();

    static inline int _currentLogPath = 1;
    static inline FileTarget* _live = nullptr;  // the first target of the run, while it lives
    platform::logging::LogFile _log;  // the current file, held open for appending
};
