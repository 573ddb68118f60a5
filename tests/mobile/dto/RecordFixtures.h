/*
 * Gives the record tests their JSON fixtures as text and a log target that collects messages while
 * it is in scope.
 */
#pragma once

#include "support/TestEnvironment.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "platform/logging/Log.h"

namespace recordtests {

// A fixture file of tests/fixtures/records, as text.
inline QString fixture(const char* name) {
    QFile f(support::sourceDir() + QStringLiteral("/tests/fixtures/records/") + QLatin1String(name));
    // The failure is recorded without stopping the test, which goes on with a null string.
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// Every log entry written while it is alive.
class CapturedLog : public platform::logging::Target {
public:
    // The log holds a pointer to this object, so it is removed on destruction and cannot be
    // copied.
    CapturedLog() { platform::logging::Log::addTarget(this); }
    ~CapturedLog() override { platform::logging::Log::removeTarget(this); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    QStringList lines;

protected:
    void write(const QString&, platform::logging::Level, const QString& message) override { lines.append(message); }
};

} // namespace recordtests
