#include "logging/FileTarget.h"

#include "logging/LogHelper.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::logging::Level;

namespace {

QString pathOf(const QString& url) { return platform::Storage::resolve(url); }

QByteArray contents(const QString& url) {
    QFile file(pathOf(url));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

void writeFile(const QString& url, const QByteArray& bytes) {
    QFile file(pathOf(url));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Grows a file to the switching size without writing 50 MiB.
void fillToLimit(const QString& url) {
    QFile file(pathOf(url));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(FileTarget::LogSizeMaxBytes));
}

// A target without prefix, so that the file holds exactly the masked and cut entries.
class FileTargetTest : public ::testing::Test {
protected:
    // The file number is shared with the process's own target; keep that one out of the way.
    static void SetUpTestSuite() { LogHelper::resetForTesting(); }
    void log(const QString& message) { target.logEvent(QStringLiteral("test"), Level::Info, message); }
    FileTarget target;
};

struct MaskCase {
    const char* entry;
    const char* written;
};

TEST_F(FileTargetTest, MasksEverySecretValueInEveryLine) {
    const MaskCase cases[] = {
        // The colon forms: only the value goes, blanks and quotes stay.
        {"Authorization: Bearer abc123", "Authorization: ******"},
        {"authorization:Bearer abc", "authorization:******"},
        {"AUTHORIZATION :  Basic xyz", "AUTHORIZATION :  ******"},
        {"Proxy-Authorization: Basic abc", "Proxy-Authorization: ******"},
        {"\"Authorization\": \"Bearer abc\" trailing", "\"Authorization\": \"******\" trailing"},
        {"{\"Authorization\":\"Bearer a\\\"b\",\"Accept\":\"json\"}", "{\"Authorization\":\"******\",\"Accept\":\"json\"}"},
        // The equals forms become "Authorization = ******".
        {"Authorization = Basic xyz", "Authorization = ******"},
        {"authorization=abc", "Authorization = ******"},
        {"WCF.send: headers Authorization=abc", "WCF.send: headers Authorization = ******"},
        {"'Authorization' = 'abc', next", "Authorization = ******, next"},
        {"{Authorization=Bearer x, Accept=json}", "{Authorization = ******"},
        // Multi-line entries: every line, the last one too, with or without a line end.
        {"WCF.send: headers\nContent-Type: application/json\nauthorization: Basic dXNlcjpwYXNz\nAccept: */*",
         "WCF.send: headers\nContent-Type: application/json\nauthorization: ******\nAccept: */*"},
        {"a\nAuthorization: x", "a\nAuthorization: ******"},
        {"Authorization: x\r\nAuthorization=y\r\n", "Authorization: ******\r\nAuthorization = ******\r\n"},
        // Not a value of the name.
        {"Main.login: Authorization failed for user", "Main.login: Authorization failed for user"},
        {"AuthorizationType: Basic", "AuthorizationType: Basic"},
        // The other secret names, by the same rules.
        {"SessionID=abc123", "SessionID = ******"},
        {"{\"SessionID\":\"abc\",\"UserID\":7}", "{\"SessionID\":\"******\",\"UserID\":7}"},
        {"X-SessionID: abc", "X-SessionID: ******"},
        {"password: hunter2", "password: ******"},
        {"QsvPassword = x", "QsvPassword = ******"},
        {"{\"Password\":\"p\",\"sessionid\":\"s\"}", "{\"Password\":\"******\",\"sessionid\":\"******\"}"},
        {"{\"newVoicemailPin\":\"1234\"}", "{\"newVoicemailPin\":\"******\"}"},
        {"VoicemailCode=9876", "VoicemailCode = ******"},
        {"conferenceAccessCode: 5555", "conferenceAccessCode: ******"},
        {"pushtoken = abc", "pushtoken = ******"},
        {"PasswordExpired: true UserID: 7", "PasswordExpired: true UserID: 7"},
        // JSON carried inside a JSON string: the quotes are escaped, at any depth.
        {R"({"body":"{\"Authorization\":\"Basic dXNlcjpw\",\"A\":1}"})",
         R"({"body":"{\"Authorization\":\"******\",\"A\":1}"})"},
        {R"({"b":"{\"c\":\"{\\\"SessionID\\\":\\\"s-1\\\"}\"}"})",
         R"({"b":"{\"c\":\"{\\\"SessionID\\\":\\\"******\\\"}\"}"})"},
        {R"({"Password":"a\\"})", R"({"Password":"******"})"},  // a backslash escaped before the closing quote
        {R"(\"password\" = \"pw\", next)", R"(password = ******, next)"},
        // A quote that closes one value early does not let the next secret out.
        {R"(password:"\"Authorization":"Basic zz")", R"(password:"******":"******")"},
        {R"(password:''Authorization:'Basic zz')", R"(password:'******'Authorization:'******')"},
        // An equals form whose value is followed by more text: the value goes with its quotes.
        {R"(Authorization="Basic q" Authorization=Basic q)", R"(Authorization = ****** Authorization = ******)"},
        {R"(a="x",password='p"q' SessionID: 'p"q')", R"(a="x",password = ****** SessionID: '******')"},
    };
    for (const MaskCase& c : cases) {
        target.clear();
        log(QString::fromUtf8(c.entry));
        EXPECT_EQ(contents(FileTarget::LOG_PATH1), QByteArray(c.written) + '\n') << c.entry;
    }
}

