// The in-memory archive: entries in the order added, deflated, pulled from readers while the
// archive is written, and a reader's failure ending the archive with its reason.
#include "platform/zip/ZipWriter.h"
#include "qsv-sim/LogUpload.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <stdexcept>

using qsvsim::LogUpload;

TEST(ZipWriter, WritesWholeAndPulledEntriesInOrderDeflated) {
    QByteArray big;
    for (int i = 0; i < 200000; ++i) big += "line " + QByteArray::number(i) + "\n";
    platform::ZipWriter zip;
    qint64 at = 0;
    // The test's own read position lives outside the reader, which is called again and again until
    // the text runs out.
    qint64 largestAsk = 0;
    // The reader writes at most max bytes and returns how many it wrote. The min with what is left
    // makes it return 0 once at reaches big.size(), and that is its only end signal. It captures
    // big and at by reference, so both must outlive finish().
    zip.add(QStringLiteral("Log1.txt"), [&](char* buffer, qint64 max) {
        largestAsk = std::max(largestAsk, max);
        const qint64 n = std::min<qint64>(max, big.size() - at);
        memcpy(buffer, big.constData() + at, static_cast<size_t>(n));
        at += n;
        return n;
    });
    zip.add(QStringLiteral("Diagnostic Info.txt"), QByteArray("DIAGNOSTIC INFO\r\n"));
    zip.add(QStringLiteral("empty.txt"), QByteArray());
    const QByteArray archive = zip.finish();
    // The text is 2288890 bytes, so the archive must stay under 572222. Stored entries would
    // already exceed the text itself.
    EXPECT_LT(archive.size(), big.size() / 4);  // deflated

    QList<LogUpload::Entry> entries;
    QString why;
    ASSERT_TRUE(LogUpload::read(archive, &entries, &why)) << why.toStdString();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("Log1.txt"));
    EXPECT_TRUE(entries[0].deflated);
    EXPECT_EQ(entries[0].bytes, big);
    EXPECT_EQ(entries[1].name, QStringLiteral("Diagnostic Info.txt"));
    EXPECT_EQ(entries[1].bytes, QByteArray("DIAGNOSTIC INFO\r\n"));
    EXPECT_EQ(entries[2].bytes, QByteArray());
    // A writer can be finished once, so the caller has to keep the first result.
    EXPECT_THROW(zip.finish(), std::logic_error);
}

TEST(ZipWriter, AReaderThatFailsEndsTheArchiveWithItsReason) {
    platform::ZipWriter zip;
    // The return type is spelled out because a body that only throws would deduce void.
    zip.add(QStringLiteral("Log1.txt"), [](char*, qint64) -> qint64 { throw std::runtime_error("cannot read eventLog1.log"); });
    try {
        zip.finish();
        // Reached only when finish() returns normally.
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        // A substring search leaves the writer free to put its own words around the reason.
        EXPECT_NE(std::string(e.what()).find("cannot read eventLog1.log"), std::string::npos) << e.what();
    }
}

TEST(ZipWriter, IncompressibleBytesComeBackWhole) {
    QByteArray noise(300000, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run.
    QRandomGenerator rng(7);
    for (char& c : noise) c = static_cast<char>(rng.bounded(256));
    platform::ZipWriter zip(9);
    // Random bytes hardly shrink, so this entry exercises deflate output about as large as its
    // input.
    zip.add(QStringLiteral("noise.bin"), noise);
    QList<LogUpload::Entry> entries;
    QString why;
    ASSERT_TRUE(LogUpload::read(zip.finish(), &entries, &why)) << why.toStdString();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].bytes, noise);
}
