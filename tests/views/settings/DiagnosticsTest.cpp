// The diagnostics screen and the log viewer against the in-process simulator: the flag and the
// log size saved, the viewer on the current log, clearing the logs, and the upload, whose
// archive the test reads back entry by entry.
#include "../ShellFixture.h"

#include "Preferences.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "logging/FileTarget.h"
#include "logging/MaskedLogReader.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "qsv-sim/LogUpload.h"
#include "support/FakeQsvServer.h"
#include "viewModels/DiagnosticsViewData.h"
#include "views/AlertPopup.h"
#include "views/ConfirmationPopup.h"
#include "views/settings/Diagnostics.h"
#include "views/settings/LogsView.h"
#include "support/ScreenActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <unistd.h>

namespace {

using support::text;
using support::click;
using support::openPopup;

using support::FakeQsvServer;
using qsvsim::LogUpload;

QString logPath(const QString& log) { return platform::Storage::resolve(log); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A log as the logging writes it, with secrets that an older build left unmasked.
QByteArray plantedLog(const char* tag, int lines) {
    QByteArray log;
    for (int i = 0; i < lines; ++i) log += "2025-01-01 12:00:00 INFO " + QByteArray(tag) + " line " + QByteArray::number(i) + "\n";
    log += "2025-01-01 12:00:01 INFO Authorization: Basic UExBTlRFRC1TRUNSRVQ=\n";
    log += "2025-01-01 12:00:02 INFO {\"SessionID\":\"PLANTED-SECRET-session\",\"VoicemailCode\":\"PLANTED-SECRET-1234\"}\n";
    log += "2025-01-01 12:00:03 INFO QsvPassword=PLANTED-SECRET-password\n";
    return log;
}

QByteArray screenshotDir() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath().toUtf8(); }

class DiagnosticsTest : public ShellFixture {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        platform::EncryptedLocalStore::setKeychain(nullptr);
        WCF::resetInstance();
        platform::net::HttpService::setTrustedCaCertificates(FakeQsvServer::testAuthority());
        ASSERT_NE(server.start(), 0);
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = server.address();
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        Preferences::SaveToPersistence(QStringLiteral("test"));
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        ShellFixture::SetUp();
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        ASSERT_TRUE(waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }));
        User::setCurrentUser(User::FromJSON(
            QStringLiteral(R"({"ID":"%1","DiagnosticsEnabled":false})").arg(server.session().userId)));
        settle();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        WCF::resetInstance();
        UserCredentials::forget();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }

    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        return FakeQsvServer::waitUntil([&] {
            settle();
            return done();
        }, ms);
    }
    Diagnostics* open() {
        main->LoadView(platform::ViewClass::of<Diagnostics>(), QVariant::fromValue(&Preferences::GetCurrentPreferences(QStringLiteral("test"))), 0);
        settle();
        return qobject_cast<Diagnostics*>(active());
    }
    // Answers the confirmation that the row opened.
    void confirm(bool yes = true) {
        auto* popup = openPopup<ConfirmationPopup>();
        ASSERT_NE(popup, nullptr);
        click(yes ? popup->btnConfirm() : popup->btnCancel());
        settle();
    }
    int requestsTo(const QString& prefix) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.path.startsWith(prefix)) ++n;
        return n;
    }
    QList<LogUpload::Entry> uploaded() {
        QList<LogUpload::Entry> entries;
        QString why;
        EXPECT_TRUE(LogUpload::read(server.company().logUpload().last(), &entries, &why)) << why.toStdString();
        return entries;
    }
    void shoot(const QString& name) {
        settle();
        QDir().mkpath(QString::fromUtf8(screenshotDir()));
        main->window()->grab().toImage().save(QString::fromUtf8(screenshotDir()) + QLatin1Char('/') + name);
    }

    FakeQsvServer server;
};

