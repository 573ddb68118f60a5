// The server's date texts: "/Date(", a count of ASCII digits, then anything from the first sign on
// (the zone offset, never read), and ")/" make a date (the enclosing marks are not looked at), and
// a date read is the count of milliseconds the digits spell.
#include "util/Helpers.h"

#include <QDateTime>
#include <QRegularExpression>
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
    const qsizetype sign = [&] {
        for (qsizetype i = 0; i < inner.size(); ++i)
            if (inner[i] == QLatin1Char('+') || inner[i] == QLatin1Char('-')) return i;
        return inner.size();
    }();
    const QString count = inner.left(sign);
    if (count.isEmpty()) return -1;
    for (QChar c : count)
        if (!asciiDigit(c)) return -1;
    // Leading zeros aside, a date's count has at most 16 digits.
    const QString significant = QString(count).remove(QRegularExpression(QStringLiteral("^0+")));
    if (significant.size() > 16) return -1;
    const qint64 ms = significant.toLongLong();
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
