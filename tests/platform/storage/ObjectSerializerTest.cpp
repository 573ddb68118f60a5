/*
 * Sends values through ObjectSerializer to bytes or CBOR and back, and compares the result with
 * what went in. A typed value travels as CBOR tag 27 around a pair of type tag and payload, and
 * TypeRegistry decides whether that tag leads back to a C++ type. The registry is shared, so the
 * fixture registers its types before each test and restores the registry afterwards. Some tests
 * build CBOR by hand to feed in older, damaged or misfitting input, and capture the log to see
 * that a refusal was also reported.
 */
#include "platform/json/ListType.h"
#include "platform/storage/CapturedLog.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/TypeRegistry.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

using platform::ObjectSerializer;
using platform::TypeRegistry;

namespace {

struct Inner {
    Q_GADGET
    Q_PROPERTY(QString Label MEMBER Label)
    Q_PROPERTY(int Count MEMBER Count)
public:
    QString Label;
    int Count = 0;
    // Compares both members, which lets the tests compare a single Inner and a whole QList<Inner>
    // alike.
    bool operator==(const Inner&) const = default;
};

// A plain value type with members of many kinds. The defaults 8185, 10 and true are not zero
// values, so a member that kept its default can be told from one that was wiped. Scratch is named
// in the Transient class info and must stay out of the stored form.
struct Record {
    Q_GADGET
    Q_CLASSINFO("Transient", "Scratch")
    Q_PROPERTY(QString Host MEMBER Host)
    Q_PROPERTY(QString Empty MEMBER Empty)
    Q_PROPERTY(QString Blank MEMBER Blank)
    Q_PROPERTY(QString Port MEMBER Port)
    Q_PROPERTY(double Timeout MEMBER Timeout)
    Q_PROPERTY(int Mode MEMBER Mode)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(QStringList Names MEMBER Names)
    Q_PROPERTY(Inner Nested MEMBER Nested)
    Q_PROPERTY(QList<Inner> Entries MEMBER Entries)
    Q_PROPERTY(QVariantMap Extra MEMBER Extra)
    Q_PROPERTY(QDateTime When MEMBER When)
    Q_PROPERTY(QString Scratch MEMBER Scratch)
public:
    QString Host;  // null: "none"
    // Starts as "" while Blank starts null. The sample stores the opposite in both, so a member
    // that was skipped would show its default and fail.
    QString Empty = QStringLiteral("");
    QString Blank;
    QString Port = QStringLiteral("8185");
    double Timeout = 10;
    int Mode = 0;
    qint64 Big = 0;
    bool Flag = true;
    QStringList Names;
    Inner Nested;
    QList<Inner> Entries;
    QVariantMap Extra;
    QDateTime When;
    QString Scratch;
};

// A QObject record that refers to other nodes by pointer. No setter here takes ownership or sets a
// parent, so a parent found on a node that was read back was set by the serializer.
class Node : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(Node* Child READ Child WRITE setChild)
    Q_PROPERTY(QVariantList Items READ Items WRITE setItems)
    Q_PROPERTY(QList<Node*> Children READ Children WRITE setChildren)
public:
    QList<Node*> Children() const { return _children; }
    void setChildren(const QList<Node*>& c) { _children = c; }
    QString Name() const { return _name; }
    void setName(const QString& n) { _name = n; }
    Node* Child() const { return _child; }
    void setChild(Node* c) { _child = c; }
    QVariantList Items() const { return _items; }
    void setItems(const QVariantList& items) { _items = items; }

private:
    QString _name;
    // Becomes null by itself when the child is destroyed; the plain pointers in _children do not.
    QPointer<Node> _child;
    QVariantList _items;
    QList<Node*> _children;
};

// No test here registers this class, so it shows what becomes of a QObject without a type tag.
class Stranger : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
public:
    QString Name;
};

// Builds the stored form of a typed value by hand: typed("TestRecord", {"Mode": 2}) gives tag 27
// around ["TestRecord", {"Mode": 2}].
QCborValue typed(const QString& tag, const QCborValue& payload) { return QCborValue(QCborTag(27), QCborArray{tag, payload}); }

class ObjectSerializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::registerType<Record>(QStringLiteral("TestRecord"));
        TypeRegistry::registerType<Inner>(QStringLiteral("TestInner"));
        TypeRegistry::registerType<Node>(QStringLiteral("TestNode"));
        TypeRegistry::registerType<QByteArray>(QStringLiteral("ByteArray"));
        platform::json::registerListType<Inner>();
        platform::json::registerListType<Node*>();
    }
    void TearDown() override {
        for (const char* tag : {"TestRecord", "TestInner", "TestNode"}) TypeRegistry::unregister(QString::fromLatin1(tag));
        // One test unregisters this tag, so it is registered again here instead of being removed;
        // otherwise a later test would find it gone.
        TypeRegistry::registerType<QByteArray>(QStringLiteral("ByteArray"));
    }
    // Gives every stored member a value other than its default, so a member lost on the way cannot
    // pass for one that was restored.
    static Record sample() {
        Record r;
        r.Host = QStringLiteral("qsv.example.net");
        r.Port = QStringLiteral("9443");
        // Null and "" are different values even where a member's default is the other one.
        r.Empty = QString();
        r.Blank = QStringLiteral("");
        r.Timeout = 12.5;
        r.Mode = 4;
        // The product is 52428800000, beyond the 32-bit maximum of 2147483647. The LL suffix keeps
        // the multiplication itself in 64 bits, and a reader that narrowed the value would be
        // caught.
        r.Big = 52428800LL * 1000;
        r.Flag = false;
        r.Names = {QStringLiteral("a"), QStringLiteral("ü")};
        r.Nested = {QStringLiteral("inner"), 3};
        r.Entries = {{QStringLiteral("e1"), 1}, {QStringLiteral("e2"), 2}};
        r.Extra = {{QStringLiteral("k"), 1}, {QStringLiteral("list"), QVariantList{true, QStringLiteral("x")}}};
        // The last 123 milliseconds would be missing if only whole seconds were stored.
        r.When = QDateTime::fromMSecsSinceEpoch(1735689600123LL, Qt::UTC);
        r.Scratch = QStringLiteral("not stored");
        return r;
    }
};

TEST_F(ObjectSerializerTest, ARegisteredRecordComesBackAsItsTypeWithEveryStoredMember) {
    const QByteArray bytes = ObjectSerializer::writeObject(QVariant::fromValue(sample()));
    // The type tag stands as readable text in the bytes, which allows a plain search for it and
    // for the transient text.
    EXPECT_TRUE(bytes.contains("TestRecord"));
    EXPECT_FALSE(bytes.contains("not stored"));

    const QVariant back = ObjectSerializer::readObject(bytes);
    ASSERT_EQ(back.metaType(), QMetaType::fromType<Record>());
    const Record r = back.value<Record>();
    const Record s = sample();
    // QString's == treats null and "" as equal, so nullness has to be asked for separately here
    // and in the next two checks.
    EXPECT_TRUE(r.Host == s.Host && !r.Host.isNull());
    EXPECT_TRUE(r.Empty.isNull());
    EXPECT_TRUE(r.Blank.isEmpty() && !r.Blank.isNull());
    EXPECT_EQ(r.Port, s.Port);
    EXPECT_DOUBLE_EQ(r.Timeout, 12.5);
    EXPECT_EQ(r.Mode, 4);
    EXPECT_EQ(r.Big, s.Big);
    EXPECT_FALSE(r.Flag);
    EXPECT_EQ(r.Names, s.Names);
    EXPECT_EQ(r.Nested, s.Nested);
    EXPECT_EQ(r.Entries, s.Entries);
    EXPECT_EQ(r.Extra, s.Extra);
    EXPECT_EQ(r.When, s.When);
    // Scratch was set in the sample but not written, so it shows the constructor's null again.
    EXPECT_TRUE(r.Scratch.isNull());

    // A null text stays "none", not "".
    Record none;
    const Record noneBack = ObjectSerializer::copy(QVariant::fromValue(none)).value<Record>();
    EXPECT_TRUE(noneBack.Host.isNull());
}

