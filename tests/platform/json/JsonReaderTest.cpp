/*
 * Feeds JSON text to parse, read and readList and checks the values, records and errors that come
 * back. The gadgets Phone and Card and the QObject classes Voicebox, BasePerson and Person are the
 * targets; their Q_PROPERTY and Q_CLASSINFO entries decide which key fills which member, which
 * members are passed over and which keys go to a method. The later tests compare two roads, read<>
 * straight from the text and parse followed by readValue: both must fill a Card alike and refuse
 * the same texts with ParseError. The reflection tests use RecordType and Record directly, without
 * any JSON.
 */
#include "platform/json/JsonReader.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>
#include <cmath>
#include <memory>

using namespace platform::json;

namespace {

// A small value record that serves both as a nested member and as a list element. Kind starts at
// -1, so a test can tell a member the JSON left out from one that was read as 0.
struct Phone {
    Q_GADGET
    Q_PROPERTY(QString Number MEMBER Number)
    Q_PROPERTY(int Kind MEMBER Kind)
public:
    QString Number;
    int Kind = -1;
    // expectSameBothWays compares QVariants that hold Phone values, and they can be compared by
    // content only through this operator.
    friend bool operator==(const Phone&, const Phone&) = default;
};

// The main target for gadget records: it has scalars, an enum, texts, a nested record, typed lists
// and untyped containers. Being a value type it needs no owner, unlike the QObject records below.
struct Card {
    Q_GADGET
public:
    enum Mode { Off, Desk, Soft };
    Q_ENUM(Mode)
private:
    // Marshall and MarshallMethods entries read target=key: StoreNumber is filled from the JSON
    // key Number, and setDate is called with the value of StartTime. Transient is a plain list of
    // member names that the reader passes over.
    Q_CLASSINFO("Transient", "Computed, Stamp")
    Q_CLASSINFO("Marshall", "StoreNumber=Number")
    Q_CLASSINFO("MarshallMethods", "setDate=StartTime")
    Q_PROPERTY(QString RecID MEMBER RecID)
    Q_PROPERTY(int TalkSeconds MEMBER TalkSeconds)
    Q_PROPERTY(uint Flags MEMBER Flags)
    Q_PROPERTY(double Score MEMBER Score)
    Q_PROPERTY(bool IsOutgoing MEMBER IsOutgoing)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(QString Label MEMBER Label)
    Q_PROPERTY(QString StoreNumber MEMBER StoreNumber)
    Q_PROPERTY(QString Computed MEMBER Computed)
    Q_PROPERTY(QDateTime Stamp MEMBER Stamp)
    Q_PROPERTY(Phone Main MEMBER Main)
    Q_PROPERTY(QList<Phone> Phones MEMBER Phones)
    Q_PROPERTY(QStringList Tags MEMBER Tags)
    Q_PROPERTY(QList<int> Codes MEMBER Codes)
    Q_PROPERTY(QList<double> Weights MEMBER Weights)
    Q_PROPERTY(QVariantList Details MEMBER Details)
    Q_PROPERTY(QVariantMap Extra MEMBER Extra)
    Q_PROPERTY(Mode DialMode MEMBER DialMode)
public:
    Mode DialMode = Off;
    QString RecID;
    int TalkSeconds = 0;
    uint Flags = 0;
    double Score = 0;
    bool IsOutgoing = false;
    qint64 Big = 0;
    // The non-empty start values here and in Computed make an untouched member visible: had they
    // started empty, a skipped member would look like one that was overwritten with nothing.
    QString Label = QStringLiteral("default");
    QString StoreNumber;
    QString Computed = QStringLiteral("untouched");
    QDateTime Stamp;
    Phone Main;
    QList<Phone> Phones;
    QStringList Tags;
    QList<int> Codes;
    QList<double> Weights;
    QVariantList Details;
    QVariantMap Extra;