TEST_F(FileTargetTest, CutsEntriesLongerThan1024Characters) {
    log(QString(1024, QLatin1Char('a')));
    log(QString(1025, QLatin1Char('b')));
    EXPECT_EQ(contents(FileTarget::LOG_PATH1),
              QByteArray(1024, 'a') + '\n' + QByteArray(1024, 'b') + "[TRUNCATED]\n");
}

TEST_F(FileTargetTest, MasksAValueBeforeCuttingThroughIt) {
    // Unmasked, the cut would fall inside the value and leave its start in the file.
    const QString head(1000, QLatin1Char('x'));
    const QString entry = head + QStringLiteral("Authorization: Bearer ") + QString(60, QLatin1Char('S')) +
                          QLatin1Char('\n') + QString(100, QLatin1Char('y'));
    log(entry);
    const QByteArray written = contents(FileTarget::LOG_PATH1);
    const QByteArray masked = head.toUtf8() + "Authorization: ******\n" + QByteArray(100, 'y');
    EXPECT_EQ(written, masked.left(1024) + "[TRUNCATED]\n");
    EXPECT_FALSE(written.contains("Bearer"));
    EXPECT_FALSE(written.contains('S'));
}

TEST_F(FileTargetTest, WritesUtf8LinesInOrder) {
    log(QStringLiteral("first"));
    log(QStringLiteral("Grüße €"));
    EXPECT_EQ(contents(FileTarget::LOG_PATH1), QByteArray("first\nGr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\n"));
}

TEST_F(FileTargetTest, ClearEmptiesTheCurrentFileAndWritingGoesOnAtItsStart) {
    log(QStringLiteral("before"));
    target.clear();
    EXPECT_EQ(contents(FileTarget::LOG_PATH1), QByteArray());
    log(QStringLiteral("after"));
    EXPECT_EQ(contents(FileTarget::LOG_PATH1), QByteArray("after\n"));
}

