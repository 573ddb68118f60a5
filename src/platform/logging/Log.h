#pragma once

#include <QList>
#include <QString>

namespace platform::logging {

// Levels in rising order; a target writes an entry whose level is at or above its own.
enum class Level { All = 0, Debug = 2, Info = 4, Error = 8, None = 1000 };

QString levelName(Level level);  // "DEBUG", "INFO", "ERROR", ...

// A receiver of log entries, registered for every category.
class Target {
public:
    virtual ~Target() = default;
    Level level() const { return _level; }
    void setLevel(Level level) { _level = level; }
    // Called for every entry; filters by level and hands on to write().
    void logEvent(const QString& category, Level level, const QString& message) noexcept;

protected:
    virtual void write(const QString& category, Level level, const QString& message) = 0;

private:
    Level _level = Level::All;
};

// A target that builds one text line per entry (optional date, time, level and category in
// front of the message) and hands the finished line to internalLog().
class LineFormattedTarget : public Target {
public:
    bool includeDate = false;
    bool includeTime = false;
    bool includeLevel = false;
    bool includeCategory = false;
    QString fieldSeparator = QStringLiteral(" ");

protected:
    void write(const QString& category, Level level, const QString& message) override;
    virtual void internalLog(const QString& line) = 0;

private:
    // The local date and time of the last whole second stamped.
    qint64 _stampSecond = 0;
    bool _stampValid = false;
    QString _stampDate;
    QString _stampTime;
};

class Logger {
public:
    explicit Logger(QString category) : _category(std::move(category)) {}
    const QString& category() const { return _category; }
    void debug(const QString& message) const noexcept;
    void info(const QString& message) const noexcept;
    void error(const QString& message) const noexcept;
    void log(Level level, const QString& message) const noexcept;

private:
    QString _category;
};

// The registry of targets. Everything runs on the UI thread; nothing is locked.
class Log {
public:
    static const Logger& getLogger(const QString& category);
    static void addTarget(Target* target);     // not owned
    static void removeTarget(Target* target);
    static const QList<Target*>& targets();
    static void log(const QString& category, Level level, const QString& message) noexcept;
};

} // namespace platform::logging
