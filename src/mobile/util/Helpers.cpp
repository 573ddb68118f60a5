/*
 * Supplies stateless conversions and lookups: dates to and from text, padding and title case,
 * dotted paths through variants, list conversion, cleaning of fault messages, and screen and
 * animation helpers. The variant helpers in the unnamed namespace carry the shared rules: textOf
 * fixes how pad writes a value, while isFalsy and memberOf decide together how tryGetObject walks
 * a path. Input that can't be used mostly comes back as a null, empty or unchanged value rather
 * than an error.
 */
#include "util/Helpers.h"

#include "platform/json/Convert.h"
#include "platform/json/ListType.h"
#include "platform/json/Record.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/ResourceManager.h"

#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QStringList>
#include <cmath>

using platform::json::Convert;

namespace {
// The fault code words the server puts in front of a fault's text.
const QStringList& faultWords() {
    static const QStringList words{"SystemError",
                                   "SessionExists",
                                   "SessionCreationFailed",
                                   "SessionNotFound",
                                   "SessionOverridden",
                                   "WCFConnectionFailed",
                                   "WCFConnectionInvalid",
                                   "InvalidVersion",
                                   "ProxyError",
                                   "UserDisabled",
                                   "UserNotFound",
                                   "UserValidationFailed",
                                   "UserRoleNotConfigured",
                                   "UserClientPriviledgesNotConfigured",
                                   "UserCreationFailed",
                                   "Forbidden",
                                   "Unauthorized",
                                   "SIPGenericError",
                                   "SIPInvalidPortRange",
                                   "SIPInvalidDomainServerPort",
                                   "ExtensionGenericError",
                                   "ExtensionNotFound",
                                   "ExtensionInUse",
                                   "ExtensionDuplicatesFound"};
    return words;
}

// Gives the text that pad lengthens; a value that QVariant can't convert to text comes out empty.
QString textOf(const QVariant& value) {
    // A variant holding a null text is not a null variant to Qt; test the text itself.
    if (!value.isValid() || value.isNull() ||
        (value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull()))
        return QStringLiteral("null");
    switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return Convert::numberToString(value.toDouble());
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return value.toString();
    }
}

// Whether a value stops a dotted path: null, false, 0 (or NaN) and the empty text.
bool isFalsy(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    const QMetaType t = v.metaType();
    // The flag covers pointers to QObject subclasses too, whose type ids the switch below does not
    // name.
    if (t == QMetaType::fromType<QObject*>() || (t.flags() & QMetaType::PointerToQObject))
        return v.value<QObject*>() == nullptr;
    if (t == QMetaType::fromType<QJsonValue>()) {
        const QJsonValue j = v.value<QJsonValue>();
        if (j.isNull() || j.isUndefined()) return true;
        if (j.isBool()) return !j.toBool();
        if (j.isDouble()) return j.toDouble() == 0 || std::isnan(j.toDouble());
        if (j.isString()) return j.toString().isEmpty();
        // Arrays and objects don't stop a path, even when empty.
        return false;
    }
    switch (t.id()) {
        case QMetaType::Bool:
            return !v.toBool();
        case QMetaType::QString:
            return v.toString().isEmpty();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // An unsigned 64-bit value above the signed range turns negative here but never 0, so
            // the test still holds.
            return v.toLongLong() == 0;
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble() == 0 || std::isnan(v.toDouble());
        default:
            return false;
    }
}

// The member named step of value, when value has one of its own.
std::optional<QVariant> memberOf(const QVariant& value, const QString& step) {
    // The optional keeps an absent member apart from one that is present with a null value.
    const QMetaType t = value.metaType();
    if (t == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap m = value.toMap();
        const auto it = m.constFind(step);
        if (it != m.cend()) return *it;
        return std::nullopt;
    }
    if (t == QMetaType::fromType<QVariantHash>()) {
        const QVariantHash m = value.toHash();
        const auto it = m.constFind(step);
        if (it != m.cend()) return *it;
        return std::nullopt;
    }
    if (t == QMetaType::fromType<QJsonObject>() || t == QMetaType::fromType<QJsonValue>()) {
        // toObject gives an empty object for a JSON value of another kind, so step is simply not
        // found there.
        const QJsonObject o = t == QMetaType::fromType<QJsonObject>() ? value.value<QJsonObject>()
                                                                      : value.value<QJsonValue>().toObject();
        const auto it = o.constFind(step);
        if (it != o.constEnd()) return QVariant::fromValue(QJsonValue(*it));
        return std::nullopt;
    }
    const platform::json::Record record = platform::json::Record::view(value);
    if (!record.isNull()) {
        if (const auto* m = record.type()->member(step); m && m->readable) return record.read(*m);
        // The name is checked first because property() answers an unknown name with an invalid
        // variant, which would pass for a member without a value.
        if (QObject* o = record.object(); o && o->dynamicPropertyNames().contains(step.toUtf8()))
            return o->property(step.toUtf8().constData());
    }
    return std::nullopt;
}
}  // namespace