    // What setDate saw, to show it runs after the members are filled.
    QJsonValue dateArgument;
    QString recIdWhenDateSet;
    int dateCalls = 0;
    // The method takes the raw QJsonValue, so it also sees a null. Stamp gets a fixed 1000 ms
    // whatever the argument is; as the test's JSON offers 5000 under the key Stamp, a result of
    // 1000 shows that the value came from here.
    Q_INVOKABLE void setDate(const QJsonValue& value) {
        dateArgument = value;
        recIdWhenDateSet = RecID;
        ++dateCalls;
        Stamp = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    }
};

// A QObject record, used as a member, as a list element and as the item type of a whole reply. It
// cannot be copied, so records and lists hold pointers to it and its lifetime hangs on a parent.
class Voicebox : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE setCount NOTIFY CountChanged)
public:
    explicit Voicebox(QObject* parent = nullptr) : QObject(parent) {}
    int Count() const { return _count; }
    void setCount(int c) {
        // Setting the same count again emits nothing, so CountChanged stands for a real change.
        if (c == _count) return;
        _count = c;
        Q_EMIT CountChanged();
    }
Q_SIGNALS:
    void CountChanged();

private:
    int _count = 0;
};

// Declares its own Transient entry, so that Person can show whether class infos and members of a
// base class still count when a derived record is read.
class BasePerson : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Transient", "Secret")
    Q_PROPERTY(QString Name READ Name WRITE setName NOTIFY NameChanged)
    Q_PROPERTY(QString Secret READ Secret WRITE setSecret NOTIFY SecretChanged)
public:
    using QObject::QObject;
    QString Name() const { return _name; }
    // The comma runs the assignment before the signal, so a slot that calls Name() already gets
    // the new value. The other one-line setters here rely on the same order.
    void setName(const QString& n) { _name = n, Q_EMIT NameChanged(); }
    QString Secret() const { return _secret; }
    void setSecret(const QString& s) { _secret = s, Q_EMIT SecretChanged(); }
Q_SIGNALS:
    void NameChanged();
    void SecretChanged();

private:
    QString _name, _secret;
};

// Adds a type hint, Voicebox members and a version to BasePerson. Version has no WRITE accessor,
// so a JSON key of that name cannot set it; it changes only through setServerVersion, which is
// called for the key ServerVersion.
class Person : public BasePerson {
    Q_OBJECT
    Q_CLASSINFO("MarshallMethods", "setServerVersion=ServerVersion")
    Q_PROPERTY(QString __type READ typeHint WRITE setTypeHint NOTIFY typeHintChanged)
    Q_PROPERTY(Voicebox* Box READ Box WRITE setBox NOTIFY BoxChanged)
    Q_PROPERTY(QList<Voicebox*> Boxes READ Boxes WRITE setBoxes NOTIFY BoxesChanged)
    Q_PROPERTY(QString Version READ Version NOTIFY BoxChanged)
public:
    explicit Person(QObject* parent = nullptr) : BasePerson(parent) {}
    QString typeHint() const { return _type; }
    void setTypeHint(const QString& t) { _type = t, Q_EMIT typeHintChanged(); }
    Voicebox* Box() const { return _box; }
    // Stores the pointer without taking ownership. The parent has to be set by whoever creates the
    // Voicebox; for objects made by the reader, the ownership test expects that parent to be the
    // Person.
    void setBox(Voicebox* b) { _box = b, Q_EMIT BoxChanged(); }
    QList<Voicebox*> Boxes() const { return _boxes; }
    void setBoxes(const QList<Voicebox*>& b) { _boxes = b, Q_EMIT BoxesChanged(); }
    QString Version() const { return _version; }
    // Takes a QString where Card::setDate takes a QJsonValue, so the reader has to convert the
    // value to the parameter's type before the call. "5.1" is stored as "v5.1", and the prefix
    // shows that the value went through this method.
    Q_INVOKABLE void setServerVersion(const QString& v) { _version = QStringLiteral("v") + v; }
Q_SIGNALS:
    void typeHintChanged();
    void BoxChanged();
    void BoxesChanged();

private:
    QString _type, _version;
    Voicebox* _box = nullptr;
    QList<Voicebox*> _boxes;
};

