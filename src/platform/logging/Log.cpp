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
        // Turning a moment into local date and time text costs more than writing the entry,
        // so the text is made once per second and only the milliseconds are added per entry.
        const qint64 ms = Clock::nowMs();
        const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        if (!_stampValid || second != _stampSecond) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC).toLocalTime();
            _stampDate = local.toString(QStringLiteral("yyyy-MM-dd"));
            _stampTime = local.toString(QStringLiteral("HH:mm:ss"));
            _stampSecond = second;
            _stampValid = true;
        }
        if (includeDate) line += _stampDate + fieldSeparator;
        if (includeTime) {
            const int millis = static_cast<int>(ms - second * 1000);
            line += _stampTime;
            line += QLatin1Char('.');
            line += QLatin1Char(static_cast<char>('0' + millis / 100));
            line += QLatin1Char(static_cast<char>('0' + millis / 10 % 10));
            line += QLatin1Char(static_cast<char>('0' + millis % 10));
            line += fieldSeparator;
        }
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
// Both registries are made once and never destroyed: entries may still be logged from the
// destructors of other statics while the process ends, and loggers are handed out by reference.
QList<Target*>& targetList() {
    static auto* list = new QList<Target*>;
    return *list;
}
QHash<QString, std::shared_ptr<Logger>>& loggers() {
    static auto* map = new QHash<QString, std::shared_ptr<Logger>>;
    return *map;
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
    try {
        // Copy: a target may unregister itself while it writes.
        const QList<Target*> current = targetList();
        for (Target* t : current) t->logEvent(category, level, message);
    } catch (...) {
    }
}

} // namespace platform::logging