TEST_F(DiagnosticsTest, FlagAndSizeAreSavedOnTheServerAndInThePreferencesAndTheSizeIsBackTo50AfterARestart) {
    Diagnostics* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), text("Diagnostics"));
    EXPECT_FALSE(view->tabBarVisible());
    EXPECT_FALSE(view->cfgDiagnostics()->isChecked());
    EXPECT_EQ(view->cfgLogSize()->value().toString(), QStringLiteral("50"));
    EXPECT_FALSE(view->btnViewInfo()->isVisible());  // developer mode is off
    shoot(QStringLiteral("diagnostics.png"));

    view->cfgDiagnostics()->setIsChecked(true);
    view->cfgLogSize()->setValue(QStringLiteral("2.5"));
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([&] { return !activeIs<Diagnostics>(); }));  // popped on the server's answer
    bool sent = false;
    for (const auto& r : server.requests())
        if (r.path.endsWith(QStringLiteral("/mobileDiagnostics"))) sent = r.verb == u"PUT" && r.queryValue(QStringLiteral("enabled")) == u"true";
    EXPECT_TRUE(sent);
    EXPECT_TRUE(server.company().userRecord().value(QStringLiteral("DiagnosticsEnabled")).toBool());
    EXPECT_TRUE(User::CurrentUser()->DiagnosticsEnabled());
    const Preferences& live = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    EXPECT_EQ(live.LogSizeMaxBytes, 2621440);
    EXPECT_TRUE(live.EnableDebugLogging);

    // Above 100 is 100, and the row says so.
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cfgLogSize()->value().toString(), QStringLiteral("2.5"));
    EXPECT_TRUE(view->cfgDiagnostics()->isChecked());
    view->cfgLogSize()->setValue(QStringLiteral("150"));
    click(view->btnSave());
    EXPECT_EQ(view->cfgLogSize()->value().toString(), QStringLiteral("100"));
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).LogSizeMaxBytes, 100 * 1048576);
    ASSERT_TRUE(waitUntil([&] { return !activeIs<Diagnostics>(); }));

    // The next start loads the defaults back.
    Preferences::resetForRestart();
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).LogSizeMaxBytes, 52428800);
    view = open();
    EXPECT_EQ(view->cfgLogSize()->value().toString(), QStringLiteral("50"));
}

TEST_F(DiagnosticsTest, ASizeThatIsNoPositiveNumberIsRefusedWithAMessageAndNothingIsWrittenOrSent) {
    Diagnostics* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->lblLogSizeError()->isVisible());
    const int before = static_cast<int>(server.requests().size());
    for (const char* typed : {"abc", "-3", "0", "10^12", "NaN", ""}) {
        SCOPED_TRACE(typed);
        view->cfgLogSize()->setValue(QString::fromLatin1(typed));
        click(view->btnSave());
        settle();
        EXPECT_TRUE(view->lblLogSizeError()->isVisible());
        EXPECT_EQ(view->lblLogSizeError()->text(), text("Diagnostics_InvalidLogSize"));
        EXPECT_EQ(view->loadingDimmer(), nullptr);
        EXPECT_TRUE(activeIs<Diagnostics>());
    }
    Preferences::resetForRestart();
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).LogSizeMaxBytes, 52428800);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(server.requests().size(), before);
    shoot(QStringLiteral("diagnostics_bad_size.png"));
    // A good size takes the message away; a changed size asks before Back leaves.
    view->cfgLogSize()->setValue(QStringLiteral("20"));
    click(view->btnBack());
    settle();
    auto* discard = openPopup<platform::PopUp>();
    EXPECT_NE(discard, nullptr);
}

