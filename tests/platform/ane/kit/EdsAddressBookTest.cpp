// The address book over evolution-data-server: a private service of the test's own (its bus,
// home, source registry and address-book factory) seeded with vCards the test writes.
#include "platform/ane/kit/AddressBookEvent.h"
#include "platform/ane/kit/EdsAddressBook.h"
#include "platform/runtime/Storage.h"
#include "support/PrivateAddressBook.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <ctime>
#include <iostream>
#include <functional>
#include <gtest/gtest.h>

using platform::ane::kit::AddressBook;
using platform::ane::kit::AddressBookEntry;
using platform::ane::kit::AddressBookEvent;
using platform::ane::kit::EdsAddressBook;
using support::PrivateAddressBook;

namespace {

// Turns the event loop until the condition holds or the time is up. The condition is called before
// every pass and once more at the end, so it must be cheap and free of side effects. Callers also
// pass one that stays false, to let the loop run for a fixed time.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked again, so that a condition met in the very last pass counts even though the deadline
    // has expired.
    return done();
}

// What the book reported, in order.
struct Reports {
    QStringList types;
    QList<AddressBookEntry> entries;
    QString error;
    // A list and not just the last value, so that a test can wait for the second notice and not be
    // satisfied by the first.
    QList<int> statuses;

    // The handlers capture this object's address, so a Reports must not be copied or moved once
    // built, and must outlive the last event the book sends.
    explicit Reports(AddressBook& book) {
        for (const QString& type : {AddressBookEvent::LIST_RESULT, AddressBookEvent::LIST_ERROR,
                                    AddressBookEvent::AUTHORISATION_CHANGED}) {
            book.addEventListener(type, [this](platform::Event& e) {
                const auto& a = static_cast<const AddressBookEvent&>(e);
                types << a.type();
                // Each field is written for its own type of event alone, so a later error or
                // notice does not wipe the entries of an earlier result.
                if (a.type() == AddressBookEvent::LIST_RESULT) entries = a.entries;
                if (a.type() == AddressBookEvent::LIST_ERROR) error = a.error;
                if (a.type() == AddressBookEvent::AUTHORISATION_CHANGED) statuses << a.status;
            });
        }
    }
    int count(const QString& type) const { return static_cast<int>(types.count(type)); }
};

// PNG loses nothing, so a pixel read back from the address book can be compared with the exact
// colour filled in here.
QString pngBase64(const QColor& colour, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Gives the first entry with that full name, or null. The pointer leads into the list passed in
// and is good only as long as that list is neither changed nor replaced.
const AddressBookEntry* named(const QList<AddressBookEntry>& list, const QString& full) {
    for (const AddressBookEntry& e : list)
        if (e.compositeName == full) return &e;
    return nullptr;
}

// Eight cards, each for a case of its own. In the N line the family name stands before the given
// name, so "Каренина;Анна" has to come back as last name Каренина and first name Анна.
QStringList seedVCards() {
    QStringList cards;
    // Names in several scripts.
    cards << PrivateAddressBook::vcard({QStringLiteral("N:Каренина;Анна;;;"), QStringLiteral("FN:Анна Каренина"),
                                        QStringLiteral("TEL;TYPE=CELL:+7 495 123 45 67")});
    cards << PrivateAddressBook::vcard({QStringLiteral("N:王;小明;;;"), QStringLiteral("FN:王小明"),
                                        QStringLiteral("TEL;TYPE=WORK,VOICE:+86 10 1234 5678")});
    cards << PrivateAddressBook::vcard({QStringLiteral("N:الهاشمي;ليلى;;;"), QStringLiteral("FN:ليلى الهاشمي"),
                                        QStringLiteral("TEL;TYPE=HOME:+971 4 123 4567")});
    cards << PrivateAddressBook::vcard({QStringLiteral("N:Παπαδοπούλου;Ελένη;;;"), QStringLiteral("FN:Ελένη Παπαδοπούλου")});
    // No name at all: a number and an organisation only.
    cards << PrivateAddressBook::vcard({QStringLiteral("ORG:Northwind Plumbing"), QStringLiteral("TEL;TYPE=WORK:01632 960999")});
    // Many numbers.
    QStringList many{QStringLiteral("N:Numbers;Nina;;;"), QStringLiteral("FN:Nina Numbers")};
    const char* types[] = {"CELL", "HOME", "WORK", "FAX", "PAGER", "VOICE"};
    // The types repeat every six numbers and the counter is padded to four digits: i = 39 takes
    // types[3], FAX, and ends in 960039, the value the test looks for at the last place.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("TEL;TYPE=%1:+44 1632 96%2").arg(QLatin1String(types[i % 6])).arg(i, 4, 10, QLatin1Char('0'));
    cards << PrivateAddressBook::vcard(many);
    // A picture.
    cards << PrivateAddressBook::vcard({QStringLiteral("N:Pictured;Pia;;;"), QStringLiteral("FN:Pia Pictured"),
                                        QStringLiteral("TEL;TYPE=CELL:+44 7700 900123"),
                                        QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:") + pngBase64(Qt::red, 48, 32)});
    // A picture that is no picture.
    cards << PrivateAddressBook::vcard({QStringLiteral("N:Broken;Bo;;;"), QStringLiteral("FN:Bo Broken"),
                                        QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:") +
                                            QString::fromLatin1(QByteArray("not a picture at all").toBase64())});
    return cards;
}

// Each test gets a service of its own, so no cards carry over from one to the next. The service is
// a member of the fixture, and so outlives the books that a test body holds as locals.
class EdsAddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        // Skipping in SetUp also keeps the test body from running, so a machine without the
        // service reports a skip and not a failure.
        if (!service.start(&why)) GTEST_SKIP() << "no private evolution-data-server here: " << why.toStdString();
    }
    // A new kit on the private service, once it has asked the registry.
    std::unique_ptr<EdsAddressBook> newBook() {
        auto book = std::make_unique<EdsAddressBook>();
        // EXPECT and not ASSERT, because the fatal form can only be used in a function that
        // returns void. After a timeout the failure is recorded and the book is returned all the
        // same.
        EXPECT_TRUE(waitFor([&] { return book->probed(); }));
        return book;
    }
    PrivateAddressBook service;
};

} // namespace

