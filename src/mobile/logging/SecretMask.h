#pragma once

#include <QString>

// Hides the value of every secret-bearing name in a log entry: Authorization (and every name
// ending in it), SessionID, Password, QsvPassword, and every name that holds VoicemailPin,
// VoicemailCode, AccessCode or PushToken, in any letter case.
//
// The entry is read as a sequence of tokens rather than matched against patterns, so that a
// value is found in whatever form it takes inside the line: a header line, a name=value pair,
// a JSON member, or a JSON text carried inside a JSON string (escaped quotes, at any depth).
// A name followed, after its closing quote and blanks, by ":" or "=" starts a value; the value
// is the quoted text up to the quote that closes it at the same escaping depth, or else the
// rest of the line. Every name is read, also one inside a value already hidden, and all hidden
// spans are joined, so a value can never escape through a quote that closes early. In the
// colon form the value alone becomes "******", its quotes kept; the equals form becomes
// "name = ******" as a whole.
class SecretMask {
public:
    static QString apply(const QString& text);
};
