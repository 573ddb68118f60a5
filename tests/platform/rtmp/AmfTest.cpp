/*
 * Exercises AmfWriter and AmfReader against each other and against hand-written bytes, for both
 * AMF0 and AMF3. The round-trip helpers write a value, read it back and require the reader to end
 * exactly at the last byte; the byte helpers feed the reader input that the writer might not
 * produce, such as references. The later tests turn to input that must end in an AmfError: broken
 * lengths, loops, deep nesting and small messages that expand enormously.
 */
#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/AmfReader.h"
#include "platform/rtmp/AmfWriter.h"

#include <QDateTime>
#include <QList>
#include <gtest/gtest.h>

using namespace platform::rtmp;

namespace {

QVariant amf0RoundTrip(const QVariant& v) {
    QByteArray b;
    AmfWriter::writeAmf0(b, v);
    AmfReader r(b);
    QVariant out = r.readAmf0();
    // A leftover byte would mean that writer and reader disagree on the size of the value, even
    // where the value itself matches.
    EXPECT_TRUE(r.atEnd());
    return out;
}

QVariant amf3RoundTrip(const QVariant& v) {
    QByteArray b;
    AmfWriter::writeAmf3(b, v);
    AmfReader r(b);
    QVariant out = r.readAmf3();
    EXPECT_TRUE(r.atEnd());
    return out;
}

// Unlike the round trips, this does not check that the input was used up, so trailing bytes go
// unnoticed.
QVariant amf3(const QByteArray& bytes) {
    AmfReader r(bytes);
    return r.readAmf3();
}

QVariant amf0(const QByteArray& bytes) {
    AmfReader r(bytes);
    return r.readAmf0();
}

} // namespace

TEST(Amf, ValuesSurviveBothEncodings) {
    // In UTF-8 "Zoë" has 3 characters but 4 bytes, so a length counted in characters would cut it
    // short.
    const QVariantMap nested{{QStringLiteral("name"), QStringLiteral("Zoë")}, {QStringLiteral("n"), 2.5},
                             {QStringLiteral("list"), QVariantList{true, QVariant(), QStringLiteral("x")}}};
    const QVariantList cases{true, false, 0.5, -1e300, QStringLiteral(""), QStringLiteral("héllo"),
                             QVariantList{}, nested, QVariantList{nested, nested}};
    for (const QVariant& v : cases) {
        EXPECT_EQ(amf0RoundTrip(v), v) << v.toString().toStdString();
        EXPECT_EQ(amf3RoundTrip(v), v) << v.toString().toStdString();
    }
    // AMF null is represented by an invalid QVariant, so validity is what gets compared here.
    EXPECT_FALSE(amf0RoundTrip(QVariant()).isValid());
    EXPECT_FALSE(amf3RoundTrip(QVariant()).isValid());
    // The odd 123 ms show that dates keep their milliseconds and are not rounded to seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1735689600123LL, Qt::UTC);
    EXPECT_EQ(amf0RoundTrip(when).toDateTime(), when);
    EXPECT_EQ(amf3RoundTrip(when).toDateTime(), when);
    // The size is given explicitly because the data starts with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(amf3RoundTrip(QByteArray("\x00\x01\xff", 3)).toByteArray(), QByteArray("\x00\x01\xff", 3));
    // 70000 bytes exceed the 65535 that the 16-bit length of a normal AMF0 string can express.
    const QString longText(70000, QLatin1Char('a'));  // AMF0 long string
    EXPECT_EQ(amf0RoundTrip(longText).toString(), longText);
}

TEST(Amf, Amf3IntegersUse29BitsAndFallBackToDouble) {
    // The values sit on the edges of the variable-length form: 127 is the last to fit one byte,
    // 16383 two and 2097151 three. The signed 29-bit range runs from -268435456 to 268435455.
    for (qint64 n : {0LL, 1LL, 127LL, 128LL, 16383LL, 16384LL, 2097151LL, 2097152LL, 268435455LL, -1LL, -268435456LL}) {
        QByteArray b;
        AmfWriter::writeAmf3(b, QVariant::fromValue(n));
        EXPECT_EQ(b[0], char(0x04)) << n;
        EXPECT_EQ(amf3(b).toLongLong(), n);
    }
    QByteArray big;
    // One past the largest 29-bit integer, so the marker changes from 0x04 (integer) to 0x05
    // (double) and the value stays exact.
    AmfWriter::writeAmf3(big, QVariant::fromValue(268435456LL));
    EXPECT_EQ(big[0], char(0x05));
    EXPECT_EQ(amf3(big).toDouble(), 268435456.0);
    // -1 is 29 one-bits: three bytes carry 7 bits each behind a continuation bit and the fourth
    // carries a full 8, hence four times ff.
    EXPECT_EQ(QByteArray("\x04\xff\xff\xff\xff", 5), [] { QByteArray b; AmfWriter::writeAmf3(b, -1); return b; }());
}

