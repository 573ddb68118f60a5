/*
 * Checks the exact text JsonEncoder produces for plain values, maps, gadget records and QObject
 * records. The types declared here each carry one or more of the encoder's rules: a leading type
 * hint, members marked transient, typed lists, a record's own JSON form and nested objects. Most
 * tests send a QVariant through encode and compare whole strings, so member order matters as much
 * as content.
 */
#include "util/json/JsonEncoder.h"

#include "platform/json/JsonReader.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

struct Routing {
    Q_GADGET
    Q_PROPERTY(int DestinationType MEMBER DestinationType)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
public:
    int DestinationType = 0;
    bool Enabled = false;
    friend bool operator==(const Routing&, const Routing&) = default;
};

// The order of the property declarations is the order expected in the output, except that __type
// moves to the front. The Transient class info names the member that must stay out.
struct Setting {
    Q_GADGET
    Q_CLASSINFO("Transient", "Cached")
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(QString Message MEMBER Message)
    Q_PROPERTY(QString __type MEMBER __type)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QString Cached MEMBER Cached)
    Q_PROPERTY(QList<Routing> RoutingStates MEMBER RoutingStates)
    Q_PROPERTY(Routing Main MEMBER Main)
    Q_PROPERTY(QVariantList Details MEMBER Details)
public:
    bool Enabled = true;
    QString Message;
    QString __type;
    double Ratio = 0.5;
    QString Cached = QStringLiteral("never written");
    QList<Routing> RoutingStates;
    Routing Main;
    QVariantList Details;
};

// Its own JSON form replaces it wherever it is written.
struct Vux {
    Q_GADGET
    Q_PROPERTY(QString __type MEMBER __type)
    Q_PROPERTY(int Hidden MEMBER Hidden)
public:
    QString __type = QStringLiteral("vux:#ns");
    int Hidden = 1;
    // Enabled exists only in this form and Hidden only as a property, so the output shows which of
    // the two was written.
    Q_INVOKABLE QJsonValue toJSON() const { return QJsonObject{{"Enabled", true}, {"__type", __type}}; }
};

// The QObject counterpart of the gadget records. It can point to another profile, which allows
// both nesting and a cycle.
class Profile : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Transient", "DndSetting")
    Q_PROPERTY(QString Name READ Name WRITE setName NOTIFY Changed)
    Q_PROPERTY(QString DndSetting READ DndSetting NOTIFY Changed)
    Q_PROPERTY(Profile* Parent READ Parent WRITE setParentProfile NOTIFY Changed)
    Q_PROPERTY(
        QVariantList PresenceDetailState READ PresenceDetailState WRITE setPresenceDetailState NOTIFY Changed)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    void setName(const QString& n) { _name = n; }
    // A getter with a side effect, as the typed views of a presence profile have.
    QString DndSetting() const {
        ++getterRuns;
        return QStringLiteral("made");
    }
    Profile* Parent() const { return _parent; }
    // Stores the pointer without taking ownership, so the tests can keep their profiles on the
    // stack and link them in a circle.
    void setParentProfile(Profile* p) { _parent = p; }
    QVariantList PresenceDetailState() const { return _details; }
    void setPresenceDetailState(const QVariantList& d) { _details = d; }
    // Mutable because the const getter counts its own runs.
    mutable int getterRuns = 0;
Q_SIGNALS:
    void Changed();

private:
    QString _name;
    Profile* _parent = nullptr;
    QVariantList _details;
};

// Runs during static initialisation, before any test body, so QList<Routing> is registered by the
// time a record holding one is encoded. The returned value is there only to give the variable an
// initialiser.
const bool registered = [] {
    platform::json::registerListType<Routing>();
    return true;
}();

QString encode(const QVariant& v) {
    return JsonEncoder(v).getString();
}

}  // namespace

TEST(JsonEncoder, TextsAndTheEscapeTable) {
    const QString text = QStringLiteral("a\"b\\c/d\b\f\n\r\t") + QChar(1) + QChar(31) + QChar(127) +
                         QStringLiteral("\u00e9\u20ac");
    EXPECT_EQ(encode(text), QStringLiteral("\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f") + QChar(127) +
                                QStringLiteral("\u00e9\u20ac\""));
    // A null QString and an empty one are kept apart in the output.
    EXPECT_EQ(encode(QString()), "null");
    EXPECT_EQ(encode(QStringLiteral("")), "\"\"");
    // Keys are escaped the same way.
    EXPECT_EQ(encode(QVariantMap{{"a\tb", 1}}), "{\"a\\tb\":1}");
}

