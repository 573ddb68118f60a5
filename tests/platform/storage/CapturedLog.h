/*
 * Registers itself as a log target for its own lifetime and keeps entries as single lines that
 * tests can search by substring. Build it before the action under test, because earlier entries
 * are not seen.
 */
#pragma once

#include "platform/logging/Log.h"

#include <QStringList>
#include <algorithm>

// Collects every log entry written while it lives, as "LEVEL category message".
class CapturedLog : public platform::logging::Target {
public:
    CapturedLog() { platform::logging::Log::addTarget(this); }
    ~CapturedLog() override { platform::logging::Log::removeTarget(this); }
    // The log is given this object's address; a copy would never be added, yet its destructor
    // would ask for removal.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    QStringList lines;

    // Entries whose line contains every given part.
    int count(const QStringList& parts) const {
        // An empty list of parts matches all lines.
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return l.contains(p); });
        }));
    }
    bool has(const QString& part) const { return count({part}) > 0; }
    QString joined() const { return lines.join(QLatin1Char('\n')); }

protected:
    void write(const QString& category, platform::logging::Level level, const QString& message) override {
        lines.append(platform::logging::levelName(level) + QLatin1Char(' ') + category + QLatin1Char(' ') + message);
    }
};
