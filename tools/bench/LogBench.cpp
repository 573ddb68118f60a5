// Entries per second through LogHelper into the file target: formatting, prefix, masking,
// cutting and one write to the system per entry. The level is raised as it is for a user with
// diagnostics on, and each run checks at its end that every entry it counted is in the file.
#include "User.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Storage.h"

#include <QFile>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

// Enough entries for a steady figure, few enough to stay within one file (no switch empties one).
constexpr int kEntries = 150000;

QString pathOf(const QString& url) { return platform::Storage::resolve(url); }

// The signed-in user has diagnostics on and the level follows, as after the start-up's update.
// Both files start empty, so that what the run wrote can be counted afterwards.
void prepare() {
    User::CurrentUser()->setDiagnosticsEnabled(true);
    LogHelper::info(QStringLiteral("LogBench: start"));  // makes the target
    LogHelper::UpdateLogLevel();
    QFile::remove(pathOf(FileTarget::LOG_PATH1));
    QFile::remove(pathOf(FileTarget::LOG_PATH2));
}

// The lines of both files that hold marker.
qint64 linesWith(const QByteArray& marker, const QByteArray& forbidden = {}) {
    qint64 count = 0;
    for (const QString& url : {FileTarget::LOG_PATH1, FileTarget::LOG_PATH2}) {
        QFile file(pathOf(url));
        if (!file.open(QIODevice::ReadOnly)) continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!forbidden.isEmpty() && line.contains(forbidden)) return -1;
            if (line.contains(marker)) ++count;
        }
    }
    return count;
}

void check(benchmark::State& state, const QByteArray& marker, const QByteArray& forbidden = {}) {
    const qint64 found = linesWith(marker, forbidden);
    state.counters["entries_in_file"] = double(found);
    if (found < 0)
        state.SkipWithError("a secret reached the log file");
    else if (found != state.iterations())
        state.SkipWithError("the log file does not hold every entry counted");
}

// 200 characters with the signs that make the masking look at their keys, but no secret.
QString entryOf200(const QString& marker) {
    QString entry = QStringLiteral("WCF.GetUser: result - UserID: 1234, Extension=2001, Host: qsv.example.com, ") + marker;
    while (entry.size() < 200) entry += QLatin1Char('x');
    entry.truncate(200);
    return entry;
}

void BM_LogHelperInfoToFile(benchmark::State& state) {
    prepare();
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString message = entryOf200(marker);
    for (auto _ : state) LogHelper::info(QStringLiteral("{0}"), message);
    state.SetItemsProcessed(state.iterations());
    check(state, marker.toUtf8());
}
BENCHMARK(BM_LogHelperInfoToFile)->Iterations(kEntries);

void BM_LogHelperInfoToFileWithSecret(benchmark::State& state) {
    prepare();
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString message = QStringLiteral("WCF.send: ") + marker + QStringLiteral(" headers Content-Type: application/json\nAuthorization: Bearer ");
    while (message.size() < 200) message += QLatin1Char('S');
    for (auto _ : state) LogHelper::info(QStringLiteral("{0}"), message);
    state.SetItemsProcessed(state.iterations());
    check(state, marker.toUtf8(), "Bearer SSS");
}
BENCHMARK(BM_LogHelperInfoToFileWithSecret)->Iterations(kEntries);

} // namespace
