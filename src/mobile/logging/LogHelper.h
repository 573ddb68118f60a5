#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <type_traits>

// The client's one logging facade. Entries are formatted with positional placeholders
// ({0}, {1}, ...) and written under the category "com.brask.dorviamobile". Never throws.
class LogHelper {
public:
    enum class Level { Debug, Info, Error };

    template <typename... Args>
    static void info(const QString& format, const Args&... args) noexcept {
        log(Level::Info, format, {argText(args)...});
    }
    template <typename... Args>
    static void debug(const QString& format, const Args&... args) noexcept {
        log(Level::Debug, format, {argText(args)...});
    }
    template <typename... Args>
    static void error(const QString& format, const Args&... args) noexcept {
        log(Level::Error, format, {argText(args)...});
    }

    static void UpdateLogLevel() noexcept;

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
};
