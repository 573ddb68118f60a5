/*
 * Turns a format and its arguments into one line and hands it to a logger that feeds a single file
 * target. The log method substitutes first, then creates the target and logger if they are
 * missing, so no set-up call is needed. The user probe is consulted for the level once, when the
 * target is made; a probe installed later does not change that level, and UpdateLogLevel is what
 * lifts it to Debug.
 */
#include "logging/LogHelper.h"

#include "logging/FileTarget.h"
#include "platform/logging/Log.h"

#include <exception>
#include <memory>

namespace {

const QString kCategory = QStringLiteral("com.brask.dorviamobile");

// Allocated once and never deleted, so the probe can still be read while other statics are being
// destroyed.
std::function<std::optional<bool>()>& userProbe() {
    static auto* probe = new std::function<std::optional<bool>()>;
    return *probe;
}

// No probe installed and no current user both give nullopt, so the callers handle a single unknown
// state.
std::optional<bool> currentUserDiagnostics() {
    const auto& probe = userProbe();
    return probe ? probe() : std::nullopt;
}

platform::logging::Level toPlatform(LogHelper::Level level) {
    switch (level) {
        case LogHelper::Level::Debug: return platform::logging::Level::Debug;
        case LogHelper::Level::Info: return platform::logging::Level::Info;
        case LogHelper::Level::Error: return platform::logging::Level::Error;
    }
    return platform::logging::Level::Error;
}

} // namespace

QString LogHelper::argText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    // A variant holding a null text is not a null variant to Qt, but the text is still absent.
    if (v.metaType() == QMetaType::fromType<QString>() && v.toString().isNull()) return QStringLiteral("null");
    return v.toString();
}

QString LogHelper::substitute(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 32);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('{')) {
            qsizetype j = i + 1;
            while (j < n && format.at(j).isDigit()) ++j;
            // Needs at least one digit and a closing brace; "{}" and "{x}" are copied as text.
            // Inserted arguments are not scanned again, so an argument containing "{1}" appears
            // literally.
            if (j > i + 1 && j < n && format.at(j) == QLatin1Char('}')) {
                bool ok = false;
                const int index = format.mid(i + 1, j - i - 1).toInt(&ok);
                // A number too large for int leaves ok false, and the placeholder is then copied
                // unchanged.
                if (ok && index < args.size()) {
                    out += args.at(index);
                    // Moves to the closing brace; the loop's increment then steps past it.
                    i = j;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

bool LogHelper::ensureTarget() {
    if (!_target) {
        auto target = std::make_unique<FileTarget>();
        const std::optional<bool> diagnostics = currentUserDiagnostics();
        // Only a known false restricts the target to errors. Unknown counts as Debug, so entries
        // logged before sign-in are kept.
        target->setLevel(diagnostics.has_value() && !*diagnostics ? platform::logging::Level::Error
                                                                  : platform::logging::Level::Debug);
        target->includeDate = true;
        target->includeTime = true;
        target->includeLevel = true;
        target->includeCategory = false;
        platform::logging::Log::addTarget(target.get());
        // Ownership is given up only after registration; if an earlier step throws, the target is
        // freed and _target stays null for the next attempt.
        _target = target.release();
    }
    if (!_logger) _logger = &platform::logging::Log::getLogger(kCategory);
    return true;
}

void LogHelper::log(Level level, const QString& format, const QStringList& args) noexcept {
    try {
        const QString entry = substitute(format, args);
        if (!ensureTarget()) return;
        _logger->log(toPlatform(level), entry);
    } catch (...) {
        // Logging never disturbs the caller: the entry is lost, the next one tries again.
    }
}

void LogHelper::UpdateLogLevel() noexcept {
    try {
        if (!_target) return;
        try {
            if (!currentUserDiagnostics().has_value()) info(QStringLiteral("LogHelper.UpdateLogLevel:  not set"));
            // Set before the confirming entry, which a target still at Error level would drop.
            _target->setLevel(platform::logging::Level::Debug);
            info(QStringLiteral("LogHelper.UpdateLogLevel: log level set to {0}"), QStringLiteral("DEBUG"));
        } catch (const std::exception& e) {
            error(QStringLiteral("LogHelper.UpdateLogLevel:  Error updating log level {0}-{1}"), e.what(), QStringLiteral(""));
        } catch (...) {
            error(QStringLiteral("LogHelper.UpdateLogLevel:  Error updating log level {0}-{1}"),
                  QStringLiteral("unknown error"), QStringLiteral(""));
        }
    } catch (...) {
    }
}

void LogHelper::setCurrentUserDiagnostics(std::function<std::optional<bool>()> probe) {
    userProbe() = std::move(probe);
}

void LogHelper::resetForTesting() {
    if (_target) {
        // Unregister before deleting, or the logging framework would keep a dangling pointer.
        platform::logging::Log::removeTarget(_target);
        delete _target;
        _target = nullptr;
    }
    _logger = nullptr;
    userProbe() = nullptr;
    FileTarget::resetForTesting();
}
