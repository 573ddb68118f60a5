/*
 * Drives LogHelper from its public calls down to the log file on disk. Entries go in through
 * debug, info and error, and messages() reads back whichever file is current, stripping the prefix
 * so that a whole run compares as one list. The target, the level and the user callback outlive a
 * single call, so the fixture resets them around each of its tests. The target is made by the
 * first entry and not by the reset, so the order of setCurrentUserDiagnostics, first entry and
 * UpdateLogLevel decides what gets written.
 */
#include "logging/LogHelper.h"

#include "logging/FileTarget.h"
#include "platform/logging/Log.h"
#include "platform/runtime/Storage.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// FileTarget names its files by storage URL, while QFile needs the path that the URL resolves to.
QString pathOf(const QString& url) { return platform::Storage::resolve(url); }

// A file that can't be opened gives a marker instead of empty text, so a log that was never
// created can't pass for an empty one.
QString contents(const QString& url) {
    QFile file(pathOf(url));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// The messages of the current file, without their date, time and level.
QStringList messages() {
    static const QRegularExpression prefix(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[(DEBUG|INFO|ERROR)\\] "));
    QStringList out;
    for (const QString& line : contents(FileTarget::CurrentLogPath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto match = prefix.match(line);
        // A line with a malformed prefix is kept and marked, so it can't equal an expected
        // message. A missing file comes out of here as "<no prefix> <missing>".
        out << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("<no prefix> ") + line);
    }
    return out;
}

// Every test starts a new run of the process: no target yet, no user.
class LogHelperTest : public ::testing::Test {
protected:
    void SetUp() override { LogHelper::resetForTesting(); }
    void TearDown() override { LogHelper::resetForTesting(); }
};

TEST(LogHelperFormat, SubstitutesPlaceholders) {
    const QStringList two{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(LogHelper::substitute(QStringLiteral("X.y: {0}-{1}"), two), QStringLiteral("X.y: a-b"));
    EXPECT_EQ(LogHelper::substitute(QStringLiteral("{1} before {0}"), two), QStringLiteral("b before a"));
    // A placeholder without a matching argument stays in the text as it is.
    EXPECT_EQ(LogHelper::substitute(QStringLiteral("{0}-{1}"), {QStringLiteral("a")}), QStringLiteral("a-{1}"));
    EXPECT_EQ(LogHelper::substitute(QStringLiteral("{0} and {0}"), {QStringLiteral("a")}), QStringLiteral("a and a"));
    EXPECT_EQ(LogHelper::substitute(QStringLiteral("{x} {} {0"), {QStringLiteral("a")}), QStringLiteral("{x} {} {0"));
    // Eleven arguments make 10 the last valid index, so the index has to be read with both its
    // digits.
    EXPECT_EQ(LogHelper::substitute(QStringLiteral("{10}"), QStringList(11, QStringLiteral("z"))), QStringLiteral("z"));
}

TEST_F(LogHelperTest, WritesFormattedEntriesWithPrefixIntoFile1) {
    LogHelper::info(QStringLiteral("Main.LoadTabView: exception - {0}-{1}"), QStringLiteral("boom"), 42);
    // A null pointer, a null string, an invalid variant and a variant holding a null string are
    // all written as "null".
    LogHelper::debug(QStringLiteral("A.b: {0} {1} {2} {3} {4}"), nullptr, QString(), QVariant(), QVariant(QString()), true);
    LogHelper::error(QStringLiteral("A.c: {0} {1}"), 1.5, "text");
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH1);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Main.LoadTabView: exception - boom-42"),
                                       QStringLiteral("A.b: null null null null true"), QStringLiteral("A.c: 1.5 text")}));
    // The raw lines are needed here because messages() strips the level along with the rest of the
    // prefix.
    const QStringList lines = contents(FileTarget::LOG_PATH1).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral(" [INFO] ")));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(" [DEBUG] ")));
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral(" [ERROR] ")));
}

TEST_F(LogHelperTest, ThePrefixCountsTowardsTheCut) {
    LogHelper::info(QStringLiteral("x"));
    // Works only while the file holds this single entry. With INFO the prefix is 31 characters: 23
    // for date and time, a space, "[INFO]" and a space. The file is then 33 long, less 2 for
    // "x\n".
    const qsizetype prefix = contents(FileTarget::LOG_PATH1).size() - 2;  // "x\n"
    // 993 characters after a prefix of 31 fill the limit of 1024 exactly, so this entry stays
    // whole. The next one is a character longer: it is cut to 1024, and the 11 characters of
    // "[TRUNCATED]" come on top.
    LogHelper::info(QString(1024 - prefix, QLatin1Char('a')));
    LogHelper::info(QString(1025 - prefix, QLatin1Char('b')));
    const QStringList lines = contents(FileTarget::LOG_PATH1).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.at(1).size(), 1024);
    EXPECT_TRUE(lines.at(1).endsWith(QLatin1Char('a')));
    EXPECT_EQ(lines.at(2).size(), 1024 + 11);
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("b[TRUNCATED]")));
}