TEST_F(ObjectSerializerTest, MembersAnOlderRecordLacksKeepTheConstructorDefaults) {
    // As an older version wrote it: two members, one of them no longer known.
    const QCborValue stored = typed(QStringLiteral("TestRecord"), QCborMap{{QStringLiteral("Mode"), 2}, {QStringLiteral("Gone"), true}});
    // The record starts from its constructor and is then filled: Mode becomes 2, "Gone" matches no
    // property and is dropped, and Port stays at 8185 because nothing was stored for it.
    const Record r = ObjectSerializer::fromCbor(stored).value<Record>();
    EXPECT_EQ(r.Mode, 2);
    EXPECT_EQ(r.Port, QStringLiteral("8185"));
    EXPECT_DOUBLE_EQ(r.Timeout, 10);
    EXPECT_TRUE(r.Flag);
}

TEST_F(ObjectSerializerTest, AnUnregisteredRecordIsWrittenWithItsMembersAndReadsBackUntyped) {
    TypeRegistry::unregister(QStringLiteral("TestRecord"));
    // Without a tag the record is stored as a plain map keyed by property name, and a map is all
    // that can be rebuilt. The nested Inner still has its own tag and comes back typed inside that
    // map.
    const QVariant back = ObjectSerializer::copy(QVariant::fromValue(sample()));
    ASSERT_EQ(back.metaType(), QMetaType::fromType<QVariantMap>());
    const QVariantMap map = back.toMap();
    EXPECT_EQ(map.value(QStringLiteral("Host")).toString(), QStringLiteral("qsv.example.net"));
    EXPECT_EQ(map.value(QStringLiteral("Mode")).toInt(), 4);
    EXPECT_EQ(map.value(QStringLiteral("Nested")).value<Inner>().Label, QStringLiteral("inner"));  // still registered
    // Transient members are left out through the class info, whether or not the type is
    // registered.
    EXPECT_FALSE(map.contains(QStringLiteral("Scratch")));

    Stranger stranger;
    stranger.Name = QStringLiteral("x");
    // The object is passed by pointer, but what comes back is a map of its properties and not a
    // new object to delete.
    const QVariant strangerBack = ObjectSerializer::copy(QVariant::fromValue(&stranger));
    EXPECT_EQ(strangerBack.toMap(), (QVariantMap{{QStringLiteral("Name"), QStringLiteral("x")}}));
}

TEST_F(ObjectSerializerTest, UnknownTagsAndUnfittingValuesAreLoggedAndSkipped) {
    CapturedLog log;
    EXPECT_FALSE(ObjectSerializer::fromCbor(typed(QStringLiteral("NoSuchType"), QCborMap{})).isValid());
    EXPECT_TRUE(log.has(QStringLiteral("unknown type tag \"NoSuchType\"")));

    // Inside a record only the bad members are lost.
    const QCborValue stored = typed(QStringLiteral("TestRecord"),
                                    QCborMap{{QStringLiteral("Mode"), 7},
                                             {QStringLiteral("Nested"), typed(QStringLiteral("NoSuchType"), QCborMap{})},
                                             {QStringLiteral("Timeout"), QStringLiteral("soon")},
                                             {QStringLiteral("Names"), QCborArray{QStringLiteral("a"), typed(QStringLiteral("Nope"), 1)}}});
    // Mode takes 7. The text "soon" is no number, so Timeout stays at 10. Names loses only the
    // element with the unknown tag and keeps "a". One bad member therefore costs neither its
    // neighbours nor the record.
    const QVariant back = ObjectSerializer::fromCbor(stored);
    ASSERT_EQ(back.metaType(), QMetaType::fromType<Record>());
    const Record r = back.value<Record>();
    EXPECT_EQ(r.Mode, 7);
    EXPECT_DOUBLE_EQ(r.Timeout, 10);
    EXPECT_EQ(r.Names, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(log.has(QStringLiteral("TestRecord.Timeout")));

    // A typed value whose payload has the wrong shape is damaged, not half-built.
    EXPECT_FALSE(ObjectSerializer::fromCbor(typed(QStringLiteral("TestRecord"), QCborArray{1, 2})).isValid());
    // Tag 27 around a bare text offers no pair from which to take a type tag and a payload.
    EXPECT_FALSE(ObjectSerializer::fromCbor(QCborValue(QCborTag(27), QStringLiteral("TestRecord"))).isValid());
}

TEST_F(ObjectSerializerTest, DamagedBytesYieldNothingAndNeverCrash) {
    const QByteArray good = ObjectSerializer::writeObject(QVariant::fromValue(sample()));
    QByteArray deep;
    // The result is well-formed CBOR, 5000 array heads closed by the integer 1, so it is refused
    // for its depth and not for broken bytes.
    for (int i = 0; i < 5000; ++i) deep.append(char(0x81));  // arrays of one, 5000 deep
    deep.append(char(0x01));
    // The garbage is given its length of 10 because it contains a zero byte, where a plain C
    // string would end. In the trailing case a complete value comes first, so the reader must also
    // check that nothing follows it.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 7)},
        {"garbage", QByteArray("\xff\xfe\x00garbage", 10)},
        {"trailing bytes", good + QByteArray("\x01")},
        {"nesting bomb", deep},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // A new log for each case keeps an error from an earlier one from satisfying the count.
        CapturedLog log;
        EXPECT_FALSE(ObjectSerializer::readObject(bytes).isValid());
        EXPECT_GE(log.count({QStringLiteral("ERROR ObjectSerializer")}), 1);
    }
}

