// Entries per second through LogHelper into the file target: formatting, prefix, masking,
// cutting and one write to the system per entry.
#include "logging/LogHelper.h"

#include <benchmark/benchmark.h>

namespace {

// 200 characters with the signs that make the masking look at their keys, but no secret.
QString entryOf200() {
    QString entry = QStringLiteral("WCF.GetUser: result - UserID: 1234, Extension=2001, Host: qsv.example.com, ");
    while (entry.size() < 200) entry += QLatin1Char('x');
    entry.truncate(200);
    return entry;
}

void BM_LogHelperInfoToFile(benchmark::State& state) {
    const QString message = entryOf200();
    for (auto _ : state) LogHelper::info(QStringLiteral("{0}"), message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogHelperInfoToFile);

void BM_LogHelperInfoToFileWithSecret(benchmark::State& state) {
    QString message = QStringLiteral("WCF.send: headers Content-Type: application/json\nAuthorization: Bearer ");
    while (message.size() < 200) message += QLatin1Char('S');
    for (auto _ : state) LogHelper::info(QStringLiteral("{0}"), message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogHelperInfoToFileWithSecret);

} // namespace
