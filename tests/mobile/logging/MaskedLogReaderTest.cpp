// A log read for sending: masked line by line again, line endings kept, read in pieces of any
// size, only what the file held when it was opened, bytes that are not UTF-8 kept readable.
#include "logging/MaskedLogReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QByteArray readAll(MaskedLogReader& reader, qint64 piece) {
    QByteArray out;
    QByteArray buffer(static_cast<qsizetype>(piece), '\0');
    for (qint64 n; (n = reader.read(buffer.data(), piece)) > 0;) out.append(buffer.constData(), n);
    return out;
}

QString write(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("eventLog1.log"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(MaskedLogReader, MasksEverySecretWhateverThePieceSize) {
    QTemporaryDir dir;
    QByteArray log = "12:00:01 INFO GET /user/u1 Authorization: Basic YWxleDpzM2NyZXQ=\r\n";
    log += "12:00:02 INFO {\"SessionID\":\"sess-PLANTED-42\",\"Name\":\"Ada\"}\n";
    for (int i = 0; i < 5000; ++i) log += "12:00:03 INFO filler line " + QByteArray::number(i) + "\n";
    log += "12:00:04 INFO QsvPassword=PLANTED-pw\n";
    log += "no line ending at the end, PushToken: \"tok-PLANTED\"";
    const QString path = write(dir, log);
    for (qint64 piece : {1, 7, 4096, 1 << 20}) {
        SCOPED_TRACE(piece);
        MaskedLogReader reader(path);
        const QByteArray out = readAll(reader, piece);
        EXPECT_FALSE(out.contains("PLANTED")) << out.left(300).toStdString();
        EXPECT_FALSE(out.contains("YWxleDpzM2NyZXQ="));
        EXPECT_TRUE(out.startsWith("12:00:01 INFO GET /user/u1 Authorization: "));
        EXPECT_TRUE(out.contains("\"Name\":\"Ada\""));
        EXPECT_TRUE(out.contains("filler line 4999\n"));
        EXPECT_EQ(out.count("\r\n"), 1);  // the endings are the file's own
        EXPECT_EQ(out.count('\n'), 5003);
    }
}

TEST(MaskedLogReader, ReadsWhatTheFileHeldWhenOpenedAndSurvivesBadBytesAndHugeLines) {
    QTemporaryDir dir;
    QByteArray log("valid line\n\xff\xfe not utf-8 \xc3\n");
    log += QByteArray(3 * MaskedLogReader::MAX_LINE_BYTES, 'x');  // one line longer than any log line
    log += "\nSessionID=PLANTED\n";
    const QString path = write(dir, log);
    MaskedLogReader reader(path);
    // The logging goes on writing while the archive is built: that is not taken.
    QFile more(path);
    more.open(QIODevice::Append);
    more.write("written later\n");
    more.close();
    const QByteArray out = readAll(reader, 65536);
    EXPECT_FALSE(out.contains("written later"));
    EXPECT_FALSE(out.contains("PLANTED"));
    EXPECT_TRUE(out.startsWith("valid line\n"));
    EXPECT_TRUE(QString::fromUtf8(out).contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(out.count('x'), 3 * MaskedLogReader::MAX_LINE_BYTES);
}

TEST(MaskedLogReader, AFileThatCannotBeOpenedThrowsNamingIt) {
    QTemporaryDir dir;
    EXPECT_THROW(MaskedLogReader(dir.filePath(QStringLiteral("missing.log"))), std::runtime_error);
    EXPECT_THROW(MaskedLogReader(dir.path()), std::runtime_error);  // a folder where the log should be
}