// The log may hold what the masking missed: whatever brings a log file into being leaves it
// readable by the owner only, the diagnostics path (clear after a delete) included.
TEST_F(FileTargetTest, EveryLogFileIsReadableByTheOwnerOnly) {
    const auto mode = [](const QString& url) { return QFile(pathOf(url)).permissions(); };
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    log(QStringLiteral("one"));
    EXPECT_EQ(mode(FileTarget::LOG_PATH1), ownerOnly);

    ASSERT_TRUE(QFile::remove(pathOf(FileTarget::LOG_PATH1)));
    target.clear();
    EXPECT_EQ(mode(FileTarget::LOG_PATH1), ownerOnly);
    log(QStringLiteral("two"));
    EXPECT_EQ(contents(FileTarget::LOG_PATH1), QByteArray("two\n"));
    EXPECT_EQ(mode(FileTarget::LOG_PATH1), ownerOnly);

    // A file left readable by others (an earlier build) is tightened when it is next used.
    writeFile(FileTarget::LOG_PATH2, "old\n");
    ASSERT_TRUE(QFile::setPermissions(pathOf(FileTarget::LOG_PATH2), ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    fillToLimit(FileTarget::LOG_PATH1);
    log(QStringLiteral("three"));
    ASSERT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    EXPECT_EQ(mode(FileTarget::LOG_PATH2), ownerOnly);
}

// A second target (the diagnostics screen's) joins the live one: it neither moves the file
// number back to 1 while file 2 is in use nor empties a file that is not being written.
TEST_F(FileTargetTest, ASecondTargetActsOnTheLiveTargetsFile) {
    log(QStringLiteral("one"));
    fillToLimit(FileTarget::LOG_PATH1);
    log(QStringLiteral("two"));
    ASSERT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    {
        FileTarget other;
        EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
        ASSERT_TRUE(QFile::remove(pathOf(FileTarget::LOG_PATH2)));
        other.clear();
    }
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    EXPECT_EQ(QFile(pathOf(FileTarget::LOG_PATH1)).size(), FileTarget::LogSizeMaxBytes);
    log(QStringLiteral("three"));
    EXPECT_EQ(contents(FileTarget::LOG_PATH2), QByteArray("three\n"));
}

TEST_F(FileTargetTest, SwitchesAtTheLimitAndEmptiesTheOtherFile) {
    log(QStringLiteral("one"));
    writeFile(FileTarget::LOG_PATH2, "from an earlier turn\n");
    fillToLimit(FileTarget::LOG_PATH1);

    log(QStringLiteral("two"));
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    EXPECT_EQ(contents(FileTarget::LOG_PATH2), QByteArray("two\n"));
    EXPECT_EQ(QFile(pathOf(FileTarget::LOG_PATH1)).size(), FileTarget::LogSizeMaxBytes);

    fillToLimit(FileTarget::LOG_PATH2);
    log(QStringLiteral("three"));
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH1);
    EXPECT_EQ(contents(FileTarget::LOG_PATH1), QByteArray("three\n"));
}

TEST_F(FileTargetTest, SwitchingToAMissingFileCreatesIt) {
    log(QStringLiteral("one"));
    fillToLimit(FileTarget::LOG_PATH1);
    ASSERT_FALSE(QFile::exists(pathOf(FileTarget::LOG_PATH2)));
    log(QStringLiteral("two"));
    EXPECT_EQ(contents(FileTarget::LOG_PATH2), QByteArray("two\n"));
}

TEST_F(FileTargetTest, AFileLeftFullByAnEarlierRunIsLeftAtOnce) {
    fillToLimit(FileTarget::LOG_PATH1);
    writeFile(FileTarget::LOG_PATH2, "old\n");
    log(QStringLiteral("first of the run"));
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    EXPECT_EQ(contents(FileTarget::LOG_PATH2), QByteArray("first of the run\n"));
}

TEST_F(FileTargetTest, TheNextEntryRecreatesTheCurrentFileAfterBothWereDeleted) {
    log(QStringLiteral("one"));
    ASSERT_TRUE(QFile::remove(pathOf(FileTarget::LOG_PATH1)));
    log(QStringLiteral("two"));
    EXPECT_EQ(contents(FileTarget::CurrentLogPath()), QByteArray("two\n"));

    // On file 2 the target keeps its file number.
    fillToLimit(FileTarget::LOG_PATH1);
    log(QStringLiteral("three"));
    ASSERT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    ASSERT_TRUE(QFile::remove(pathOf(FileTarget::LOG_PATH1)));
    ASSERT_TRUE(QFile::remove(pathOf(FileTarget::LOG_PATH2)));
    log(QStringLiteral("four"));
    EXPECT_EQ(FileTarget::CurrentLogPath(), FileTarget::LOG_PATH2);
    EXPECT_EQ(contents(FileTarget::LOG_PATH2), QByteArray("four\n"));
    EXPECT_FALSE(QFile::exists(pathOf(FileTarget::LOG_PATH1)));
}

TEST(FileTargetPrefix, PutsDateTimeAndLevelInFront) {
    FileTarget target;
    target.includeDate = true;
    target.includeTime = true;
    target.includeLevel = true;
    const auto stamp = [] {
        return platform::Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    const QString first = stamp() + QStringLiteral(" [INFO] Main.start: one\n");
    target.logEvent(QStringLiteral("com.brask.dorviamobile"), Level::Info, QStringLiteral("Main.start: one"));
    platform::Clock::advance(1);
    const QString second = stamp() + QStringLiteral(" [ERROR] two\n");
    target.logEvent(QStringLiteral("audioManager"), Level::Error, QStringLiteral("two"));
    platform::Clock::advance(61234);
    const QString third = stamp() + QStringLiteral(" [DEBUG] three\n");
    target.logEvent(QStringLiteral("x"), Level::Debug, QStringLiteral("three"));
    EXPECT_EQ(QString::fromUtf8(contents(FileTarget::LOG_PATH1)), first + second + third);
}

} // namespace