// The lambda runs while static objects are initialized, before main starts a test, so the list
// types of Phone and Voicebox* are registered by the time a record with such a list is read.
const bool registered = [] {
    registerListType<Phone>();
    registerListType<Voicebox*>();
    return true;
}();

}  // namespace

TEST(JsonParse, TopLevelScalarsAndContainers) {
    EXPECT_EQ(JsonReader::parse("true"), QJsonValue(true));
    // QJsonValue compares the type along with the value, so 12 has to arrive as a number and not
    // as a text.
    EXPECT_EQ(JsonReader::parse(" 12 "), QJsonValue(12));
    EXPECT_EQ(JsonReader::parse("-0.5"), QJsonValue(-0.5));
    EXPECT_EQ(JsonReader::parse("\"1b2c-id\""), QJsonValue("1b2c-id"));
    EXPECT_TRUE(JsonReader::parse("null").isNull());
    EXPECT_EQ(JsonReader::parse(QStringLiteral("\"\u00e9t\u00e9\"")),
              QJsonValue(QStringLiteral("\u00e9t\u00e9")));
    EXPECT_EQ(JsonReader::parse("\n[1,{\"a\":2}]").toArray().size(), 2);
    EXPECT_EQ(JsonReader::parse("{\"a\":[]}").toObject().value("a"), QJsonValue(QJsonArray()));
}

// Some of these texts begin with a complete value and are refused for what follows it: after one
// value only white space may come. "1,2" must fail as well, though it would be a valid array if
// someone put brackets around it.
TEST(JsonParse, TextsThatAreNotOneJsonValueThrow) {
    for (const char* text :
         {"", "   ", "{", "[1", "tru", "1 2", "1,2", "1]", "1][2", "\"open", "{\"a\":1}x", "'a'"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonReader::parse(text), ParseError);
    }
    // EXPECT_THROW cannot look into the exception, so this one is caught by hand. The second
    // comma, where the text goes wrong, is at index 6; the test asks only for an offset past the
    // start, not for an exact position.
    try {
        JsonReader::parse("[1, 2,, 3]");
        FAIL() << "no error";
    } catch (const ParseError& e) {
        EXPECT_GT(e.offset(), 0);
        EXPECT_FALSE(e.reason().isEmpty());
    }
}

TEST(JsonParse, ErrorReachesTheCallerOfRead) {
    // A text that breaks off throws instead of giving a half-filled Card. An empty text throws for
    // a list too, unlike "[]", which is valid and gives no list.
    EXPECT_THROW(read<Card>("{\"RecID\":"), ParseError);
    EXPECT_THROW(readList<Card>(""), ParseError);
}

TEST(JsonRead, SimpleMembersByExactNameWithConversions) {
    // "recID" differs from RecID in one letter's case and matches no member; like NoSuchMember it
    // is passed over without an error. Flags takes -1 modulo 2^32, which is 4294967295, and
    // DialMode 2.2 is cut to 2, the value of Soft.
    const Card c = read<Card>(R"({"RecID":"r1","recID":"wrong","TalkSeconds":35.9,"Flags":-1,
        "Score":"2.5","IsOutgoing":1,"Big":9007199254740993,"Label":12,"DialMode":2.2,"NoSuchMember":true})");
    EXPECT_EQ(c.RecID, "r1");
    EXPECT_EQ(c.TalkSeconds, 35);  // the fraction is dropped
    EXPECT_EQ(c.Flags, 4294967295u);
    EXPECT_DOUBLE_EQ(c.Score, 2.5);
    EXPECT_TRUE(c.IsOutgoing);
    EXPECT_EQ(c.Big, 9007199254740993LL);  // beyond a double's 53 bits, kept exactly
    EXPECT_EQ(c.Label, "12");
    EXPECT_EQ(c.DialMode, Card::Soft);

    // Fractions are cut toward zero, so -3.9 gives -3 and not -4. 4294967301 is 2^32 + 5 and wraps
    // to 5 instead of being clamped to the largest int.
    struct Case {
        const char* json;
        int talk;
    } cases[] = {{R"({"TalkSeconds":-3.9})", -3},
                 {R"({"TalkSeconds":"42"})", 42},
                 {R"({"TalkSeconds":"x"})", 0},
                 {R"({"TalkSeconds":true})", 1},
                 {R"({"TalkSeconds":4294967301})", 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.json);
        EXPECT_EQ(read<Card>(k.json).TalkSeconds, k.talk);
    }
}