TEST_F(DiagnosticsTest, TheViewerOpensOnTheEndOfTheCurrentLogAndReadsFurtherBackOnScroll) {
    QByteArray log;
    for (int i = 0; i < 60000; ++i) log += "entry " + QByteArray::number(i).rightJustified(6, '0') + " of the current log\n";
    writeFile(logPath(FileTarget::CurrentLogPath()), log);
    Diagnostics* view = open();
    ASSERT_TRUE(view->btnViewLogs()->isEnabled());
    click(view->btnViewLogs());
    settle();
    auto* logs = qobject_cast<LogsView*>(active());
    ASSERT_NE(logs, nullptr);
    ASSERT_TRUE(waitUntil([&] { return logs->loaded(); }));
    EXPECT_EQ(logs->title(), QStringLiteral("Logs"));
    const QString shown = logs->lblText()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("entry 059999 of the current log")));
    EXPECT_FALSE(shown.contains(QStringLiteral("entry 000000 ")));
    EXPECT_GT(logs->shownFrom(), 0);
    EXPECT_LE(shown.size(), LogsView::CHUNK_BYTES);
    // Whole lines only, the last one at the bottom of the screen.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("entry ")));
    QScrollBar* bar = logs->lblText()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    shoot(QStringLiteral("logs_view_long_log.png"));

    // Up to the top: the piece before comes in above, and the lines join up.
    const qint64 from = logs->shownFrom();
    bar->setValue(0);
    settle();
    EXPECT_LT(logs->shownFrom(), from);
    const QString more = logs->lblText()->toPlainText();
    EXPECT_GT(more.size(), shown.size());
    EXPECT_TRUE(more.startsWith(QStringLiteral("entry ")));
    EXPECT_TRUE(more.endsWith(shown));
    while (logs->shownFrom() > 0) logs->loadEarlier();
    EXPECT_TRUE(logs->lblText()->toPlainText().startsWith(QStringLiteral("entry 000000 of the current log\n")));
    // Every line of the file once (the logging may have added its own at the end meanwhile).
    EXPECT_GE(logs->lblText()->document()->blockCount(), 60000 + 1);
    EXPECT_EQ(logs->lblText()->toPlainText().count(QStringLiteral(" of the current log\n")), 60000);
    click(logs->btnBack());
    settle();
    EXPECT_TRUE(activeIs<Diagnostics>());
}

TEST_F(DiagnosticsTest, TheViewerOnBadLogs) {
    const QString current = logPath(FileTarget::CurrentLogPath());
    // What the logging writes meanwhile comes after what the test wrote; the test's part is compared.
    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"empty", QByteArray(), QString()},
        {"not UTF-8", QByteArray("ok \xff\xfe\x00 end\n", 11), QStringLiteral("ok \uFFFD\uFFFD\uFFFD end\n")},
        {"markup", QByteArray("<b>bold</b> &amp;\n"), QStringLiteral("<b>bold</b> &amp;\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(current, c.bytes);
        main->LoadView(platform::ViewClass::of<LogsView>(), {}, 0);
        settle();
        auto* logs = qobject_cast<LogsView*>(active());
        ASSERT_NE(logs, nullptr);
        ASSERT_TRUE(waitUntil([&] { return logs->loaded(); }));
        EXPECT_TRUE(logs->lblText()->toPlainText().startsWith(c.expected)) << logs->lblText()->toPlainText().left(80).toStdString();
        main->PopViewFromActiveTab();
        settle();
    }
    // A log that cannot be read (a folder where the file should be): the text stays empty and nothing breaks.
    QFile::remove(current);
    ASSERT_TRUE(QDir().mkpath(current));
    main->LoadView(platform::ViewClass::of<LogsView>(), {}, 0);
    settle();
    auto* logs = qobject_cast<LogsView*>(active());
    ASSERT_NE(logs, nullptr);
    waitUntil([&] { return logs->loadingDimmer() == nullptr; }, 2000);
    EXPECT_FALSE(logs->loaded());
    EXPECT_TRUE(logs->lblText()->toPlainText().isEmpty());
    main->PopViewFromActiveTab();
    settle();
    QDir(current).removeRecursively();
}

TEST_F(DiagnosticsTest, AFiftyMegabyteLogOpensAtOnce) {
    QByteArray line = QByteArray("2025-01-01 12:00:00 INFO ").append(QByteArray(100, 'a')).append('\n');
    QByteArray log;
    log.reserve(50 * 1048576 + line.size());
    while (log.size() < 50 * 1048576) log += line;
    writeFile(logPath(FileTarget::CurrentLogPath()), log);
    log = QByteArray();
    QElapsedTimer t;
    t.start();
    main->LoadView(platform::ViewClass::of<LogsView>(), {}, 0);
    settle();
    auto* logs = qobject_cast<LogsView*>(active());
    ASSERT_NE(logs, nullptr);
    ASSERT_TRUE(waitUntil([&] { return logs->loaded(); }));
    logs->lblText()->viewport()->repaint();
    const qint64 ms = t.elapsed();
    std::cout << "[ bench    ] 50 MB log: viewer shown in " << ms << " ms\n";
    EXPECT_LT(ms, 3000);
    EXPECT_LE(logs->lblText()->toPlainText().size(), LogsView::CHUNK_BYTES);
}