TEST(Amf, Amf3ReferencesTraitsAndSealedMembers) {
    // An array of two objects of one class with sealed member "id"; the second uses a traits
    // reference, then an object reference to the first, then a string reference.
    QByteArray b = QByteArray::fromHex(
        "0907"            // array, 3 dense elements
        "01"              // no associative part
        "0a13"            // object, inline traits, 1 sealed, not dynamic
        "0943616c6c"      // class "Call"
        "056964"          // member "id"
        "060331"          // "1"
        "0a01"            // object, traits reference 0
        "0600"            // string reference 0 ("Call")... read as the id value
        "0a02");          // object reference 1 (the first object)
    // Indexes follow the order of first appearance. Strings: "Call" is 0, "id" is 1, "1" is 2, so
    // the second object's id reads as "Call". Objects: the outer array itself takes 0, so
    // reference 1 (02 >> 1) is the first object.
    QVariantList list = amf3(b).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    EXPECT_EQ(list[1].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("Call"));
    EXPECT_EQ(list[2], list[0]);
}

TEST(Amf, Amf0ObjectsEcmaArraysAndSwitchToAmf3) {
    // ECMA array {"a": 1} then a reference to it inside a strict array, then an AMF3 string.
    QVariantList list = amf0(QByteArray::fromHex(QByteArray("0a00000003"
                                                            "0800000001000161003ff0000000000000000009"
                                                            "070001"
                                                            "1106056869")))
                            .toList();
    // The strict array being read already holds reference index 0, so the ECMA array is 1, as in
    // 070001. Marker 11 switches to AMF3 for one value: 06 is a string and 05 is (2 << 1) | 1, two
    // inline bytes.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toMap().value(QStringLiteral("a")).toDouble(), 1.0);
    EXPECT_EQ(list[1], list[0]);
    EXPECT_EQ(list[2].toString(), QStringLiteral("hi"));
}

TEST(Amf, HostileInputIsRefused) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool amf3;
    };
    QByteArray deep;
    for (int i = 0; i < 200; ++i) deep += QByteArray::fromHex("0903" "01");  // arrays in arrays
    QByteArray deep0;
    for (int i = 0; i < 200; ++i) deep0 += QByteArray::fromHex("0a00000001");
    // fromHex skips the blanks, so they merely group the fields. In the AMF3 loop, 0b opens a
    // dynamic object without sealed members; its key "x" holds object reference 0, the object
    // still being read, which could never be expanded into a finite map.
    const QList<Case> cases{
        {"truncated double", QByteArray::fromHex("05 3ff0"), true},
        {"string longer than the message", QByteArray::fromHex("06 fffffff f"), true},
        {"huge dense array count", QByteArray::fromHex("09 bfffffff 01"), true},
        {"huge sealed member count", QByteArray::fromHex("0a bfffffff 01"), true},
        {"reference to nothing", QByteArray::fromHex("0a 02"), true},
        {"reference loop: object holds itself", QByteArray::fromHex("0a0b 01 0378 0a00 01"), true},
        {"unknown marker", QByteArray::fromHex("7f"), true},
        {"externalizable object", QByteArray::fromHex("0a07 0378"), true},
        {"deep nesting", deep, true},
        {"AMF0 deep nesting", deep0, false},
        {"AMF0 long string past end", QByteArray::fromHex("0c 7fffffff 61"), false},
        {"AMF0 strict array count past end", QByteArray::fromHex("0a ffffffff 05"), false},
        {"AMF0 reference loop", QByteArray::fromHex("03 0001 61 070000 000009"), false},
        {"AMF0 object end alone", QByteArray::fromHex("09"), false},
        {"AMF0 unterminated object", QByteArray::fromHex("03 0001 61 05"), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        QByteArray b = c.bytes;
        AmfReader r(b);
        EXPECT_THROW(c.amf3 ? r.readAmf3() : r.readAmf0(), AmfError) << c.what;
    }
}

TEST(Amf, ReferenceExpansionIsBounded) {
    // One array of 1000 values, then 1000 references to it: a few kilobytes that would
    // expand to a million values.
    QByteArray big = QByteArray::fromHex("09") ;
    // The low bit marks an inline value and the count sits above it: 1000 becomes 2001.
    AmfWriter::writeU29(big, (1000u << 1) | 1);
    big += char(0x01);
    QByteArray outer = QByteArray::fromHex("09");
    AmfWriter::writeU29(outer, (1001u << 1) | 1);
    outer += char(0x01);
    outer += big;
    for (int i = 0; i < 1000; ++i) outer += QByteArray::fromHex("01");  // 1000 nulls in the big array
    // 02 is object reference 1, the big array, as the outer one has index 0. Two bytes thus stand
    // for 1000 values, so a limit on message size alone would not stop the growth.
    for (int i = 0; i < 1000; ++i) outer += QByteArray::fromHex("0902");  // 1000 references to it
    AmfReader r(outer);
    EXPECT_THROW(r.readAmf3(), AmfError);
}
