// The server's date texts: only "/Date(" ASCII digits, an optional offset of a sign and four ASCII
// digits, and ")/" make a date (the enclosing marks are not looked at), and a date read is the
// count of milliseconds the digits spell.
#include "util/Helpers.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The rule written out plainly, apart from the reader: the count, or -1 for no date.
qint64 expected(const QString& text) {
    if (text.size() < 8) return -1;
    const QString inner = text.mid(6, text.size() - 8);
    qsizetype digits = 0;
    while (digits < inner.size() && asciiDigit(inner[digits])) ++digits;
    if (digits == 0 || digits > 16) return -1;
    const QString rest = inner.mid(digits);
    if (!rest.isEmpty()) {
        if (rest.size() != 5 || (rest[0] != QLatin1Char('+') && rest[0] != QLatin1Char('-'))) return -1;
        for (qsizetype i = 1; i < 5; ++i)
            if (!asciiDigit(rest[i])) return -1;
    }
    const qint64 ms = inner.left(digits).toLongLong();
    return ms == 0 || ms > 8640000000000000LL ? -1 : ms;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most inputs get the marks, so that the inside is what is tried.
    if (size > 0 && (data[0] & 1)) text = QStringLiteral("/Date(") + text.mid(1) + QStringLiteral(")/");
    const QDateTime date = Helpers::ParseJsonDateString(text);
    const qint64 want = expected(text);
    if (date.isValid() != (want >= 0) || (date.isValid() && date.toMSecsSinceEpoch() != want)) {
        std::fprintf(stderr, "date reader: %s gave %s, expected %lld\n", qPrintable(text),
                     qPrintable(date.toString(Qt::ISODateWithMs)), (long long)want);
        std::abort();
    }
    return 0;
}