TEST_F(EdsAddressBookTest, AskedForAccessItReadsEveryEntryAndOneByIdWithItsPicture) {
    QString why;
    const QStringList cards = seedVCards();
    // The service gives back one item for each card it stored, so a shorter list means that some
    // were refused, and the reason is printed.
    ASSERT_EQ(service.add(cards, &why).size(), cards.size()) << why.toStdString();

    auto book = newBook();
    Reports reports(*book);
    EXPECT_TRUE(book->isSupported());
    // Finding the service settles whether the book is supported, but not whether it may be read:
    // that stays open until access is requested.
    EXPECT_EQ(book->authorisationStatus(), AddressBook::Authorisation::NotDetermined);
    EXPECT_THROW(book->getContactById(1, false), std::runtime_error);

    book->requestAccess();
    ASSERT_TRUE(waitFor([&] { return !reports.statuses.isEmpty(); }));
    EXPECT_EQ(reports.statuses, QList<int>{static_cast<int>(AddressBook::Authorisation::Granted)});
    EXPECT_TRUE(book->hasAccess());

    book->getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return reports.count(AddressBookEvent::LIST_RESULT) == 1; }));
    // A reference into the reports, not a copy. It stays valid after the book is reset further
    // down, and the second book fills a Reports of its own, so both lists can be compared.
    const QList<AddressBookEntry>& list = reports.entries;
    ASSERT_EQ(list.size(), cards.size());

    const AddressBookEntry* anna = named(list, QStringLiteral("Анна Каренина"));
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->firstName, QStringLiteral("Анна"));
    EXPECT_EQ(anna->lastName, QStringLiteral("Каренина"));
    ASSERT_EQ(anna->phoneNumbers.size(), 1);
    EXPECT_EQ(anna->phoneNumbers[0].value, QStringLiteral("+7 495 123 45 67"));
    // The label is derived from the TYPE of the vCard: CELL becomes "mobile", and WORK,VOICE on
    // the next card becomes "work".
    EXPECT_EQ(anna->phoneNumbers[0].label, QStringLiteral("mobile"));
    ASSERT_NE(named(list, QStringLiteral("王小明")), nullptr);
    EXPECT_EQ(named(list, QStringLiteral("王小明"))->phoneNumbers[0].label, QStringLiteral("work"));
    ASSERT_NE(named(list, QStringLiteral("ليلى الهاشمي")), nullptr);
    // This card has no TEL line, so the count has to be zero.
    EXPECT_EQ(named(list, QStringLiteral("Ελένη Παπαδοπούλου"))->numPhoneNumbers, 0);

    const AddressBookEntry* nina = named(list, QStringLiteral("Nina Numbers"));
    ASSERT_NE(nina, nullptr);
    EXPECT_EQ(nina->numPhoneNumbers, 40);
    ASSERT_EQ(nina->phoneNumbers.size(), 40);
    // The last place holds the last number written, so the order of the card is kept and nothing
    // is cut off.
    EXPECT_EQ(nina->phoneNumbers[39].value, QStringLiteral("+44 1632 960039"));

    // The entry without a name: neither first nor last name, the organisation kept.
    const AddressBookEntry* nameless = nullptr;
    // This card has no FN line to search by, so it is found by its organisation. An entry whose
    // optional organisation is empty compares unequal and is passed over.
    for (const AddressBookEntry& e : list)
        if (e.organisationName == QStringLiteral("Northwind Plumbing")) nameless = &e;
    ASSERT_NE(nameless, nullptr);
    EXPECT_TRUE(nameless->firstName.isEmpty());
    EXPECT_TRUE(nameless->lastName.isEmpty());
    EXPECT_EQ(nameless->phoneNumbers.size(), 1);

    // Ids are distinct and positive; the list carries no pictures, the entry read by id does.
    QSet<int> ids;
    for (const AddressBookEntry& e : list) {
        EXPECT_GT(e.contactId, 0);
        EXPECT_TRUE(e.picture.isNull());
        // A set drops duplicates, so a size equal to the list's shows that no two entries share an
        // id.
        ids.insert(e.contactId);
    }
    EXPECT_EQ(ids.size(), list.size());
    const int pia = named(list, QStringLiteral("Pia Pictured"))->contactId;
    const auto withPicture = book->getContactById(pia, true);
    ASSERT_TRUE(withPicture.has_value());
    EXPECT_EQ(withPicture->picture.size(), QSize(48, 32));
    EXPECT_EQ(withPicture->picture.pixelColor(5, 5), QColor(Qt::red));
    // The same entry read without asking for the picture: the flag decides, not what the card
    // holds.
    EXPECT_TRUE(book->getContactById(pia, false)->picture.isNull());
    // An unreadable picture gives none; the entry itself is still there.
    const auto broken = book->getContactById(named(list, QStringLiteral("Bo Broken"))->contactId, true);
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->picture.isNull());
    // With access granted, an id that is not in the book gives an empty optional; it does not
    // throw as it did before the grant.
    EXPECT_FALSE(book->getContactById(999999, true).has_value());

    // The asynchronous read answers the same.
    std::optional<AddressBookEntry> later;
    // Success is reported with an empty error, so an empty string could not show whether the
    // callback has run. The marker text can: the callback replaces it in either case.
    QString laterError = QStringLiteral("unset");
    QObject owner;
    // The error is written last, so the entry is in place by the time the wait below sees the
    // change.
    book->getContactByIdAsync(pia, true, &owner, [&](auto entry, const QString& error) {
        later = std::move(entry);
        laterError = error;
    });
    ASSERT_TRUE(waitFor([&] { return laterError != QLatin1String("unset"); }));
    EXPECT_TRUE(laterError.isEmpty());
    ASSERT_TRUE(later.has_value());
    EXPECT_FALSE(later->picture.isNull());

    // The grant and the ids outlive the kit: a new one (a new start) has access at once and
    // hands out the same ids for the same entries.
    QHash<QString, int> before;
    // The organisation is part of the key so that the card without a name can be told apart as
    // well. Entries are matched by key, because the second listing need not have the same order.
    for (const AddressBookEntry& e : list) before.insert(e.compositeName + e.organisationName.value_or(QString()), e.contactId);
    // The first kit has to be gone before the second is made, or the test would not show that the
    // state was read back from storage.
    book.reset();
    ASSERT_TRUE(waitFor([] { return QFile::exists(platform::Storage::resolve(EdsAddressBook::STATE_FILE)); }, 1000));
    // Masks out the read bits for group and others, which must both be clear: the grant and the
    // ids are for the owner of the file alone. The owner's own bits play no part in the
    // comparison.
    EXPECT_EQ(QFile(platform::Storage::resolve(EdsAddressBook::STATE_FILE)).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    auto again = newBook();
    Reports second(*again);
    // No access was requested from this kit, so the grant can only come from what the first one
    // stored.
    EXPECT_EQ(again->authorisationStatus(), AddressBook::Authorisation::Granted);
    again->getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return second.count(AddressBookEvent::LIST_RESULT) == 1; }));
    ASSERT_EQ(second.entries.size(), list.size());
    // The default of -1 cannot equal an id, as ids are positive, so an entry that was not in the
    // first list fails here.
    for (const AddressBookEntry& e : second.entries)
        EXPECT_EQ(e.contactId, before.value(e.compositeName + e.organisationName.value_or(QString()), -1));
}

