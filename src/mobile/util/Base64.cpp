/*
 * Turns bytes into padded text and back by regrouping bits: three bytes make one 24-bit group,
 * written as four 6-bit alphabet positions. Encoding looks the positions up in kAlphabet and
 * decoding gets them from valueOf, so the two must stay each other's inverse. Neither direction
 * keeps state between calls.
 */
#include "util/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
        return u - u'0' + 52;
    if (u == u'+')
        return 62;
    if (u == u'/')
        return 63;
    return -1;
}

} // namespace

QString Base64::encode(const QByteArray& bytes) {
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Unsigned bytes matter here: a plain char of 0x80 or above can be negative, and its sign bits
    // would spill over the rest of the group.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned int group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += QLatin1Char(kAlphabet[(group >> 18) & 63]);
        out += QLatin1Char(kAlphabet[(group >> 12) & 63]);
        out += QLatin1Char(kAlphabet[(group >> 6) & 63]);
        out += QLatin1Char(kAlphabet[group & 63]);
    }
    if (n - i == 1) {
        // One byte left: its 8 bits fill two positions, the second holding 2 bits and four zeros,
        // so "M" becomes "TQ==".
        const unsigned int group = data[i] << 16;
        out += QLatin1Char(kAlphabet[(group >> 18) & 63]);
        out += QLatin1Char(kAlphabet[(group >> 12) & 63]);
        out += QStringLiteral("==");
    } else if (n - i == 2) {
        const unsigned int group = (data[i] << 16) | (data[i + 1] << 8);
        out += QLatin1Char(kAlphabet[(group >> 18) & 63]);
        out += QLatin1Char(kAlphabet[(group >> 12) & 63]);
        out += QLatin1Char(kAlphabet[(group >> 6) & 63]);
        out += u'=';
    }
    return out;
}

QByteArray Base64::decode(const QString& text) {
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    const qsizetype n = text.size();
    qsizetype pos = 0;
    // The value of the next character that is not white space, or -1 when there is none or it is
    // outside the alphabet ("=" included): either ends decoding.
    auto next = [&]() -> int {
        while (pos < n && text[pos].isSpace())
            ++pos;
        return pos < n ? valueOf(text[pos++]) : -1;
    };
    for (;;) {
        const int a = next();
        if (a < 0)
            break;
        const int b = next();
        if (b < 0)
            break;
        // "TWFu" gives 19, 22, 5 and 46; 19 << 2 | 22 >> 4 is 77, the byte "M". The mask drops
        // bits already written with the byte before.
        out += static_cast<char>(((a << 2) | (b >> 4)) & 0xFF);
        const int c = next();
        if (c < 0)
            break;
        out += static_cast<char>(((b << 4) | (c >> 2)) & 0xFF);
        const int d = next();
        if (d < 0)
            break;
        out += static_cast<char>(((c << 6) | d) & 0xFF);
    }
    return out;
}