TEST(JsonRead, MissingNullAndWrongShapeLeaveTheDefault) {
    const Card c =
        read<Card>(R"({"Label":null,"TalkSeconds":{"a":1},"Main":"text","Phones":{},"Tags":null})");
    EXPECT_EQ(c.Label, "default");
    EXPECT_EQ(c.TalkSeconds, 0);
    // A text cannot fill a Phone, so Main stays as it was constructed, with Kind at -1.
    EXPECT_EQ(c.Main.Kind, -1);
    EXPECT_TRUE(c.Phones.isEmpty());
    // RecID is absent from this JSON and stays a null QString. isNull() tells that apart from an
    // empty text that was read, which isEmpty() alone would not.
    EXPECT_TRUE(c.RecID.isNull());

    // An empty text is an empty text, not a missing one.
    const Card e = read<Card>(R"({"RecID":""})");
    EXPECT_FALSE(e.RecID.isNull());
    EXPECT_TRUE(e.RecID.isEmpty());

    // A reply that is no object gives a record with its defaults.
    EXPECT_EQ(read<Card>("12").Label, "default");
}

TEST(JsonRead, NestedRecordsAndTypedLists) {
    // The elements of Phones keep their places: three in the JSON give three records, even though
    // the second lacks Kind and the third is a number. Codes shows the scalar conversions at work
    // inside a list: 2.9 becomes 2 and "3" becomes 3.
    const Card c = read<Card>(R"({
        "Main":{"Number":"100","Kind":2.7},
        "Phones":[{"Number":"201","Kind":1},{"Number":"202"},7],
        "Tags":["a","b"],"Codes":[1,2.9,"3"],"Weights":[0.5,-2],
        "Details":[{"__type":"x:#ns","Enabled":true}],
        "Extra":{"k":[1,2]}})");
    EXPECT_EQ(c.Main.Number, "100");
    EXPECT_EQ(c.Main.Kind, 2);
    ASSERT_EQ(c.Phones.size(), 3);
    EXPECT_EQ(c.Phones[0].Number, "201");
    EXPECT_EQ(c.Phones[0].Kind, 1);
    EXPECT_EQ(c.Phones[1].Number, "202");
    EXPECT_EQ(c.Phones[1].Kind, -1);
    EXPECT_TRUE(c.Phones[2].Number.isNull());  // not an object: a record with its defaults
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(c.Tags, (QStringList{"a", "b"}));
    EXPECT_EQ(c.Codes, (QList<int>{1, 2, 3}));
    EXPECT_EQ(c.Weights, (QList<double>{0.5, -2}));
    ASSERT_EQ(c.Details.size(), 1);
    const QVariantMap d = c.Details[0].toMap();  // untyped lists stay plain maps
    EXPECT_EQ(d.value("__type").toString(), "x:#ns");
    EXPECT_EQ(d.value("Enabled"), QVariant(true));
    EXPECT_EQ(c.Extra.value("k").toList().size(), 2);
}

