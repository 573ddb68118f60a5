#pragma once

#include <QString>
#include <QVariant>

// The toolkit's formatter base, kept to what the client's formatters use: one formatting step that
// a subclass overrides, and the text of the last formatting error (none of ours sets it).
class Formatter {
public:
    Formatter() = default;
    virtual ~Formatter() = default;
    Formatter(const Formatter&) = default;
    Formatter& operator=(const Formatter&) = default;

    // The text shown for value; the base knows no rule of its own and gives "".
    virtual QString format(const QVariant& value);

    QString error;
};