TEST_F(ObjectSerializerTest, ObjectRecordsComeBackOwnedByTheirParentRecord) {
    Node root;
    root.setName(QStringLiteral("root"));
    // The originals live on the stack and have no parent; root merely points to them.
    Node child;
    child.setName(QStringLiteral("child"));
    root.setChild(&child);
    Inner inner{QStringLiteral("i"), 1};
    root.setItems({QVariant::fromValue(inner), QStringLiteral("text")});
    Node listed;
    listed.setName(QStringLiteral("listed"));
    root.setChildren({&listed});

    const QVariant back = ObjectSerializer::copy(QVariant::fromValue(&root));
    ASSERT_EQ(back.metaType(), QMetaType::fromType<Node*>());
    // Only the top node is held here. The nodes below it are its QObject children and are deleted
    // along with it, so owning them separately would delete them twice.
    std::unique_ptr<Node> copy(back.value<Node*>());
    ASSERT_NE(copy.get(), &root);
    EXPECT_EQ(copy->Name(), QStringLiteral("root"));
    ASSERT_NE(copy->Child(), nullptr);
    EXPECT_NE(copy->Child(), &child);
    EXPECT_EQ(copy->Child()->Name(), QStringLiteral("child"));
    EXPECT_EQ(copy->Child()->parent(), copy.get());
    EXPECT_EQ(copy->Items().value(0).value<Inner>(), inner);
    ASSERT_EQ(copy->Children().size(), 1);
    EXPECT_EQ(copy->Children()[0]->Name(), QStringLiteral("listed"));
    EXPECT_EQ(copy->Children()[0]->parent(), copy.get());

    // A child of an unknown class cannot fill the member: it stays empty and nothing leaks.
    const QCborValue stored =
        typed(QStringLiteral("TestNode"), QCborMap{{QStringLiteral("Child"), typed(QStringLiteral("TestInner"), QCborMap{})}});
    // TestInner is a registered tag, but an Inner is no Node pointer. The member stays null while
    // the node around it is still built.
    std::unique_ptr<Node> other(ObjectSerializer::fromCbor(stored).value<Node*>());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Child(), nullptr);

    // An object nested in a plain record would have no owner: it is refused (and freed).
    CapturedLog log;
    const QCborValue inGadget = typed(
        QStringLiteral("TestRecord"),
        QCborMap{{QStringLiteral("Extra"), QCborMap{{QStringLiteral("n"), typed(QStringLiteral("TestNode"), QCborMap{})}}}});
    // A Record is not a QObject and cannot be a parent, so the entry "n" does not arrive and Extra
    // ends up empty.
    EXPECT_TRUE(ObjectSerializer::fromCbor(inGadget).value<Record>().Extra.isEmpty());
    EXPECT_TRUE(log.has(QStringLiteral("cannot own an object")));
}

