#include "util/Base64.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(Base64, DecodesUpToTheFirstUnreadableCharacter) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QUI", "AB"},
        {"QQ==", "A"},
        {"QQ", "A"},
        {"Q", ""},
        {"", ""},
        {QString(), ""},
        {"QUJDREVG", "ABCDEF"},
        {"QUJD=REVG", "ABC"},      // "=" where a group starts ends decoding
        {"QUI=REVG", "AB"},        // so does padding, even with more text after it
        {"QUJD*REVG", "ABC"},      // and any other character outside the alphabet
        {"QUJ-REVG", "AB"},
        {"QUJDRA-VG", "ABCD"},
        {"QUJDREV\u00e9", "ABCDE"},
        {"+/+/", QByteArray("\xfb\xff\xbf")},
        {"QR==", "A"},             // leftover bits of a last group are dropped
        // Line breaks and other white space are skipped wherever they stand.
        {"QUJD\nREVG", "ABCDEF"},
        {"QUJD\r\nREVG\r\n", "ABCDEF"},
        {" Q U\tJ\nD ", "ABC"},
        {"QU\r\nI=", "AB"},
        {"\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text.toStdString();
}

TEST(Base64, EncodesPaddedOnOneLine) {
    EXPECT_EQ(Base64::encode(""), "");
    EXPECT_EQ(Base64::encode("A"), "QQ==");
    EXPECT_EQ(Base64::encode("AB"), "QUI=");
    EXPECT_EQ(Base64::encode("ABC"), "QUJD");
    EXPECT_EQ(Base64::encode("user:p\xc3\xa4ss"), "dXNlcjpww6Rzcw==");
    EXPECT_EQ(Base64::encode(QByteArray("\xfb\xff\xbf\x00", 4)), "+/+/AA==");

    // Every byte value, at every length modulo 3, survives the round trip; long texts stay on one line.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    for (int cut = 0; cut < 3; ++cut) {
        const QByteArray bytes = all.left(all.size() - cut);
        const QString text = Base64::encode(bytes);
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_FALSE(text.contains(u'\n'));
        EXPECT_EQ(text, QString::fromLatin1(bytes.toBase64()));
        EXPECT_EQ(Base64::decode(text), bytes);
    }
    // The server's wrapped form of the same bytes decodes to them as well.
    EXPECT_EQ(Base64::decode(QString::fromLatin1(all.toBase64()).replace(QRegularExpression("(.{76})"), "\\1\r\n")), all);
}
