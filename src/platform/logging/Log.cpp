#include "platform/logging/Log.h"

#include "platform/runtime/Clock.h"

#include <QHash>
#include <memory>

namespace platform::logging {

QString levelName(Level level) {
    switch (level) {
        case Level::All: return QStringLiteral("ALL");
        case Level::Debug: return QStringLiteral("DEBUG");
        case Level::Info: return QStringLiteral("INFO");
        case Level::Error: return QStringLiteral("ERROR");
        case Level::None: return QStringLiteral("NONE");
    }
    return QStringLiteral("UNKNOWN");
}

void Target::logEvent(const QString& category, Level level, const QString& message) noexcept {
    if (static_cast<int>(level) < static_cast<int>(_level)) return;
    try {
        write(category, level, message);
    } catch (...) {
        // A failing target loses that entry only.
    }
}

void LineFormattedTarget::write(const QString& category, Level level, const QString& message) {
    QString line;
    line.reserve(message.size() + 48);
    if (includeDate || includeTime) {
        const QDateTime now = Clock::now().toLocalTime();
        if (includeDate) line += now.toString(QStringLiteral("yyyy-MM-dd")) + fieldSeparator;
        if (includeTime) line += now.toString(QStringLiteral("HH:mm:ss.zzz")) + fieldSeparator;
    }
    if (includeLevel) line += QLatin1Char('[') + levelName(level) + QLatin1Char(']') + fieldSeparator;
    if (includeCategory) line += category + fieldSeparator;
    line += message;
    internalLog(line);
}

void Logger::debug(const QString& message) const noexcept { log(Level::Debug, message); }
void Logger::info(const QString& message) const noexcept { log(Level::Info, message); }
void Logger::error(const QString& message) const noexcept { log(Level::Error, message); }
void Logger::log(Level level, const QString& message) const noexcept { Log::log(_category, level, message); }

namespace {
QList<Target*>& targetList() {
    static QList<Target*> list;
    return list;
}
QHash<QString, std::shared_ptr<Logger>>& loggers() {
    static QHash<QString, std::shared_ptr<Logger>> map;
    return map;
}
} // namespace

const Logger& Log::getLogger(const QString& category) {
    auto& map = loggers();
    auto it = map.find(category);
    if (it == map.end()) it = map.insert(category, std::make_shared<Logger>(category));
    return *it.value();
}

void Log::addTarget(Target* target) {
    if (target && !targetList().contains(target)) targetList().append(target);
}

void Log::removeTarget(Target* target) { targetList().removeAll(target); }

const QList<Target*>& Log::targets() { return targetList(); }

void Log::log(const QString& category, Level level, const QString& message) noexcept {
    // Copy: a target may unregister itself while it writes.
    const QList<Target*> current = targetList();
    for (Target* t : current) t->logEvent(category, level, message);
}

} // namespace platform::logging
