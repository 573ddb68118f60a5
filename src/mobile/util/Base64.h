#pragma once

#include <QByteArray>
#include <QString>

// The Base64 form of RFC 4648 ("+", "/", "=" padding), as the server sends profile images and as
// Basic credentials are written.
class Base64 {
public:
    Base64() = delete;

    // 4 * ceil(n / 3) characters, padded, on one line.
    static QString encode(const QByteArray& bytes);

    // Never fails: white space and line breaks are skipped (servers wrap their text at 76
    // characters); any other character that cannot be read ends decoding, and what was decoded
    // up to there is the result. Missing padding is fine; leftover bits of a last group are dropped.
    static QByteArray decode(const QString& text);
};