TEST_F(DiagnosticsTest, ClearingDeletesBothLogsAndTheRowsStayDisabledUntilTheNextActivation) {
    writeFile(logPath(FileTarget::LOG_PATH1), "one\n");
    writeFile(logPath(FileTarget::LOG_PATH2), "two\n");
    Diagnostics* view = open();
    ASSERT_TRUE(view->btnClearLogs()->isEnabled());
    click(view->btnClearLogs());
    settle();
    auto* prompt = openPopup<ConfirmationPopup>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Message(), text("DeleteLogFilesPrompt"));
    confirm(false);  // cancelled: nothing goes
    EXPECT_TRUE(QFile::exists(logPath(FileTarget::LOG_PATH2)));
    click(view->btnClearLogs());
    settle();
    confirm();
    EXPECT_FALSE(QFile::exists(logPath(FileTarget::LOG_PATH1)));
    EXPECT_FALSE(QFile::exists(logPath(FileTarget::LOG_PATH2)));
    EXPECT_FALSE(view->btnClearLogs()->isEnabled());
    EXPECT_FALSE(view->btnViewLogs()->isEnabled());
    // The logging writes on; the rows wait for the next activation.
    writeFile(logPath(FileTarget::LOG_PATH1), "a new line\n");
    settle();
    EXPECT_FALSE(view->btnViewLogs()->isEnabled());
    main->LoadView(platform::ViewClass::of<LogsView>(), {}, 0);
    settle();
    main->PopViewFromActiveTab();
    settle();
    view = qobject_cast<Diagnostics*>(active());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->btnViewLogs()->isEnabled());
}