TEST(JsonRead, TransientAndMarshall) {
    // RecID stands after StartTime in the text. If setDate ran as soon as its key was met, it
    // would still see an unset RecID; recording "r9" shows that the call waits until the whole
    // object has been read.
    Card c = read<Card>(R"({"Computed":"from server","Stamp":5000,"Number":"555","StoreNumber":"ignored",
        "StartTime":"/Date(1420070400000)/","RecID":"r9"})");
    EXPECT_EQ(c.Computed, "untouched");  // Transient: never read
    // Once a member has a Marshall key, its own name no longer counts: the JSON also holds
    // "StoreNumber", and that value is not used.
    EXPECT_EQ(c.StoreNumber, "555");     // Marshall: filled from "Number"
    EXPECT_EQ(c.dateCalls, 1);           // Marshall method: called with the key's value
    EXPECT_EQ(c.dateArgument, QJsonValue("/Date(1420070400000)/"));
    EXPECT_EQ(c.recIdWhenDateSet, "r9");           // ... after the members were filled
    EXPECT_EQ(c.Stamp.toMSecsSinceEpoch(), 1000);  // set by the method only

    EXPECT_EQ(read<Card>(R"({"RecID":"r"})").dateCalls, 0);  // absent key: not called
    // For a plain member null means "leave it alone", but for a method the key counts as present,
    // so setDate is called and gets the null.
    Card n = read<Card>(R"({"StartTime":null})");
    EXPECT_EQ(n.dateCalls, 1);
    EXPECT_TRUE(n.dateArgument.isNull());
}

TEST(JsonRead, QObjectRecordsWithInheritanceAndOwnership) {
    // Without an owner argument the caller has to delete the returned record, hence the
    // unique_ptr. The Voiceboxes are children of the Person and are deleted along with it.
    std::unique_ptr<Person> p(read<Person>(R"({"__type":"Person:#ns","Name":"Ann","Secret":"s3cret",
        "Box":{"Count":3},"Boxes":[{"Count":1},{"Count":2.5},null],"ServerVersion":"5.1",
        "Version":"read-only"})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->typeHint(), "Person:#ns");
    EXPECT_EQ(p->Name(), "Ann");         // inherited member
    EXPECT_TRUE(p->Secret().isEmpty());  // Transient declared by the base class
    ASSERT_TRUE(p->Box());
    EXPECT_EQ(p->Box()->Count(), 3);
    EXPECT_EQ(p->Box()->parent(), p.get());  // owned by the record
    ASSERT_EQ(p->Boxes().size(), 3);
    EXPECT_EQ(p->Boxes()[1]->Count(), 2);
    // The null element becomes a Voicebox with its default count and not a null pointer, so the
    // loop below can dereference the whole list.
    EXPECT_EQ(p->Boxes()[2]->Count(), 0);
    for (Voicebox* b : p->Boxes()) EXPECT_EQ(b->parent(), p.get());
    EXPECT_EQ(p->Version(), "v5.1");  // read-only member untouched, converting method called

    QObject owner;
    // With an owner the record becomes its child and is deleted with it at the end of the test, so
    // a plain pointer is enough.
    Person* owned = read<Person>("{}", &owner);
    EXPECT_EQ(owned->parent(), &owner);
}

TEST(JsonRead, ListFactories) {
    // An empty array gives nullopt, just as an object or a text does, so a caller cannot tell "no
    // items" from "not a list". Text that is not valid JSON throws instead.
    EXPECT_FALSE(readList<Phone>("[]").has_value());
    EXPECT_FALSE(readList<Phone>("{}").has_value());
    EXPECT_FALSE(readList<Phone>("\"x\"").has_value());
    const auto one = readList<Phone>(R"([{"Number":"1"}])");
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->size(), 1);
    EXPECT_EQ(one->first().Number, "1");

    QObject owner;
    // For a QObject type the items are pointers and the owner argument becomes the parent of the
    // items; for a gadget such as Phone they are plain values.
    const auto boxes = readList<Voicebox>(QStringLiteral(R"([{"Count":4},{"Count":5}])"), &owner);
    ASSERT_TRUE(boxes.has_value());
    EXPECT_EQ((*boxes)[1]->Count(), 5);
    EXPECT_EQ((*boxes)[0]->parent(), &owner);
}

