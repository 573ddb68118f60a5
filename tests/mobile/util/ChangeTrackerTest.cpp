/*
 * Checks that ChangeTracker compares a value with the state it had when the tracker was made. The
 * tracker works on what the JSON writer would write, so a change can be undone by putting the old
 * value back, and properties marked Transient don't count. The last test covers the comparison
 * itself, on parsed JSON.
 */
#include "util/ChangeTracker.h"

#include "platform/json/JsonReader.h"

#include <gtest/gtest.h>

namespace {

struct Phone {
    Q_GADGET
    Q_PROPERTY(QString Number MEMBER Number)
    Q_PROPERTY(int DestinationType MEMBER DestinationType)
public:
    QString Number;
    int DestinationType = 0;
    friend bool operator==(const Phone&, const Phone&) = default;
};

class Contact : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Transient", "DisplayName")
    Q_PROPERTY(QString FirstName READ FirstName WRITE setFirstName NOTIFY Changed)
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE setDisplayName NOTIFY Changed)
    Q_PROPERTY(QList<Phone> Numbers READ Numbers WRITE setNumbers NOTIFY Changed)
public:
    using QObject::QObject;
    QString FirstName() const { return _first; }
    // Doesn't emit Changed, so an edit shows only when the properties are read again.
    void setFirstName(const QString& v) { _first = v; }
    QString DisplayName() const { return _display; }
    void setDisplayName(const QString& v) { _display = v; }
    QList<Phone> Numbers() const { return _numbers; }
    void setNumbers(const QList<Phone>& v) { _numbers = v; }
    // Gives write access to the elements, so a test can edit one in place without calling the
    // setter.
    QList<Phone>& numbers() { return _numbers; }
Q_SIGNALS:
    void Changed();

private:
    QString _first, _display;
    QList<Phone> _numbers;
};

// Runs during static initialisation, so the list type is registered before the first test starts.
const bool registered = [] {
    platform::json::registerListType<Phone>();
    return true;
}();

}  // namespace

TEST(ChangeTracker, TracksWhatTheWriterWrites) {
    Contact c;
    c.setFirstName("Ann");
    c.setNumbers({{"100", 1}, {"200", 2}});
    const ChangeTracker tracker(&c);
    EXPECT_FALSE(tracker.HasChanged(&c));

    c.setFirstName("Anne");
    EXPECT_TRUE(tracker.HasChanged(&c));
    c.setFirstName("Ann");
    EXPECT_FALSE(tracker.HasChanged(&c));

    c.setDisplayName("Ann A.");  // Transient: not seen
    EXPECT_FALSE(tracker.HasChanged(&c));

    // Typed lists are written element by element, so an edit inside one is a change.
    c.numbers()[1].Number = "201";
    EXPECT_TRUE(tracker.HasChanged(&c));
    c.numbers()[1].Number = "200";
    EXPECT_FALSE(tracker.HasChanged(&c));
    c.numbers().append({"300", 3});
    EXPECT_TRUE(tracker.HasChanged(&c));
}

TEST(ChangeTracker, GadgetRecordsAndPlainValues) {
    Phone n{"1", 2};
    const ChangeTracker tracker(n);
    EXPECT_FALSE(tracker.HasChanged(n));
    n.DestinationType = 3;
    EXPECT_TRUE(tracker.HasChanged(n));

    // The braces matter: with parentheses this line would declare a function.
    const ChangeTracker none{QVariant()};
    EXPECT_FALSE(none.HasChanged(QVariant()));
    EXPECT_TRUE(none.HasChanged(QVariant(0)));
}

TEST(ChangeTracker, DeepEqualsIgnoresKeyOrderButNotArrayOrder) {
    using platform::json::JsonReader;
    const auto eq = [](const char* a, const char* b) {
        return ChangeTracker::deepEquals(JsonReader::parse(a), JsonReader::parse(b));
    };
    // Numbers compare by value, so 1 equals 1.0.
    EXPECT_TRUE(eq(R"({"a":1,"b":[1,{"c":null}]})", R"({"b":[1,{"c":null}],"a":1.0})"));
    EXPECT_FALSE(eq("[1,2]", "[2,1]"));
    EXPECT_FALSE(eq("[1]", "[1,1]"));
    // A member that is null differs from one that is absent.
    EXPECT_FALSE(eq(R"({"a":null})", "{}"));
    EXPECT_FALSE(eq(R"({"a":"1"})", R"({"a":1})"));
    // These are 2^53 + 1 and 2^53, which become equal as doubles, so integers must be compared
    // exactly.
    EXPECT_FALSE(eq("9007199254740993", "9007199254740992"));
    EXPECT_FALSE(eq("false", "null"));
}

#include "ChangeTrackerTest.moc"
