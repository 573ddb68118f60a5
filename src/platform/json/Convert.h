#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace platform::json {

// The value conversions of the server's scripting world, so that a reply read into a typed
// member gives what the server's own clients would see: a number stored in an int member loses
// its fraction and wraps like a 32-bit integer, a text read as a number follows the JSON number
// grammar (or gives NaN), and numbers print in their shortest round-tripping form.
class Convert {
public:
    static double toNumber(const QJsonValue& value);
    // Blank text gives 0; "Infinity" with an optional sign and 0x hex are understood; anything
    // else that is not a decimal number gives NaN.
    static double textToNumber(QStringView text);
    static bool toBoolean(const QJsonValue& value);
    // NaN and the infinities give 0; otherwise the fraction is dropped and the value wraps modulo 2^32.
    static qint32 toInt32(double value);
    static quint32 toUint32(double value);
    // Fraction dropped, NaN gives 0, out-of-range values saturate.
    static qint64 toInt64(double value);
    static quint64 toUint64(double value);

    // The shortest decimal text that reads back to the same double: 35, 0.5, -2, 1e+21, 1.5e-7.
    // NaN gives "NaN" and the infinities "Infinity" / "-Infinity".
    static QString numberToString(double value);
    // The text of a JSON scalar: texts as they are, numbers as above, true/false, null as "null".
    static QString toText(const QJsonValue& value);
};

}  // namespace platform::json