TEST_F(EdsAddressBookTest, FiveThousandEntriesArriveInOneListWithoutHoldingUpTheLoop) {
    QStringList cards;
    // The counter is padded to five digits, which gives numbers of equal length: i = 4321 makes
    // +44 7700 904321.
    for (int i = 0; i < 5000; ++i)
        cards << PrivateAddressBook::vcard({QStringLiteral("N:Entry%1;Person;;;").arg(i), QStringLiteral("FN:Person Entry%1").arg(i),
                                            QStringLiteral("TEL;TYPE=CELL:+44 7700 9%1").arg(i, 5, 10, QLatin1Char('0'))});
    QString why;
    ASSERT_EQ(service.add(cards, &why).size(), 5000) << why.toStdString();

    auto book = newBook();
    // Sets the grant directly, so that the time measured below is spent on the list and not on the
    // request for access.
    book->setAuthorisationForTesting(AddressBook::Authorisation::Granted);
    Reports reports(*book);
    // The loop keeps turning while the book is read: a timer of 10 ms keeps firing. Between two
    // ticks the gap is measured twice: in the main thread's own CPU time, which a busy machine
    // does not stretch, and on the wall clock, which shows a wait as well.
    const auto threadCpuMs = [] {
        // This clock counts the time of the calling thread alone, so the lambda has to run on the
        // main thread, as it does here and in the timer's handler. Seconds and nanoseconds are
        // joined into milliseconds: 1 s and 250,000,000 ns give 1250.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    int ticks = 0;
    qint64 longestGapMs = 0;
    qint64 longestCpuGapMs = 0;
    qint64 cpuAtTick = threadCpuMs();
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the time since the last tick and starts the next measurement in one
        // step, so no time is lost between two gaps.
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
        const qint64 cpu = threadCpuMs();
        longestCpuGapMs = std::max(longestCpuGapMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
        ++ticks;
    });
    tick.start(10);
    // What the loop does on this machine with nothing to read, for comparison.
    waitFor([] { return false; }, 1000);
    // Keeps the longest gap of the idle second as this machine's yardstick, then clears both
    // maxima so that what follows belongs to the read alone.
    const qint64 idleGapMs = longestGapMs;
    longestGapMs = 0;
    longestCpuGapMs = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    book->getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return reports.count(AddressBookEvent::LIST_RESULT) == 1; }, 60000));
    tick.stop();
    const qint64 totalMs = elapsed.elapsed();
    std::cout << "[ bench    ] 5000 entries listed in " << totalMs << " ms; longest gap between loop turns "
              << longestGapMs << " ms (idle: " << idleGapMs << " ms), of the main thread's time " << longestCpuGapMs
              << " ms\n";
    EXPECT_EQ(reports.entries.size(), 5000);
    EXPECT_GT(ticks, 0);
    // A read that worked the whole book on the loop's thread in one go would stand out in its CPU
    // time; one that waited for the whole book there would hold the wall clock for most of the read.
    EXPECT_LT(longestCpuGapMs, 1500);
    // The limit follows the machine and the length of the read. With an idle gap of 15 ms, a read
    // of 4000 ms allows 2000 ms, and one of 1000 ms allows 1015 ms, as half of it would be too
    // strict.
    EXPECT_LT(longestGapMs, std::max(idleGapMs + 1000, totalMs / 2));
    EXPECT_EQ(book->entryCount(), 5000);
    // An entry from deep in the list: its id has to lead back to the same entry, even among
    // thousands.
    EXPECT_EQ(book->getContactById(reports.entries[4321].contactId, false)->compositeName, reports.entries[4321].compositeName);
}