// "/Date(1500+0100)/" has 17 characters, so inner is the 9 characters "1500+0100", cut stops at 4
// and the result is 1.5 seconds after the epoch, in UTC. Text that can't be read gives an invalid
// QDateTime.
QDateTime Helpers::ParseJsonDateString(const QString& text) {
    if (text.isEmpty()) return QDateTime();
    // Drop "/Date(" and ")/" without looking at them, then cut at the zone offset.
    const QStringView inner = QStringView(text).mid(6, qMax<qsizetype>(0, text.size() - 8));
    // The count is what comes before the first sign; the zone offset after it is not read. A
    // negative count leaves nothing before the cut.
    qsizetype cut = 0;
    while (cut < inner.size() && inner[cut] != QLatin1Char('+') && inner[cut] != QLatin1Char('-')) ++cut;
    if (cut == 0) return QDateTime();
    // Only ASCII digits make the count: anything a number reader would take besides (a hex
    // prefix, blanks, other scripts' digits, a fraction or an exponent) is no date.
    constexpr qint64 kLastDateMs = 8640000000000000LL;
    qint64 ms = 0;
    for (QChar c : inner.left(cut)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QDateTime();
        // ms is at most kLastDateMs before this step, so the product stays far below the qint64
        // limit and can't overflow.
        ms = ms * 10 + (c.unicode() - u'0');
        // Beyond the range of dates, however many digits follow.
        if (ms > kLastDateMs) return QDateTime();
    }
    // 0 gives no date.
    if (ms == 0) return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Converts to UTC before splitting, since the closing Z claims UTC whatever zone date carries. A
// year beyond 9999 keeps its extra digit, because pad never cuts.
QString Helpers::dateToUtcTimeString(const QDateTime& date) {
    if (!date.isValid()) return QString();
    const QDateTime u = date.toUTC();
    const QDate d = u.date();
    const QTime t = u.time();
    return pad(d.year(), 4) + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') + pad(d.day(), 2) +
           QLatin1Char('T') + pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2) + QLatin1Char(':') +
           pad(t.second(), 2) + QLatin1Char('.') + pad(t.msec(), 3) + QLatin1Char('Z');
}

// Prepends whole copies of padText until width is reached, so a longer padText can overshoot: "5"
// to width 4 with "ab" becomes "abab5". Text that is already wide enough is returned uncut.
QString Helpers::pad(const QVariant& value, int width, const QString& padText) {
    QString text = textOf(value);
    // An empty padText would never lengthen the text, and the loop below would not end.
    if (padText.isEmpty()) return text;
    while (text.size() < width) text.prepend(padText);
    return text;
}

// Null gives an empty list, a known list type gives its elements as variants, and anything else
// becomes a list of one. A variant holding a null text falls under the last case, since isNull is
// false for it.
QVariantList Helpers::ToArray(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QVariantList();
    if (value.metaType() == QMetaType::fromType<QVariantList>()) return value.toList();
    if (const platform::json::ListType* list = platform::json::ListType::find(value.metaType())) {
        QVariantList out;
        const void* data = value.constData();
        const qsizetype n = list->size(data);
        out.reserve(n);
        for (qsizetype i = 0; i < n; ++i) out.append(list->valueAt(data, i));
        return out;
    }
    return QVariantList{value};
}