TEST(JsonEncoder, NumbersBooleansAndNull) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its exact text shows that
    // 64-bit integers are not converted to double on the way. NaN and the infinities have no JSON
    // form and become null.
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {{35, "35"},
                 {0.5, "0.5"},
                 {-2.0, "-2"},
                 {35.0, "35"},
                 {1e21, "1e+21"},
                 {0.1 + 0.2, "0.30000000000000004"},
                 {std::numeric_limits<double>::quiet_NaN(), "null"},
                 {std::numeric_limits<double>::infinity(), "null"},
                 {-std::numeric_limits<double>::infinity(), "null"},
                 {4294967295u, "4294967295"},
                 {qint64(9007199254740993LL), "9007199254740993"},
                 {true, "true"},
                 {false, "false"},
                 {QVariant(), "null"},
                 {QVariant::fromValue(static_cast<QObject*>(nullptr)), "null"},
                 {QVariantList{1, "x", QVariant(), QVariantList{}}, "[1,\"x\",null,[]]"}};
    for (const auto& c : cases) EXPECT_EQ(encode(c.value), c.text) << c.text;
}

TEST(JsonEncoder, RecordWritesTypeHintFirstAndNeverTransient) {
    Setting s;
    s.RoutingStates = {{-1004, true}, {2, false}, {3, true}};
    s.Details = {QVariantMap{{"Enabled", true}, {"__type", "x:#ns"}}};
    // A record writes its unset type hint as null instead of leaving it out, and the hint comes
    // first although it is declared third.
    EXPECT_EQ(encode(QVariant::fromValue(s)),
              "{\"__type\":null,\"Enabled\":true,\"Message\":null,\"Ratio\":0.5,"
              "\"RoutingStates\":[{\"DestinationType\":-1004,\"Enabled\":true},"
              "{\"DestinationType\":2,\"Enabled\":false},{\"DestinationType\":3,\"Enabled\":true}],"
              "\"Main\":{\"DestinationType\":0,\"Enabled\":false},"
              "\"Details\":[{\"__type\":\"x:#ns\",\"Enabled\":true}]}");

    // A typed list of three elements comes out as an array of three, read back the same.
    const QJsonObject back = platform::json::JsonReader::parse(JsonEncoder(s).getString()).toObject();
    EXPECT_EQ(back.value("RoutingStates").toArray().size(), 3);
    EXPECT_FALSE(back.contains("Cached"));
}

TEST(JsonEncoder, PlainMapsPutASetTypeHintFirstAndDropAnEmptyOne) {
    // QVariantMap sorts by key and an underscore sorts after upper-case letters, so plain
    // iteration would give A, Z, __type. The encoder has to move the hint itself.
    EXPECT_EQ(encode(QVariantMap{{"A", 1}, {"__type", "t:#ns"}, {"Z", 2}}),
              "{\"__type\":\"t:#ns\",\"A\":1,\"Z\":2}");
    // In a map an empty or null hint is dropped, unlike the null hint of a record.
    EXPECT_EQ(encode(QVariantMap{{"A", 1}, {"__type", ""}}), "{\"A\":1}");
    EXPECT_EQ(encode(QVariantMap{{"A", 1}, {"__type", QVariant()}}), "{\"A\":1}");
    EXPECT_EQ(encode(QVariant::fromValue(QJsonObject{{"b", 1}, {"__type", "t"}})),
              "{\"__type\":\"t\",\"b\":1}");
    EXPECT_EQ(encode(QVariantMap{}), "{}");
}

TEST(JsonEncoder, OwnJsonFormTakesTheRecordsPlace) {
    Setting s;
    s.Details = {QVariant::fromValue(Vux())};
    const QString text = encode(QVariant::fromValue(s));
    // The replacement form must also apply to a value nested in a list inside another record.
    EXPECT_TRUE(text.contains("\"Details\":[{\"__type\":\"vux:#ns\",\"Enabled\":true}]"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Hidden"));
}

TEST(JsonEncoder, QObjectRecordSkipsTransientMembersWithoutRunningTheirGetters) {
    Profile p;
    p.setName("Work");
    Profile child;
    child.setName("Inner");
    p.setParentProfile(&child);
    p.setPresenceDetailState({QVariant::fromValue(Setting())});
    const QString text = JsonEncoder(&p).getString();
    // A transient member has to be skipped before its value is read, both on the outer profile and
    // on the nested one. Filtering it out afterwards would still run the getter.
    EXPECT_EQ(p.getterRuns, 0);
    EXPECT_EQ(child.getterRuns, 0);
    EXPECT_FALSE(text.contains("DndSetting"));
    // objectName is a property inherited from QObject and is not part of the record.
    EXPECT_FALSE(text.contains("objectName"));
    EXPECT_TRUE(
        text.startsWith("{\"Name\":\"Work\",\"Parent\":{\"Name\":\"Inner\",\"Parent\":null,"
                        "\"PresenceDetailState\":[]},\"PresenceDetailState\":[{\"__type\":null,"))
        << text.toStdString();

    // A record that contains itself cannot be written.
    child.setParentProfile(&p);
    // The exception comes from the constructor, so the encoding is done there and not in
    // getString. The braces matter: JsonEncoder(&p); as a statement would declare a reference
    // named p.
    EXPECT_THROW(JsonEncoder{&p}, std::invalid_argument);
}

#include "JsonEncoderTest.moc"
