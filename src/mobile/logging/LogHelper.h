#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <type_traits>

class FileTarget;
namespace platform::logging {
class Logger;
}

// The client's one logging facade. Entries are formatted with positional placeholders
// ({0}, {1}, ...) and written under the category "com.brask.dorviamobile" into the one
// FileTarget of the process, made by the first entry. Never throws.
class LogHelper {
public:
    enum class Level { Debug, Info, Error };

    template <typename... Args>
    static void info(const QString& format, const Args&... args) noexcept {
        try {
            log(Level::Info, format, {argText(args)...});
        } catch (...) {
        }
    }
    template <typename... Args>
    static void debug(const QString& format, const Args&... args) noexcept {
        try {
            log(Level::Debug, format, {argText(args)...});
        } catch (...) {
        }
    }
    template <typename... Args>
    static void error(const QString& format, const Args&... args) noexcept {
        try {
            log(Level::Error, format, {argText(args)...});
        } catch (...) {
        }
    }

    // From the first call on, entries of every level are written. Does nothing before the
    // first entry has made the target.
    static void UpdateLogLevel() noexcept;

    // How the level learns about the signed-in user: the probe answers nothing when there is
    // no current user, else that user's DiagnosticsEnabled. The user record installs it.
    static void setCurrentUserDiagnostics(std::function<std::optional<bool>()> probe);

    // Test-only: drops the target and the logger as if the process had ended, so that the
    // next entry starts a new run on file 1; also forgets the user probe.
    static void resetForTesting();

    // Replaces every {i} with args[i]; a placeholder without an argument stays as it is.
    static QString substitute(const QString& format, const QStringList& args);
    static void log(Level level, const QString& format, const QStringList& args) noexcept;

    // The text form of one argument; a null text, a null pointer and an invalid variant print "null".
    static QString argText(const QString& v) { return v.isNull() ? QStringLiteral("null") : v; }
    static QString argText(const char* v) { return v ? QString::fromUtf8(v) : QStringLiteral("null"); }
    static QString argText(std::nullptr_t) { return QStringLiteral("null"); }
    static QString argText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString argText(const QVariant& v);
    template <typename T>
        requires std::is_arithmetic_v<T>
    static QString argText(T v) {
        return QString::number(v);
    }
    template <typename T>
        requires(!std::is_arithmetic_v<T> && std::is_constructible_v<QVariant, T>)
    static QString argText(const T& v) {
        return argText(QVariant::fromValue(v));
    }

private:
    static bool ensureTarget();

    // Made by the first entry and kept until the process ends (never deleted: entries may be
    // logged from the destructors of other statics).
    static inline FileTarget* _target = nullptr;
    static inline const platform::logging::Logger* _logger = nullptr;
};