// Raises the first letter of words longer than minLength and leaves the other letters alone: with
// minLength 2, "call of duty" becomes "Call of Duty".
QString Helpers::toTitleCase(const QString& text, int minLength) {
    if (text.isEmpty()) return text;
    // Repeated spaces give empty words, which the join below turns back into the same spaces.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        if (w.size() > minLength) w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// Shows the time in the local zone. Under en_US, 13:05 gives "1:05 PM", with 13 % 12 as the
// unpadded hour; another first locale, or an empty chain, gives the 24-hour "13:05".
QString Helpers::formatTime(const QDateTime& date) {
    if (!date.isValid()) return QString();
    const QTime t = date.toLocalTime().time();
    const QStringList& chain = platform::ResourceManager::Instance().localeChain();
    if (!chain.isEmpty() && chain.first() == QLatin1String("en_US")) {
        // The first hour after midnight shows as 12, as a 12-hour clock does.
        const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        return QString::number(h) + QLatin1Char(':') + pad(t.minute(), 2) +
               (t.hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
    }
    return pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2);
}

// A falsy value stops the walk only while steps remain: for {"a":{"b":0}}, "a.b" returns 0 but
// "a.b.c" returns an invalid variant. An empty step, as in "a..b", fails as well.
QVariant Helpers::tryGetObject(const QVariant& object, const QString& path) {
    if (isFalsy(object) || path.isEmpty()) return QVariant();
    QVariant current = object;
    for (const QString& step : path.split(QLatin1Char('.'))) {
        if (step.isEmpty() || isFalsy(current)) return QVariant();
        const std::optional<QVariant> next = memberOf(current, step);
        if (!next) return QVariant();
        current = *next;
    }
    return current;
}

QString Helpers::cleanClientExceptionMessage(const QString& text) {
    if (text.isNull()) return text;
    for (const QString& word : faultWords()) {
        // The word must be followed by a blank, so "Forbidden" alone stays as it is while
        // "Forbidden No entry" becomes "No entry". The words hold no blanks, so at most one can
        // match and their order does not matter.
        if (text.size() > word.size() && text.startsWith(word) && text.at(word.size()) == QLatin1Char(' '))
            return text.mid(word.size() + 1);
    }
    return text;
}

bool Helpers::isAndroid() {
    return platform::PlatformProfile::isAndroid();
}
bool Helpers::isIOS() {
    return platform::PlatformProfile::isIOS();
}

// Takes the longer side, so portrait and landscape give the same model, and matches it exactly:
// 750 x 1334 is MODEL_IPHONE_8, while a side of 1335 is MODEL_UNKNOWN.
int Helpers::appleModelForSize(const QSize& pixels) {
    switch (qMax(pixels.width(), pixels.height())) {
        case 960:
            return MODEL_IPHONE_4;
        case 1136:
            return MODEL_IPHONE_5;
        case 1334:
            return MODEL_IPHONE_8;
        case 2208:
            return MODEL_IPHONE_8PLUS;
        case 2436:
            return MODEL_IPHONE_X;
        case 1024:
            return MODEL_IPAD;
        case 2048:
            return MODEL_IPAD_RETINA;
        case 2732:
            return MODEL_IPAD_PRO;
        default:
            return MODEL_UNKNOWN;
    }
}

int Helpers::appleModel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return MODEL_UNKNOWN;
    // size() is in device-independent pixels; the ratio brings it to the physical pixels that
    // appleModelForSize expects: 812 at ratio 3 is 2436.
    return appleModelForSize(screen->size() * screen->devicePixelRatio());
}

int Helpers::appBottomPaddingForSize(const QSize& pixels) {
    return appleModelForSize(pixels) == MODEL_IPHONE_X ? 50 : 0;
}

int Helpers::appBottomPadding() {
    // Repeats the rule of appBottomPaddingForSize for the current screen, so the two values must
    // change together.
    return appleModel() == MODEL_IPHONE_X ? 50 : 0;
}

void Helpers::stopAllAnimations(QObject* component) {
    if (!component) return;
    // The search is recursive and also finds animations inside groups, as a group is the QObject
    // parent of its members. The component itself is not in the list, even if it is an animation.
    const QList<QAbstractAnimation*> animations = component->findChildren<QAbstractAnimation*>();
    for (QAbstractAnimation* a : animations) {
        // A group stops its own members; stop each group once, from the top.
        if (a->group() && animations.contains(static_cast<QAbstractAnimation*>(a->group()))) continue;
        if (a->state() != QAbstractAnimation::Stopped) a->stop();
    }
}