TEST_F(DiagnosticsTest, TheUploadCarriesBothLogsAndTheInformationFileWithNoSecretInIt) {
    const QByteArray log1 = plantedLog("first", 3000);
    const QByteArray log2 = plantedLog("second", 10);
    writeFile(logPath(FileTarget::LOG_PATH1), log1);
    writeFile(logPath(FileTarget::LOG_PATH2), log2);
    Diagnostics* view = open();
    click(view->btnSendLogs());
    settle();
    ASSERT_NE(openPopup<ConfirmationPopup>(), nullptr);
    EXPECT_EQ(openPopup<ConfirmationPopup>()->Message(), text("UploadLogFilesPrompt"));
    shoot(QStringLiteral("diagnostics_upload_confirmation.png"));
    confirm();
    EXPECT_TRUE(view->btnSendLogs()->isEnabled());  // again as soon as the request is on its way
    ASSERT_TRUE(waitUntil([&] { return server.company().logUpload().taken() == 1 && openPopup<AlertPopup>(); }));
    EXPECT_EQ(openPopup<AlertPopup>()->Message(), text("LogFilesUploaded"));
    shoot(QStringLiteral("diagnostics_uploaded.png"));
    EXPECT_TRUE(activeIs<Diagnostics>());

    const QByteArray archive = server.company().logUpload().last();
    EXPECT_FALSE(archive.contains("PLANTED"));
    const QList<LogUpload::Entry> entries = uploaded();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("Log1.txt"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Log2.txt"));
    EXPECT_EQ(entries[2].name, QStringLiteral("Diagnostic Info.txt"));
    for (const auto& e : entries) {
        EXPECT_TRUE(e.deflated) << e.name.toStdString();
        EXPECT_FALSE(e.bytes.contains("PLANTED")) << e.name.toStdString();
        EXPECT_FALSE(e.bytes.contains("UExBTlRFRC1TRUNSRVQ="));
    }
    // The logs as written, masked again and nothing else changed (the current one has the
    // logging's own lines after the test's).
    EXPECT_TRUE(entries[0].bytes.startsWith(MaskedLogReader::mask(log1)));
    EXPECT_TRUE(entries[1].bytes.startsWith(MaskedLogReader::mask(log2)));
    EXPECT_TRUE(entries[0].bytes.contains("first line 2999\n"));

    // The information file: UTF-8 without a mark, CR LF after every line, in the order given.
    const QByteArray info = entries[2].bytes;
    EXPECT_FALSE(info.startsWith("\xef\xbb\xbf"));
    EXPECT_TRUE(info.endsWith("\r\n"));
    EXPECT_EQ(info.count('\n'), info.count("\r\n"));
    QStringList lines = QString::fromUtf8(info).split(QStringLiteral("\r\n"));
    lines.removeLast();
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], QStringLiteral("DIAGNOSTIC INFO"));
    EXPECT_EQ(lines[1], QStringLiteral("---------------"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ClientID: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("OS string: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Manufacturer: Android Linux")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Screen: \\d+x\\d+ @ \\d+ dpi$")).match(lines[5]).hasMatch()) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Client version: ")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Runtime: Qt ")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("Runtime version: ")));
    EXPECT_EQ(lines[9], QStringLiteral("Server version: null"));  // the About screen has not asked
    EXPECT_EQ(lines[10], QStringLiteral("Site ID: null"));
    EXPECT_EQ(lines[11], QString());
    EXPECT_EQ(lines[12], QString());
    EXPECT_EQ(lines[13], QStringLiteral("SETTINGS"));
    EXPECT_EQ(lines[14], QStringLiteral("--------"));
    EXPECT_EQ(lines[15], QStringLiteral("Host: ") + server.address());
    const QString remote = Preferences::GetCurrentPreferences(QStringLiteral("test")).RemoteHost;
    EXPECT_EQ(lines[16], QStringLiteral("Remote host: ") + (remote.isNull() ? QStringLiteral("null") : remote));
    EXPECT_EQ(lines[17], QStringLiteral("User ID: ") + server.session().userId);
    EXPECT_EQ(lines[18], QStringLiteral("Session ID: "));
    EXPECT_EQ(lines[19], QStringLiteral("Background mode: ON"));
    // The information file stays in private storage, as sent.
    QFile kept(platform::Storage::resolve(Diagnostics::INFO_FILE));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), info);

    // In developer mode its line is there; a refused upload is the server client's business.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).IsDevModeEnabled = true;
    QStringList dev = QString::fromUtf8(Diagnostics::diagnosticInfo()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(dev.value(15), QStringLiteral("Developer Mode is enabled!"));
    qsvsim::Fault refuse;
    refuse.status = 500;
    server.setFault(QStringLiteral("SendLogFile"), refuse);
    click(view->btnSendLogs());
    settle();
    confirm();
    ASSERT_TRUE(waitUntil([&] { return view->loadingDimmer() == nullptr && !WCF::Instance().LastError().isEmpty(); }));
    EXPECT_EQ(server.company().logUpload().taken(), 1);
    EXPECT_TRUE(QFile::exists(platform::Storage::resolve(Diagnostics::INFO_FILE)));
}