TEST(JsonReflection, MembersTransientMarshallAndTypeHint) {
    const RecordType& card = RecordType::of<Card>();
    EXPECT_TRUE(card.isGadget());
    // Members keep the order of the Q_PROPERTY lines, and RecID is declared first.
    EXPECT_EQ(card.members().first().name, "RecID");
    EXPECT_TRUE(card.isTransient(u"Computed"));
    EXPECT_TRUE(card.isTransient(u"Stamp"));
    EXPECT_FALSE(card.isTransient(u"RecID"));
    EXPECT_EQ(card.marshallKey(u"StoreNumber"), "Number");
    // A member without a Marshall entry is read from the key that equals its own name.
    EXPECT_EQ(card.marshallKey(u"RecID"), "RecID");
    ASSERT_EQ(card.marshallMethods().size(), 1);
    EXPECT_EQ(card.marshallMethods()[0].key, "StartTime");
    // Card has no __type member and so no type hint; typeHint() says so with a null pointer, which
    // callers have to check.
    EXPECT_EQ(card.typeHint(), nullptr);
    EXPECT_EQ(card.member(u"Phones")->kind(), ValueKind::List);
    // The addresses are compared, so there must be a single RecordType for Phone, and the list's
    // element type and of<Phone>() must both lead to it.
    EXPECT_EQ(card.member(u"Phones")->list()->elementRecord(), &RecordType::of<Phone>());
    EXPECT_EQ(card.member(u"Main")->kind(), ValueKind::Gadget);

    const RecordType& person = RecordType::of<Person>();
    QStringList names;
    for (const auto& m : person.members()) names << m.name;
    // The members of the base class come first, then those of Person, each in declaration order.
    EXPECT_EQ(names, (QStringList{"Name", "Secret", "__type", "Box", "Boxes", "Version"}));  // no objectName
    ASSERT_NE(person.typeHint(), nullptr);
    EXPECT_EQ(person.typeHint()->name, "__type");
    EXPECT_TRUE(person.isTransient(u"Secret"));
    EXPECT_FALSE(person.member(u"Version")->writable);
    EXPECT_EQ(person.member(u"Box")->kind(), ValueKind::Object);
    // A type looked up at run time through its meta-object has to be the same object as the one
    // the member refers to.
    EXPECT_EQ(person.member(u"Box")->record(), RecordType::forMetaObject(&Voicebox::staticMetaObject));
}

TEST(JsonReflection, RecordsCanBeWalkedAndRemadeGenerically) {
    // What a serializer does: make a record from its type, write members, read them back.
    QVariant card = RecordType::of<Card>().create();
    // edit() works on the Card inside the variant, not on a copy: the write below is seen through
    // card itself.
    Record r = Record::edit(card);
    ASSERT_FALSE(r.isNull());
    r.write(*r.type()->member(u"RecID"), QStringLiteral("x"));
    EXPECT_EQ(card.value<Card>().RecID, "x");
    EXPECT_EQ(Record::view(card).read(*r.type()->member(u"Label")).toString(), "default");

    QObject owner;
    const QVariant box = RecordType::forMetaObject(&Voicebox::staticMetaObject)->create(&owner);
    // view() is enough here even for writing, because the variant holds only a pointer and the
    // write goes to the object behind it. A gadget lives inside its variant and is opened with
    // edit() above to be changed.
    Record b = Record::view(box);
    ASSERT_NE(b.object(), nullptr);
    EXPECT_EQ(b.object()->parent(), &owner);
    b.write(*b.type()->member(u"Count"), 9);
    EXPECT_EQ(qobject_cast<Voicebox*>(b.object())->Count(), 9);

    // An int is no record, and the result is a null Record instead of an error, so isNull() has to
    // be asked before the record is used.
    EXPECT_TRUE(Record::view(QVariant(3)).isNull());
}

