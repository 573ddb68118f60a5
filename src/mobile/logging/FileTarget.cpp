#include "logging/FileTarget.h"

#include "logging/SecretMask.h"

#include "platform/runtime/Storage.h"

#include <QByteArray>
#include <QFile>

namespace {

const QString kTruncated = QStringLiteral("[TRUNCATED]");

} // namespace

FileTarget::FileTarget() {
    // The first target of a run starts on file 1; a further one (the diagnostics screen's, say)
    // joins the run of the live one and must not move it back to file 1 while file 2 is in use.
    if (_live) return;
    _live = this;
    _currentLogPath = 1;
}

FileTarget::~FileTarget() {
    if (_live == this) _live = nullptr;
}

QString FileTarget::CurrentLogPath() { return _currentLogPath == 1 ? LOG_PATH1 : LOG_PATH2; }

void FileTarget::clear() noexcept {
    try {
        // The held handles may belong to a file that was deleted meanwhile; the next entry opens
        // the file this leaves behind. The live target's handle is the one entries go through,
        // whichever target was asked.
        _log.close();
        if (_live) _live->_log.close();
        platform::logging::LogFile::truncate(platform::Storage::resolve(CurrentLogPath()));
    } catch (...) {
    }
}

void FileTarget::internalLog(const QString& line) {
    QString entry = blankOutAuthorisationHeaders ? SecretMask::apply(line) : line;
    if (entry.size() > maxLogEntrySize) {
        entry.truncate(maxLogEntrySize);
        entry += kTruncated;
    }
    write(entry);
}

bool FileTarget::openCurrent() {
    return _log.open(platform::Storage::resolve(CurrentLogPath()));
}

void FileTarget::switchLogs() {
    _log.close();
    _currentLogPath = _currentLogPath == 1 ? 2 : 1;
    if (QFile::exists(platform::Storage::resolve(CurrentLogPath()))) clear();
}

void FileTarget::write(const QString& entry) {
    try {
        // One look at the open file per entry tells both whether it was deleted (the
        // diagnostics screen may do so at any time; the entry then creates it again) and
        // whether it has reached the limit.
        if (_log.isOpen()) {
            const qint64 size = _log.linkedSize();
            if (size < 0) {
                _log.close();
            } else if (size >= LogSizeMaxBytes) {
                switchLogs();
            }
        }
        if (!_log.isOpen()) {
            if (!openCurrent()) return;
            if (_log.linkedSize() >= LogSizeMaxBytes) {
                // A file left full by an earlier run.
                switchLogs();
                if (!openCurrent()) return;
            }
        }
        QByteArray bytes = entry.toUtf8();
        bytes += '\n';
        // A failed write loses that entry only; the next one opens the file again.
        if (!_log.append(bytes)) _log.close();
    } catch (...) {
    }
}