TEST_F(EdsAddressBookTest, FollowsEntriesAddedAndRemovedWhileItIsOpen) {
    QString why;
    // What add returns is kept, because remove needs it later to name the card.
    const QStringList first = service.add({PrivateAddressBook::vcard({QStringLiteral("N:One;Olga;;;"), QStringLiteral("FN:Olga One")})}, &why);
    ASSERT_EQ(first.size(), 1) << why.toStdString();
    auto book = newBook();
    book->setAuthorisationForTesting(AddressBook::Authorisation::Granted);
    // No list was requested: with access granted the book loads by itself, and the changes below
    // are measured against this state.
    ASSERT_TRUE(waitFor([&] { return book->loaded(); }));
    EXPECT_EQ(book->entryCount(), 1);

    const QStringList second = service.add({PrivateAddressBook::vcard({QStringLiteral("N:Two;Tom;;;"), QStringLiteral("FN:Tom Two")})}, &why);
    ASSERT_EQ(second.size(), 1) << why.toStdString();
    // Waits for two before removing the first. Without this step the later wait for one would be
    // met at once by the old count, and the removal would go untested.
    ASSERT_TRUE(waitFor([&] { return book->entryCount() == 2; }));
    ASSERT_TRUE(service.remove(first, &why)) << why.toStdString();
    ASSERT_TRUE(waitFor([&] { return book->entryCount() == 1; }));
    // The count cannot say which entry is left, so the list is read to show that it is the one
    // added later.
    Reports reports(*book);
    book->getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return reports.count(AddressBookEvent::LIST_RESULT) == 1; }));
    ASSERT_EQ(reports.entries.size(), 1);
    EXPECT_EQ(reports.entries[0].compositeName, QStringLiteral("Tom Two"));
}