namespace {
// Reads text both ways: in one pass from the text, and through the parsed document.
void expectSameBothWays(const QByteArray& text) {
    SCOPED_TRACE(text.toStdString());
    // A throw here leaves only this function, so the caller's loop still goes on to its next text.
    ASSERT_NO_THROW(JsonReader::parse(text));
    ASSERT_NO_THROW(read<Card>(text));
    const Card streamed = read<Card>(text);
    const Card viaTree = readValue<Card>(JsonReader::parse(text));
    const RecordType& type = RecordType::of<Card>();
    // Walking the type's member list means that a property added to Card is compared too, with no
    // change here.
    for (const auto& m : type.members()) {
        const QVariant a = Record::view(QVariant::fromValue(streamed)).read(m);
        const QVariant b = Record::view(QVariant::fromValue(viaTree)).read(m);
        EXPECT_EQ(a, b) << m.name.toStdString();
        // QString treats a null and an empty text as equal, so the comparison above would miss a
        // road that turned one into the other.
        if (m.kind() == ValueKind::Text) {
            EXPECT_EQ(a.toString().isNull(), b.toString().isNull()) << m.name.toStdString();
        }
    }
    // dateCalls and dateArgument are no properties, so the loop over the members does not reach
    // them.
    EXPECT_EQ(streamed.dateCalls, viaTree.dateCalls);
    EXPECT_EQ(streamed.dateArgument, viaTree.dateArgument);
}
}  // namespace

TEST(JsonStream, SameRecordsAsThroughTheDocument) {
    for (
        const char* text : {
            R"({"RecID":"r1","TalkSeconds":35.9,"Flags":-1,"Score":"2.5","IsOutgoing":1,"Big":9007199254740993,
                "Label":12,"DialMode":2,"Number":"555","StartTime":"/Date(1)/","Computed":"x","Extra":{"k":[1]}})",
            R"({"RecID":"\u00e9t\u00e9 \ud83d\ude00 \/ \"q\" \\ \b\f\n\r\t","Label":"","Main":{"Number":"1","x":[{}]}})",
            // Lone surrogates, and U+FEFF inside texts, at their start too, with escapes or not.
            "{\"RecID\":\"\xEF\xBB\xBF\xEF\xBB\xBF" "a\\n\xEF\xBB\xBF\",\"Label\":\"\\ud83d|\\ude00\",\"Tags\":[\"\xEF\xBF\xBF\x7F\",\"\xEF\xBB\xBF\"]}",
            R"( {"Phones":[{"Number":"1"},7,null,{"Kind":"3"}],"Tags":["a",1,true,null],"Codes":[1.9,"x",-2]} )",
            R"({"Weights":[-0,1E+2,0.5,-0.5,1.0e5,12345678901234567890],"Details":[{"a":{"b":[]}},3,"s"],"Big":-12.7})",
            R"({"RecID":"first","StartTime":1,"Unknown":{"deep":[[[[]]]],"a":{"a":1}}})",
            R"({"TalkSeconds":{"a":1},"Main":"text","Phones":{},"Tags":null,"Label":[1],"IsOutgoing":"false"})",
            R"({"R\u0065cID":"escaped key","Numb\u0065r":"n"})",
            "\xEF\xBB\xBF{\"RecID\":\"after a byte order mark\"}", "[1,2]", "\"text\"", "12", "null", "{}",
            "\xEF\xBB\xBF 7"})
        expectSameBothWays(text);
}

TEST(JsonStream, AByteOrderMarkInsideATextIsKeptOnBothRoads) {
    // The literal is split after \xBF because a hex escape takes in all hex digits that follow,
    // and the letter a would count as one. A mark in front of the whole document is skipped, as
    // the test above shows, but within quotes it is data.
    const char* text = "{\"RecID\":\"\xEF\xBB\xBF" "a\\n\"}";
    const QString expected = QString(QChar(0xFEFF)) + QStringLiteral("a\n");
    EXPECT_EQ(read<Card>(QByteArray(text)).RecID, expected);
    // fromUtf8 drops a mark only at the very start of its input. This text starts with a brace, so
    // the mark reaches the reader.
    EXPECT_EQ(read<Card>(QString::fromUtf8(text)).RecID, expected);
}