TEST_F(DiagnosticsTest, BadLogFilesAreLeftOutArchivedAsTheyAreOrEndTheUpload) {
    const QString one = logPath(FileTarget::LOG_PATH1), two = logPath(FileTarget::LOG_PATH2);
    auto names = [](const QByteArray& zip) {
        QList<LogUpload::Entry> entries;
        QString why;
        EXPECT_TRUE(LogUpload::read(zip, &entries, &why)) << why.toStdString();
        QStringList n;
        for (const auto& e : entries) n << e.name;
        return std::make_pair(n, entries);
    };
    // Neither there: only the information file.
    QFile::remove(one);
    QFile::remove(two);
    EXPECT_EQ(names(Diagnostics::buildArchive()).first, QStringList{QStringLiteral("Diagnostic Info.txt")});
    // Only the second one.
    writeFile(two, "second\n");
    EXPECT_EQ(names(Diagnostics::buildArchive()).first, (QStringList{QStringLiteral("Log2.txt"), QStringLiteral("Diagnostic Info.txt")}));
    // Empty, and not UTF-8: archived, readable.
    writeFile(one, QByteArray());
    writeFile(two, QByteArray("\xff\xfe broken \xc3\nSessionID=PLANTED\n"));
    auto [n, entries] = names(Diagnostics::buildArchive());
    ASSERT_EQ(n.size(), 3);
    EXPECT_TRUE(entries[0].bytes.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(entries[1].bytes).contains(QStringLiteral(" broken ")));
    EXPECT_FALSE(entries[1].bytes.contains("PLANTED"));

    // 50 MB: archived whole, masked, deflated well below its size.
    QByteArray big;
    big.reserve(50 * 1048576 + 200);
    const QByteArray line = "2025-01-01 12:00:00 INFO WCF.Send GET user/u1/callhistory?page=1 took 12 ms\n";
    while (big.size() < 50 * 1048576) big += line;
    writeFile(one, big);
    const qsizetype bigSize = big.size();
    big = QByteArray();
    const QByteArray archive = Diagnostics::buildArchive();
    EXPECT_LT(archive.size(), bigSize / 10);
    auto [bn, bentries] = names(archive);
    ASSERT_EQ(bn.size(), 3);
    EXPECT_EQ(bentries[0].bytes.size(), bigSize);

    // Unreadable: the upload ends, nothing is sent, and the row comes back.
    QFile::remove(one);
    ASSERT_TRUE(QDir().mkpath(one));  // a folder where the log should be: no one can read it as a file
    Diagnostics* view = open();
    const int before = requestsTo(QStringLiteral("diagnostics/logs"));
    click(view->btnSendLogs());
    settle();
    confirm();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(requestsTo(QStringLiteral("diagnostics/logs")), before);
    EXPECT_TRUE(view->btnSendLogs()->isEnabled());
    EXPECT_EQ(view->loadingDimmer(), nullptr);
    EXPECT_EQ(openPopup<AlertPopup>(), nullptr);
    QDir(one).removeRecursively();

    // Mode 000: whoever may not read it ends the upload likewise; root reads it anyway.
    writeFile(one, "locked\n");
    QFile::setPermissions(one, QFileDevice::Permissions());
    const bool readable = ::access(one.toLocal8Bit().constData(), R_OK) == 0;
    if (readable) {
        EXPECT_EQ(names(Diagnostics::buildArchive()).first.size(), 3);
    } else {
        EXPECT_THROW(Diagnostics::buildArchive(), std::runtime_error);
    }
    QFile::setPermissions(one, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(DiagnosticsTest, DeveloperModeOnAndroidOffersTheDeviceProperties) {
    Preferences::GetCurrentPreferences(QStringLiteral("test")).IsDevModeEnabled = true;
    Diagnostics* view = open();
    ASSERT_TRUE(view->btnViewInfo()->isVisible());
    click(view->btnViewInfo());
    settle();
    auto* alert = openPopup<AlertPopup>();
    ASSERT_NE(alert, nullptr);
    const QString message = alert->Message();
    EXPECT_TRUE(message.startsWith(QStringLiteral("DEVICE PROPERTIES:\n\nbrand: "))) << message.toStdString();
    int at = 0;
    for (const char* label : {"brand: ", "device: ", "manufacturer: ", "model: ", "product: ", "osName: ", "osVersion: ",
                              "codename: ", "apiLevel: ", "apiCodename: "}) {
        const int found = static_cast<int>(message.indexOf(QLatin1Char('\n') + QString::fromLatin1(label), at));
        EXPECT_GE(found, at) << label;
        at = std::max(at, found);
    }
    EXPECT_TRUE(message.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(message.contains(QLatin1Char('\r')));
    main->PopViewFromActiveTab();
    settle();
    // Not on iOS, and not outside developer mode.
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    view = open();
    EXPECT_FALSE(view->btnViewInfo()->isVisible());
}

} // namespace
