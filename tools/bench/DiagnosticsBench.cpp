// The diagnostics upload and the log viewer on a log of the full size (50 MB): the archive
// built (masked, deflated) and handed to the transport, beside libzip's own deflate of the same
// bytes and the command-line zip -9; and the viewer from opening to its first paint.
#include "Main.h"
#include "logging/FileTarget.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/View.h"
#include "platform/zip/ZipWriter.h"
#include "views/settings/Diagnostics.h"
#include "views/settings/LogsView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Measures what a log of 52,428,800 bytes costs to archive and to show. One generated text, built
// once and kept, is the input of the four benchmarks: as log files in the client's storage, as a
// file for the zip command, or straight from memory. Because the input is the same, their sizes,
// ratios and throughputs can be set side by side. The benchmarks that write a log replace what was
// at that path.
constexpr qint64 kLogBytes = 50LL * 1048576;

// A log as the client writes one: varied lines of requests, replies and state, a secret now and
// then that the masking has to find.
const QByteArray& fiftyMegabytes() {
    static const QByteArray log = [] {
        QByteArray out;
        // The loop stops after the line that passes the limit, so the text overshoots by part of
        // one line. The spare 512 bytes hold that line without a reallocation.
        out.reserve(kLogBytes + 512);
        for (qint64 i = 0; out.size() < kLogBytes; ++i) {
            out += "2025-01-01 12:" + QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ":" +
                   QByteArray::number(i % 60).rightJustified(2, '0') + " INFO ";
            switch (i % 5) {
            case 0: out += "WCF.Send: GET https://qsv.example.com:8185/user/6d1f/callhistory?page=" + QByteArray::number(i % 9) + "\n"; break;
            case 1: out += "WCF.result: {\"ID\":\"" + QByteArray::number(i * 7919) + "\",\"Name\":\"Colleague " + QByteArray::number(i % 311) + "\",\"Status\":2}\n"; break;
            case 2: out += "Softphone.onStatus: NetConnection.Connect.Success stream=" + QByteArray::number(i) + "\n"; break;
            case 3: out += "HomepageView.loadFavourites: 42 rows in " + QByteArray::number(i % 97) + " ms\n"; break;
            default: out += "WCF.Send: headers SessionID: \"" + QByteArray::number(i, 16) + "\"\n"; break;
            }
        }
        return out;
    }();
    return log;
}

QString writeLog(const QString& url) {
    const QString path = platform::Storage::resolve(url);
    QFile f(path);
    // Truncated first, so that nothing of a longer earlier log stays behind the new text.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(fiftyMegabytes());
    return path;
}

void BM_DiagnosticsArchive50MB(benchmark::State& state) {
    writeLog(FileTarget::LOG_PATH1);
    // With the second log gone, the ratio below compares the archive with the 50 MB just written.
    QFile::remove(platform::Storage::resolve(FileTarget::LOG_PATH2));
    // Made once outside the loop, so that its set-up is not timed.
    QNetworkAccessManager transport;
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray archive = Diagnostics::buildArchive();
        // Handed to the transport as the server client hands it: one PUT with the archive as its body.
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:9/diagnostics/logs")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        // put returns without waiting for the network, and no events are processed here. The
        // caller owns the reply; aborting and freeing it in the same pass keeps requests from
        // piling up.
        std::unique_ptr<QNetworkReply> reply(transport.put(request, archive));
        benchmark::DoNotOptimize(reply.get());
        reply->abort();
        size = archive.size();
    }
    state.counters["archive_MB"] = double(size) / 1048576;
    state.counters["ratio"] = double(fiftyMegabytes().size()) / double(size);
    // Counts the bytes of the log, not of the archive, so the throughput is that of the input.
    state.SetBytesProcessed(state.iterations() * fiftyMegabytes().size());
}
BENCHMARK(BM_DiagnosticsArchive50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibzipDeflateSameBytes(benchmark::State& state) {
    qsizetype size = 0;
    for (auto _ : state) {
        // The argument is 0 or 9, as registered below. The text goes in from memory and unmasked,
        // so reading files and masking are no part of this figure.
        platform::ZipWriter zip(static_cast<int>(state.range(0)));
        zip.add(QStringLiteral("Log1.txt"), fiftyMegabytes());
        size = zip.finish().size();
    }
    state.counters["archive_MB"] = double(size) / 1048576;
    state.counters["ratio"] = double(fiftyMegabytes().size()) / double(size);
    state.SetBytesProcessed(state.iterations() * fiftyMegabytes().size());
}
BENCHMARK(BM_LibzipDeflateSameBytes)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipCommandMinus9SameBytes(benchmark::State& state) {
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    // A machine without the command still runs the other benchmarks.
    if (zip.isEmpty()) return state.SkipWithError("zip is not installed");
    const QString log = writeLog(QStringLiteral("app-storage:/zip-input.log"));
    const QString out = platform::Storage::resolve(QStringLiteral("app-storage:/zip-output.zip"));
    qint64 size = 0;
    for (auto _ : state) {
        // zip updates an archive that already exists, so the one from the pass before has to go
        // first.
        QFile::remove(out);
        QProcess p;
        // -j stores the file without its directories and -q keeps zip quiet. Starting the process
        // is part of the time.
        p.start(zip, {QStringLiteral("-9"), QStringLiteral("-q"), QStringLiteral("-j"), out, log});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return state.SkipWithError("zip failed");
        size = QFileInfo(out).size();
    }
    state.counters["archive_MB"] = double(size) / 1048576;
    state.counters["ratio"] = double(fiftyMegabytes().size()) / double(size);
    state.SetBytesProcessed(state.iterations() * fiftyMegabytes().size());
}
BENCHMARK(BM_ZipCommandMinus9SameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LogsViewFiftyMegabytesToFirstPaint(benchmark::State& state) {
    // Written before the client is made, at the path the client's log currently has.
    writeLog(FileTarget::CurrentLogPath());
    platform::Clock::useReal();
    auto shell = std::make_unique<Main>();
    shell->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        shell->LoadView(platform::ViewClass::of<LogsView>(), {}, 0);
        LogsView* view = nullptr;
        QDeadlineTimer deadline(30000);
        while ((!view || !view->loaded()) && !deadline.hasExpired()) {
            // Runs the event loop for up to 5 ms at a time, then looks again, since the viewer
            // becomes active and loads while events are processed.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            view = qobject_cast<LogsView*>(shell->tabbedNavigator()->activeView());
        }
        if (!view || !view->loaded()) return state.SkipWithError("the viewer did not open the log");
        // repaint draws at once, where update would only queue the paint. The viewport is the part
        // of the text widget that shows the text.
        view->lblText()->viewport()->repaint();
        state.PauseTiming();
        shell->PopViewFromActiveTab();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        // processEvents does not by itself carry out deleteLater, so the deletions are sent by
        // hand. The popped viewer and its text can then go before the next pass, outside the
        // timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogsViewFiftyMegabytesToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
