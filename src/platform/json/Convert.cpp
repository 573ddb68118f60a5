/*
 * Turns JSON values and doubles into numbers, booleans, integers and text by the coercion rules of
 * a scripting language. Nothing here keeps state, so the calls need no order. Text headed for a
 * number goes through textToNumber, the signed 32-bit conversion is built on the unsigned one, and
 * numbers headed for text go through numberToString. Unusable input is reported in the result
 * (NaN, 0 or a null string) and not by an exception.
 */
#include "platform/json/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform::json {

// Arrays, objects and undefined give NaN, while null counts as 0.
double Convert::toNumber(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Double:
            return value.toDouble();
        case QJsonValue::Bool:
            return value.toBool() ? 1.0 : 0.0;
        case QJsonValue::Null:
            return 0.0;
        case QJsonValue::String:
            return textToNumber(value.toString());
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

double Convert::textToNumber(QStringView text) {
    const QStringView t = text.trimmed();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (t.isEmpty()) return 0.0;
    if (t == u"Infinity" || t == u"+Infinity") return std::numeric_limits<double>::infinity();
    if (t == u"-Infinity") return -std::numeric_limits<double>::infinity();
    // A bare "0x" is too short for this branch and "-0x10" does not start with 0; both end as NaN
    // at the character filter below, which has no x.
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        double v = 0;
        for (qsizetype i = 2; i < t.size(); ++i) {
            // ASCII digits only: a digit of another script is no hexadecimal digit.
            const int d = (t[i] >= u'0' && t[i] <= u'9')    ? t[i].unicode() - u'0'
                          : (t[i] >= u'a' && t[i] <= u'f') ? t[i].unicode() - u'a' + 10
                          : (t[i] >= u'A' && t[i] <= u'F') ? t[i].unicode() - u'A' + 10
                                                           : -1;
            if (d < 0) return nan;
            // Accumulating in a double means a long hex text loses low bits instead of wrapping:
            // "0x1F" gives 1 * 16 + 15 = 31.
            v = v * 16 + d;
        }
        return v;
    }
    std::string ascii;
    ascii.reserve(size_t(t.size()));
    for (QChar c : t) {
        const char16_t u = c.unicode();
        // from_chars would also accept "inf" and "nan", so letters other than the exponent's are
        // refused first. The check also makes the narrowing to char lossless.
        if (!((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.' || u == u'e' || u == u'E'))
            return nan;
        ascii.push_back(char(u));
    }
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    const bool plus = *begin == '+';
    if (plus) ++begin;  // from_chars takes no leading plus
    // A lone sign has nothing left after the plus is dropped, and "+-5" would otherwise be read as
    // -5.
    if (begin == end || *begin == '+' || (plus && *begin == '-')) return nan;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    // from_chars uses one error code for overflow and underflow and leaves v untouched, so the
    // answer is worked out from the text: "-1e400" gives negative infinity, "1e-400" gives 0.
    if (ec == std::errc::result_out_of_range) {
        // Overflow gives an infinity, underflow a zero, as in the server's scripting world.
        const bool negative = *begin == '-';
        const bool tiny =
            ascii.find_first_of("eE") != std::string::npos && ascii[ascii.find_first_of("eE") + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    // A number followed by leftovers is refused: for "12e" the parse stops after 12, short of end.
    if (ec != std::errc() || ptr != end) return nan;
    return v;
}

// Text counts by emptiness alone, so "0" and "false" are true. Arrays and objects are true even
// when empty; null and undefined are false.
bool Convert::toBoolean(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double: {
            const double d = value.toDouble();
            return d != 0 && !std::isnan(d);
        }
        case QJsonValue::String:
            return !value.toString().isEmpty();
        case QJsonValue::Array:
        case QJsonValue::Object:
            return true;
        default:
            return false;
    }
}

// Reinterprets the unsigned result's bits, so 4294967295 becomes -1 and 2147483648 becomes
// -2147483648.
qint32 Convert::toInt32(double value) {
    return qint32(toUint32(value));
}

quint32 Convert::toUint32(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    // fmod keeps the sign of its first operand, so a negative remainder is lifted by 2^32 before
    // the cast: -1 becomes 4294967295.
    const double m = std::fmod(t, 4294967296.0);
    return quint32(qint64(m < 0 ? m + 4294967296.0 : m));
}

qint64 Convert::toInt64(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    // The literal rounds to 2^63 as a double, the first value that does not fit. The test must
    // precede the cast, which is undefined for values out of range.
    if (t >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (t <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(t);
}

quint64 Convert::toUint64(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t <= 0) return 0;
    // This literal likewise rounds to 2^64, so everything that reaches the cast below fits.
    if (t >= 18446744073709551615.0) return std::numeric_limits<quint64>::max();
    return quint64(t);
}

QString Convert::numberToString(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    // Negative zero compares equal to 0 as well, so it prints without a sign.
    if (value == 0) return QStringLiteral("0");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, size_t(res.ptr - buf));
    const bool negative = sci.front() == '-';
    const size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    // from_chars rejects a leading plus, so it is stepped over; a minus is left in place to be
    // parsed.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    const int k = int(digits.size());
    // For -123.45 the digits are "12345", k is 5, the exponent is 2 and n is 3, which leads to
    // "-123.45" by the second branch.
    const int n = exponent + 1;  // the decimal point sits after n digits
    std::string out;
    if (negative) out.push_back('-');
    if (k <= n && n <= 21) {
        out += digits;
        // A whole number is padded up to the decimal point: 1500 has digits "15" and n = 4, so two
        // zeros follow.
        out.append(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n));
        out.push_back('.');
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        // 0.05 has digits "5" and n = -1, so one zero goes between the point and the digits.
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        // A single digit takes no point, as in "1e+21", where n is 22 and so past the plain forms.
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Arrays, objects and undefined give a null string.
QString Convert::toText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return numberToString(value.toDouble());
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
            return QStringLiteral("null");
        default:
            return QString();
    }
}

}  // namespace platform::json