TEST_F(ObjectSerializerTest, ByteArraysCarryTheirTagAndNeedItRegisteredToReadBack) {
    // The length of 9 is given because the data begins with a zero byte.
    const QByteArray payload("\x00\x01payload", 9);
    const QByteArray bytes = ObjectSerializer::writeObject(payload);
    EXPECT_TRUE(bytes.contains("ByteArray"));
    EXPECT_EQ(ObjectSerializer::readObject(bytes).toByteArray(), payload);

    // The same bytes were read a moment ago, so the failure that follows comes from the missing
    // registration alone.
    TypeRegistry::unregister(QStringLiteral("ByteArray"));
    EXPECT_FALSE(ObjectSerializer::readObject(bytes).isValid());
}

TEST_F(ObjectSerializerTest, ATextOrByteStringWhereAListIsStoredIsRefusedAndTheMemberKeepsItsDefault) {
    // The same two letters in three forms: a bare byte string, a byte string behind its type tag,
    // and a text. QVariant can convert a text to a QStringList of one element, so without a
    // refusal "ab" could land in Names as a list.
    const QCborValue misfits[] = {QCborValue(QByteArray("ab")), typed(QStringLiteral("ByteArray"), QByteArray("ab")),
                                  QCborValue(QStringLiteral("ab"))};
    for (const QCborValue& misfit : misfits) {
        SCOPED_TRACE(misfit.toDiagnosticNotation().toStdString());
        CapturedLog log;
        std::unique_ptr<Node> node(
            ObjectSerializer::fromCbor(typed(QStringLiteral("TestNode"), QCborMap{{QStringLiteral("Name"), QStringLiteral("n")},
                                                                                   {QStringLiteral("Items"), misfit}}))
                .value<Node*>());
        ASSERT_NE(node, nullptr);
        // The good member beside the misfit is still filled.
        EXPECT_EQ(node->Name(), QStringLiteral("n"));
        EXPECT_TRUE(node->Items().isEmpty());
        EXPECT_TRUE(log.has(QStringLiteral("TestNode.Items")));
        // Repeats the misfit against a QStringList member, where Items is a QVariantList.
        const Record r = ObjectSerializer::fromCbor(typed(QStringLiteral("TestRecord"), QCborMap{{QStringLiteral("Names"), misfit}}))
                             .value<Record>();
        EXPECT_TRUE(r.Names.isEmpty());
        // What is held is what is stored again: nothing changes on the next store.
        const QByteArray once = ObjectSerializer::writeObject(QVariant::fromValue(node.get()));
        std::unique_ptr<Node> again(ObjectSerializer::readObject(once).value<Node*>());
        ASSERT_NE(again, nullptr);
        // Comparing whole byte arrays also covers the members that are not checked one by one.
        EXPECT_EQ(ObjectSerializer::writeObject(QVariant::fromValue(again.get())), once);
    }
    // A stored list still fills both kinds of list member.
    std::unique_ptr<Node> node(ObjectSerializer::fromCbor(typed(QStringLiteral("TestNode"),
                                                                QCborMap{{QStringLiteral("Items"), QCborArray{1, QStringLiteral("x")}}}))
                                   .value<Node*>());
    ASSERT_NE(node, nullptr);
    // The stored 1 is expected as a 64-bit integer, the width in which CBOR integers are held.
    EXPECT_EQ(node->Items(), (QVariantList{qint64(1), QStringLiteral("x")}));
}

TEST_F(ObjectSerializerTest, TextsThatBeginWithAByteOrderMarkKeepIt) {
    const QString number = QString::fromUtf16(u"\uFEFF2000");
    Record r = sample();
    r.Host = number;
    // The text is tried as a plain member, as a list element and, below, inside a nested record.
    r.Names = {number, QString::fromUtf16(u"\uFEFF")};
    r.Nested.Label = number;
    const QByteArray once = ObjectSerializer::writeObject(QVariant::fromValue(r));
    const Record back = ObjectSerializer::readObject(once).value<Record>();
    EXPECT_EQ(back.Host, number);
    EXPECT_EQ(back.Names, r.Names);
    EXPECT_EQ(back.Nested.Label, number);
    // Writing the restored record again must give the same bytes, so a difference in any stored
    // member would show.
    EXPECT_EQ(ObjectSerializer::writeObject(QVariant::fromValue(back)), once);
}

} // namespace

#include "ObjectSerializerTest.moc"