// What the grammar refuses, both roads refuse; the document parser alone would take some of it
// (unknown escapes, raw control characters, "1." and ".5") and would settle a repeated key
// otherwise than a one-pass fill, so a repeated key is refused as well.
TEST(JsonStream, RejectsWhatTheGrammarRefusesOnBothRoads) {
    for (const char* text : {"{\"a\":\"\\x\"}",
                             "{\"a\":\"\\\xC3\xA9\"}",
                             "{\"RecID\":\"\\\xC3\xA9\"}",
                             "{\"a\":\"x\ty\"}",
                             "{\"RecID\":\"\x01\"}",
                             "{\"a\":1.}",
                             "{\"Score\":.5}",
                             "{\"a\":-.5}",
                             "{\"a\":1.e5}",
                             "[.5]",
                             "{\"RecID\":\"first\",\"RecID\":\"last\"}",
                             "{\"StartTime\":1,\"StartTime\":null}",
                             "{\"Unknown\":{\"b\":1,\"b\":2}}",
                             "{\"R\\u0065cID\":1,\"RecID\":2}",
                             "[{\"RecID\":1,\"RecID\":1}]",
                             "",
                             " ",
                             "{",
                             "}",
                             "[",
                             "{\"a\":01}",
                             "{\"a\":.e5}",
                             "{\"a\":1e-400}",
                             "{\"a\":-01}",
                             "{\"a\":\f1}",
                             "{\"a\":+1}",
                             "{\"a\":-}",
                             "{\"a\":1e}",
                             "{\"a\":\"\\u12\"}",
                             "{\"a\":\"\xF4\x90\x80\x80\"}",
                             "{\"a\":tru}",
                             "{\"a\" 1}",
                             "{\"a\":1,}",
                             "[1,]",
                             "{,}",
                             "{\"a\":1}}",
                             "{'a':1}",
                             "{a:1}",
                             "{\"a\":\"\xC3\x28\"}",
                             "{\"a\":\"\xC0\xAF\"}",
                             "{\"a\":\"\xED\xA0\x80\"}",
                             "{\"a\":1e400}",
                             "NaN",
                             "{\"a\":[1,2}",
                             "{\"a\":\"open}",
                             "{\"RecID\":\"ok\"} x",
                             "{\"Phones\":[{\"Number\":1}",
                             "{\"Main\":{\"Kind\":}}",
                             "[{\"RecID\":1},]",
                             "{\"a\":nul}",
                             "{\"a\":True}",
                             "{\"a\":1 2}",
                             "\"\\ud83d",
                             "{\"a\":\x01}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonReader::parse(text), ParseError);
        EXPECT_THROW(read<Card>(text), ParseError);
        // Many of these texts are objects, for which readList gives nullopt when they are well
        // formed. The throw shows that the text is checked to its end even when nothing in it can
        // be kept.
        EXPECT_THROW(readList<Card>(text), ParseError);
    }
    // Nesting beyond the document parser's limit.
    const QByteArray deep = QByteArray(2000, '[') + QByteArray(2000, ']');
    EXPECT_THROW(JsonReader::parse(deep), ParseError);
    EXPECT_THROW(read<Card>(deep), ParseError);
    // The arrays are the value of a key Card does not know, so this also shows that skipped values
    // may nest deeply: 501 levels with the object pass, 2000 do not.
    const QByteArray fine = "{\"Unknown\":" + QByteArray(500, '[') + QByteArray(500, ']') + "}";
    EXPECT_NO_THROW(read<Card>(fine));
    EXPECT_NO_THROW(JsonReader::parse(fine));
}

TEST(JsonStream, AFailedReadLeavesNoObjectsBehind) {
    // Run under the leak checker: records made before the fault must all be freed.
    EXPECT_THROW(read<Person>(R"({"Box":{"Count":3},"Boxes":[{"Count":1},{"Count":)"), ParseError);
    QObject owner;
    EXPECT_THROW(readList<Voicebox>(R"([{"Count":4},{"Count":5},{)", &owner), ParseError);
    // Objects left as children of owner would be deleted with it and never show up as a leak, so
    // the list of children is checked as well.
    EXPECT_TRUE(owner.children().isEmpty());
}

#include "JsonReaderTest.moc"