TEST_F(LogHelperTest, WithoutAUserOrWithDiagnosticsEveryLevelIsWritten) {
    // An empty optional stands for no user, true for a user with diagnostics on.
    for (const std::optional<bool> diagnostics : {std::optional<bool>(), std::optional<bool>(true)}) {
        LogHelper::resetForTesting();
        // Each pass compares the complete file, so entries of the pass before must not be in it.
        QFile::remove(pathOf(FileTarget::LOG_PATH1));
        LogHelper::setCurrentUserDiagnostics([diagnostics] { return diagnostics; });
        LogHelper::debug(QStringLiteral("d"));
        LogHelper::info(QStringLiteral("i"));
        EXPECT_EQ(messages(), (QStringList{QStringLiteral("d"), QStringLiteral("i")}));
    }
}

TEST_F(LogHelperTest, AUserWithoutDiagnosticsGetsOnlyErrorsUntilTheLevelIsUpdated) {
    LogHelper::setCurrentUserDiagnostics([] { return std::optional<bool>(false); });
    LogHelper::UpdateLogLevel();  // before any entry: nothing happens, no target
    EXPECT_TRUE(platform::logging::Log::targets().isEmpty());
    EXPECT_FALSE(QFile::exists(pathOf(FileTarget::LOG_PATH1)));

    LogHelper::debug(QStringLiteral("dropped debug"));
    LogHelper::info(QStringLiteral("dropped info"));
    LogHelper::error(QStringLiteral("kept error"));
    // The callback still returns false, yet the update opens the level to DEBUG and logs that it
    // did. The two entries dropped earlier don't come back.
    LogHelper::UpdateLogLevel();
    LogHelper::debug(QStringLiteral("debug after"));
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("kept error"),
                                       QStringLiteral("LogHelper.UpdateLogLevel: log level set to DEBUG"),
                                       QStringLiteral("debug after")}));
}

TEST_F(LogHelperTest, UpdateLogLevelWithoutAUserSaysSo) {
    LogHelper::info(QStringLiteral("first"));
    // The entry before has made the target, so this update has somewhere to write, unlike one made
    // before any entry.
    LogHelper::UpdateLogLevel();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("first"), QStringLiteral("LogHelper.UpdateLogLevel:  not set"),
                                       QStringLiteral("LogHelper.UpdateLogLevel: log level set to DEBUG")}));
}

TEST_F(LogHelperTest, FailuresLoseOnlyTheirEntryAndNeverReachTheCaller) {
    int calls = 0;
    // The first probe fails while the target is made: that entry is lost, the next one retries.
    LogHelper::setCurrentUserDiagnostics([&calls]() -> std::optional<bool> {
        // The probe runs three times: call 1 throws for "lost", call 2 succeeds for "kept" and
        // makes the target, call 3 throws inside UpdateLogLevel, which logs the exception's text
        // instead of passing it on.
        if (++calls == 1 || calls == 3) throw std::runtime_error("no user store");
        return std::nullopt;
    });
    LogHelper::info(QStringLiteral("lost"));
    EXPECT_TRUE(platform::logging::Log::targets().isEmpty());
    LogHelper::info(QStringLiteral("kept"));
    LogHelper::UpdateLogLevel();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("kept"),
                                       QStringLiteral("LogHelper.UpdateLogLevel:  Error updating log level no user store-")}));
}

TEST_F(LogHelperTest, OtherCategoriesLandInTheSameFileOnceTheTargetExists) {
    // The logger is fetched before the target exists and used again afterwards: the same reference
    // starts writing once the target is there, and its earlier entry is not held back for later.
    const auto& audio = platform::logging::Log::getLogger(QStringLiteral("audioManager"));
    audio.info(QStringLiteral("before the target"));
    LogHelper::info(QStringLiteral("first"));
    audio.info(QStringLiteral("AudioManager.play: ok"));
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("first"), QStringLiteral("AudioManager.play: ok")}));
}

TEST_F(LogHelperTest, ANewRunStartsOnFile1AfterASwitch) {
    LogHelper::info(QStringLiteral("one"));
    {
        // ReadWrite keeps the existing content, and resize brings the file to the size limit
        // without writing that much. The block closes the file before the next entry, which then
        // goes to file 2.
        QFile file(pathOf(FileTarget::LOG_PATH1));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(FileTarget::LogSizeMaxBytes));
    }
    LogHelper::info(QStringLiteral("two"));
    ASSERT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    ASSERT_TRUE(QFile::remove(pathOf(FileTarget::LOG_PATH1)));  // uploaded and deleted, say

    // The reset forgets which file was current but leaves file 2 on disk, as the last check shows.
    LogHelper::resetForTesting();
    LogHelper::info(QStringLiteral("new run"));
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("new run")});
    EXPECT_TRUE(contents(FileTarget::LOG_PATH2).endsWith(QStringLiteral("two\n")));
}

} // namespace
