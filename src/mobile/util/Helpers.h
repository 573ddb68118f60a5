#pragma once

#include "platform/json/JsonReader.h"
#include "util/json/JsonEncoder.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// Small routines every part of the client calls: empty-text and GUID tests, platform tests, JSON
// lists and server dates, padding, title case, the time of day, a dotted-path lookup, the device
// class by screen size and the cleaning of server fault texts.
class Helpers {
public:
    // Device classes by the larger side of the screen in pixels.
    static constexpr int MODEL_UNKNOWN = -1;
    static constexpr int MODEL_IPHONE_4 = 0;      // 960
    static constexpr int MODEL_IPHONE_5 = 1;      // 1136
    static constexpr int MODEL_IPHONE_8 = 2;      // 1334
    static constexpr int MODEL_IPHONE_8PLUS = 3;  // 2208
    static constexpr int MODEL_IPHONE_X = 4;      // 2436
    static constexpr int MODEL_IPAD = 5;          // 1024
    static constexpr int MODEL_IPAD_RETINA = 6;   // 2048, the larger tablet class
    static constexpr int MODEL_IPAD_PRO = 7;      // 2732

    static inline const QString EMPTY_GUID = QStringLiteral("00000000-0000-0000-0000-000000000000");

    // JSON and dates.

    // The records of a list reply: no list for a null or empty text, for anything but a JSON
    // array, and for an empty array. A text that is not JSON throws platform::json::ParseError.
    // QObject records are made with parent as their parent (the caller owns them without one).
    template <typename T>
    static std::optional<QList<platform::json::ReadResult<T>>> ArrayFromJSON(const QString& json,
                                                                             QObject* parent = nullptr) {
        if (json.isEmpty()) return std::nullopt;
        return platform::json::readList<T>(json, parent);
    }
    static QString SerialiseToJson(const QVariant& value) { return JsonEncoder(value).getString(); }
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, QVariant>) static QString SerialiseToJson(const T& value) {
        return JsonEncoder(value).getString();
    }
    // "/Date(1420070400000+0100)/" gives that moment (the offset is ignored: the count is already
    // universal time); no text, a count that is not a number, 0 or negative gives no date.
    static QDateTime ParseJsonDateString(const QString& text);
    // "2015-01-01T00:00:00.007Z" from the date's universal time; no date gives a null text.
    static QString dateToUtcTimeString(const QDateTime& date);

    // Texts and values.
    static bool isNullOrEmpty(const QString& text) { return text.isEmpty(); }
    static bool isEmptyGuid(const QString& text) { return text == EMPTY_GUID; }
    // True for no text and for the all-zero GUID; the empty text is not counted as empty here.
    static bool isNullOrEmptyGuid(const QString& value) { return value.isNull() || value == EMPTY_GUID; }
    static bool hasFlag(int value, int flag) { return (value & flag) == flag; }
    // The value's text with padText put in front until it is at least width long; never cut.
    static QString pad(const QVariant& value, int width, const QString& padText = QStringLiteral("0"));
    // No value gives an empty list, a list itself, a typed list its elements, anything else a
    // list of that one value.
    static QVariantList ToArray(const QVariant& value);
    static QString toTitleCase(const QString& text, int minLength = 3);
    // The time of day in local time: "1:05 PM" when the first locale is en_US, else "13:05".
    static QString formatTime(const QDateTime& date);
    // Follows path ("a.b.c") through maps, JSON objects and records; null where a step is empty,
    // the value so far is null, false, 0 or the empty text, or has no member of that name.
    static QVariant tryGetObject(const QVariant& object, const QString& path);
    // Drops a leading server fault code word and the blank after it.
    static QString cleanClientExceptionMessage(const QString& text);

    // Device and display.
    static bool isAndroid();
    static bool isIOS();
    static bool isDebug() { return false; }
    static int appleModel();
    static int appleModelForSize(const QSize& pixels);
    static int appBottomPadding();
    static int appBottomPaddingForSize(const QSize& pixels);
    // Stops every animation running under component (its QAbstractAnimation descendants).
    static void stopAllAnimations(QObject* component);
};