TEST_F(EdsAddressBookTest, EachAuthorisationStateAnswersAsItShould) {
    QString why;
    ASSERT_EQ(service.add({PrivateAddressBook::vcard({QStringLiteral("N:Doe;Jo;;;"), QStringLiteral("FN:Jo Doe")})}, &why).size(), 1);
    auto book = newBook();
    Reports reports(*book);

    // The card is in the service throughout, so the answers below differ by the state of
    // authorisation alone.
    book->setAuthorisationForTesting(AddressBook::Authorisation::Denied);
    book->getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return reports.count(AddressBookEvent::LIST_ERROR) == 1; }));
    // The text differs from the one for a device without an address book, so the two refusals can
    // be told apart.
    EXPECT_EQ(reports.error, QStringLiteral("no access to the address book"));
    EXPECT_THROW(book->getContactById(1, false), std::runtime_error);
    book->requestAccess();  // refused once is refused: the notice repeats it
    ASSERT_TRUE(waitFor([&] { return reports.statuses.size() == 1; }));
    EXPECT_EQ(reports.statuses.last(), static_cast<int>(AddressBook::Authorisation::Denied));

    // This state gives no access either, but unlike Denied it leaves the question open: the next
    // request is granted.
    book->setAuthorisationForTesting(AddressBook::Authorisation::ShouldExplain);
    EXPECT_FALSE(book->hasAccess());
    book->requestAccess();
    // Waits for the second notice, since the one from the refusal is still in the list.
    ASSERT_TRUE(waitFor([&] { return reports.statuses.size() == 2; }));
    EXPECT_EQ(reports.statuses.last(), static_cast<int>(AddressBook::Authorisation::Granted));
    book->getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return reports.count(AddressBookEvent::LIST_RESULT) == 1; }));
    EXPECT_EQ(reports.entries.size(), 1);
}

// Starts the bus but not the address-book service on it, so the fixture, which starts both, is not
// used.
TEST(EdsAddressBookAbsent, WithoutTheServiceOnTheBusTheDeviceHasNoAddressBook) {
    PrivateAddressBook service;
    QString why;
    if (!service.startBus(&why)) GTEST_SKIP() << why.toStdString();
    EdsAddressBook book;
    Reports reports(book);
    int supportNotices = 0;
    book.addEventListener(AddressBookEvent::SUPPORT_CHANGED, [&](platform::Event&) { ++supportNotices; });
    // Both requests come before it is known whether there is a service, so the book must hold them
    // and answer once it has found out.
    book.requestAccess();  // asked before the registry answered
    book.getContactListAsync();
    // Two reports, one for each request. The support notice has a listener of its own and does not
    // count towards them.
    ASSERT_TRUE(waitFor([&] { return book.probed() && reports.types.size() == 2; }));
    EXPECT_FALSE(book.isSupported());
    EXPECT_EQ(reports.count(AddressBookEvent::LIST_ERROR), 1);
    EXPECT_EQ(reports.error, QStringLiteral("not supported on the device"));
    EXPECT_EQ(reports.statuses, QList<int>{static_cast<int>(AddressBook::Authorisation::Denied)});
    EXPECT_THROW(book.getContactById(1, true), std::runtime_error);
    // The book was not supported at the start and is not after asking, so there is no change to
    // announce.
    EXPECT_EQ(supportNotices, 0);
}
