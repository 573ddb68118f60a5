/*
 * Walks UTF-8 JSON text by recursive descent and writes values into records as they are met. The
 * reading methods share one cursor, _p: each takes it at the start of its value and leaves it just
 * past the end, so a value can be filled, built or skipped without disturbing what follows.
 * fillObject finds a key in a table cached per record type, then readMember chooses the conversion
 * by the member's kind and goes back into fillObject or readList for nested values. Values with no
 * place to go still pass through skipValue, which applies the same checks. Errors leave through
 * fail as exceptions, and members written before that stay written.
 */
#include "platform/json/StreamReader.h"

#include "platform/json/Convert.h"
#include "platform/json/JsonReader.h"
#include "platform/json/ListType.h"
#include "platform/json/ParseError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVarLengthArray>
#include <charconv>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace platform::json {

namespace {

// As deep as the document parser goes.
constexpr int kMaxDepth = 1024;

// The keys a record type is read from, each with the members it fills and the Marshall methods
// it feeds.
struct KeyEntry {
    // Kept as UTF-8 so that a key without escapes is compared byte for byte with the text, with no
    // QString made.
    QByteArray key;  // UTF-8
    // Indexes into type.members(), and in methods below into type.marshallMethods(). Several can
    // share one key.
    QVarLengthArray<int, 1> members;
    QVarLengthArray<int, 1> methods;
};
using KeyTable = std::vector<KeyEntry>;

// Builds the table the first time a type is met and keeps it under the type's address, so that
// address must keep standing for the same type. The map leaves its elements in place when it
// grows. That matters because fillObject holds the returned reference while nested records of
// other types add their tables.
const KeyTable& keyTable(const RecordType& type) {
    static std::unordered_map<const RecordType*, KeyTable> tables;
    auto it = tables.find(&type);
    if (it != tables.end()) return it->second;
    KeyTable table;
    // Finds or adds the entry for a key, so a key appears once in the table. The reference is good
    // only until the next push_back, hence it is used at once and not stored.
    auto entry = [&](const QString& key) -> KeyEntry& {
        const QByteArray utf8 = key.toUtf8();
        for (KeyEntry& e : table)
            if (e.key == utf8) return e;
        table.push_back(KeyEntry{utf8, {}, {}});
        return table.back();
    };
    const auto& members = type.members();
    // A member that is transient or not writable gets no entry here. Unless something else uses
    // its key, the value is checked and dropped like that of an unknown key.
    for (int i = 0; i < int(members.size()); ++i)
        if (members[i].writable && !members[i].transient) entry(members[i].key).members.append(i);
    const auto& methods = type.marshallMethods();
    for (int i = 0; i < int(methods.size()); ++i) entry(methods[i].key).methods.append(i);
    return tables.emplace(&type, std::move(table)).first->second;
}

struct RawString {
    const char* data;
    qsizetype size;
    bool escaped;
    bool ascii;
};

// Gives -1 for anything but a hex digit. scanString refuses such escapes, so decode can add up the
// digits without checking again.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Keeps pointers into the text and no copy, so the byte array must outlive the parser. Depth is
// passed in two ways: fillObject and readList get the depth of the container they open, while
// skipValue, anyValue and readMember get that of the container around the value. Mixing them up
// shifts the nesting limit by one.
class Parser {
public:
    explicit Parser(const QByteArray& text)
        : _begin(text.constData()), _p(_begin), _end(_begin + text.size()) {
        if (_end - _p >= 3 && std::memcmp(_p, "\xEF\xBB\xBF", 3) == 0) _p += 3;  // a byte order mark
    }

    // The offset counts bytes from the start of the text, so a skipped byte order mark adds 3 to
    // it.
    [[noreturn]] void fail(const char* reason) const {
        throw ParseError(QString::fromLatin1(reason), qsizetype(_p - _begin));
    }

    // Skips white space and returns the next character without taking it. '\0' can mean the end or
    // a zero byte in the text, so callers that must tell them apart also compare _p with _end.
    char peek() {
        while (_p < _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) ++_p;
        return _p < _end ? *_p : '\0';
    }
    bool atEnd() { return peek() == '\0' && _p == _end; }
    void expectEnd() {
        if (!atEnd()) fail("garbage at the end of the document");
    }

    // The result tells only whether the text held an object: with a null target an object is
    // checked, nothing is filled, and true still comes back.
    bool readTopRecord(const Record& target, QObject* owner) {
        const char c = first();
        if (c == '{' && !target.isNull()) {
            fillObject(target, owner, 1);
        } else {
            // Depth 0 stands for being outside any container, so a top-level object or array
            // counts as depth 1.
            skipValue(0);
        }
        expectEnd();
        return c == '{';
    }

    qsizetype readTopArray(const std::function<Record()>& makeElement, QObject* owner) {
        if (first() != '[') {
            skipValue(0);
            expectEnd();
            return -1;
        }
        ++_p;
        qsizetype count = 0;
        if (peek() == ']') {
            ++_p;
        } else {
            for (;;) {
                // Asked for before the element is looked at, so numbers, nulls and other
                // non-objects also use up a record and count. For [{},5] makeElement runs twice
                // and the result is 2.
                const Record r = makeElement();
                ++count;
                if (peek() == '{' && !r.isNull())
                    fillObject(r, owner, 2);
                else
                    skipValue(1);
                if (!separator(']')) break;
            }
        }
        expectEnd();
        return count;
    }

private:
    char first() {
        const char c = peek();
        // An empty or blank text ends here, before a caller could take the '\0' from peek for a
        // value.
        if (_p == _end) fail("illegal value");
        return c;
    }

    // After an element: true for ",", false for the closing bracket.
    bool separator(char close) {
        const char c = peek();
        if (c == ',') {
            ++_p;
            return true;
        }
        if (c == close) {
            ++_p;
            return false;
        }
        // A text that stops early is reported as unterminated; any other character here means that
        // a comma or the closing bracket is missing.
        if (_p == _end) fail(close == '}' ? "unterminated object" : "unterminated array");
        fail("missing value separator");
    }

    void depthCheck(int depth) const {
        // Depth 1024 passes and 1025 fails. The same limit bounds the recursion of the reading
        // methods, and so the stack they use.
        if (depth > kMaxDepth) fail("too deeply nested document");
    }

    // At the opening quote; leaves _p after the closing one. Checks escapes and UTF-8.
    RawString scanString() {
        ++_p;
        RawString s{_p, 0, false, true};
        if (_end - _p >= 3 && std::memcmp(_p, "\xEF\xBB\xBF", 3) == 0) ++_leadingMarks;
        for (;;) {
            if (_p >= _end) fail("unterminated string");
            // A plain char may be signed. Without the cast, bytes from 0x80 up could be negative
            // and be taken for control characters below 0x20.
            const unsigned char c = static_cast<unsigned char>(*_p);
            if (c == '"') break;
            if (c == '\\') {
                s.escaped = true;
                if (++_p >= _end) fail("unterminated string");
                switch (*_p) {
                    case '"':
                    case '\\':
                    case '/':
                    case 'b':
                    case 'f':
                    case 'n':
                    case 'r':
                    case 't':
                        ++_p;
                        break;
                    case 'u':
                        // _p is at the 'u', so five bytes are needed: the letter and its four
                        // digits. The test comes first to keep the loop inside the text.
                        if (_end - _p < 5) fail("illegal escape sequence");
                        for (int i = 1; i <= 4; ++i)
                            if (hexValue(_p[i]) < 0) fail("illegal escape sequence");
                        _p += 5;
                        break;
                    default:
                        // The grammar knows no other escape (the document parser would take
                        // "\q" as "q" but refuse a backslash before a non-ASCII character).
                        fail("illegal escape sequence");
                }
                continue;
            }
            if (c < 0x20) fail("illegal character in a string");  // must be escaped
            if (c < 0x80) {
                ++_p;
                continue;
            }
            s.ascii = false;
            scanUtf8(c);
        }
        s.size = _p - s.data;
        ++_p;
        return s;
    }

    // Takes one multi-byte character and moves _p past it. The lead byte gives the number of bytes
    // to follow and the top bits, then each further byte adds six. For E2 82 AC, cp goes from 0x2
    // to 0x82 to 0x20AC.
    void scanUtf8(unsigned char c) {
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // Reached by stray continuation bytes, by C0 and C1, which could only start overlong
            // forms, and by F5 and above, which would pass U+10FFFF.
            fail("invalid UTF8 string");
        }
        if (_end - _p <= extra) fail("invalid UTF8 string");
        for (int i = 1; i <= extra; ++i) {
            const unsigned char k = static_cast<unsigned char>(_p[i]);
            if ((k & 0xC0) != 0x80) fail("invalid UTF8 string");
            cp = (cp << 6) | (k & 0x3F);
        }
        // Refuses what the lead byte alone does not show: overlong forms such as E0 80 80, values
        // beyond U+10FFFF, and surrogate halves, which UTF-8 may not carry.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            fail("invalid UTF8 string");
        _p += extra + 1;
    }

    // QString::fromUtf8 drops a byte order mark at the start of what it is given; inside a JSON
    // text U+FEFF is a character like any other, wherever it stands.
    static QString utf8Text(const char* data, qsizetype size) {
        // Counts all the marks at the start, not just one, so that fromUtf8 is handed text that no
        // longer begins with a mark. The counted marks are then put back as characters.
        qsizetype marks = 0;
        while (size - 3 * marks >= 3 && std::memcmp(data + 3 * marks, "\xEF\xBB\xBF", 3) == 0) ++marks;
        if (marks == 0) return QString::fromUtf8(data, size);
        QString out(marks, QChar(0xFEFF));
        out += QString::fromUtf8(data + 3 * marks, size - 3 * marks);
        return out;
    }

    // Turns a scanned slice into text. It relies on scanString having accepted the slice and reads
    // escapes without bounds checks. A slice without escapes is converted in one go, the common
    // case.
    static QString decode(const RawString& s) {
        if (!s.escaped) {
            if (s.size == 0) return QStringLiteral("");  // an empty text, not a null one
            return s.ascii ? QString::fromLatin1(s.data, s.size) : utf8Text(s.data, s.size);
        }
        QString out;
        // Enough for the whole result: a UTF-8 byte never gives more than one UTF-16 unit, and an
        // escape is longer than what it stands for.
        out.reserve(s.size);
        const char* p = s.data;
        const char* end = s.data + s.size;
        while (p < end) {
            const char* run = p;
            while (p < end && *p != '\\') ++p;
            // Each run between escapes goes through utf8Text, since a U+FEFF right after an escape
            // stands at the start of its run and would be dropped too.
            if (p > run) out.append(utf8Text(run, p - run));
            if (p >= end) break;
            ++p;  // the backslash; the escape was checked while scanning
            switch (*p++) {
                case '"':
                    out.append(QLatin1Char('"'));
                    break;
                case '\\':
                    out.append(QLatin1Char('\\'));
                    break;
                case '/':
                    out.append(QLatin1Char('/'));
                    break;
                case 'b':
                    out.append(QChar(8));
                    break;
                case 'f':
                    out.append(QChar(12));
                    break;
                case 'n':
                    out.append(QChar(10));
                    break;
                case 'r':
                    out.append(QChar(13));
                    break;
                case 't':
                    out.append(QChar(9));
                    break;
                case 'u': {
                    char16_t unit = 0;
                    // Builds one UTF-16 unit digit by digit: for 00e9 it goes 0, 0, 14, 14 * 16 +
                    // 9 = 233. A character outside the basic plane comes as two such escapes,
                    // whose units are appended one after the other and form the pair.
                    for (int i = 0; i < 4; ++i) unit = char16_t(unit * 16 + hexValue(*p++));
                    out.append(QChar(unit));
                    break;
                }
                default:
                    break;  // refused while scanning
            }
        }
        if (out.isNull()) out = QStringLiteral("");
        return out;
    }

    // The keys of one object met so far. The two reading roads would settle a repeated key
    // differently (the document keeps the last value, a one-pass fill acts on each), so a
    // repeated key is refused on both.
    class SeenKeys {
    public:
        // False when the key, as it reads, was met before.
        bool insert(const RawString& raw) {
            QByteArray decoded;
            const char* data = raw.data;
            qsizetype size = raw.size;
            if (raw.escaped) {
                decoded = decode(raw).toUtf8();
                data = decoded.constData();
                size = decoded.size();
            }
            // The hash, which wraps around in 32 bits, only rules out unequal keys quickly. Size
            // and bytes decide, so two keys with the same hash are not taken for a repeat.
            quint32 hash = 2166136261u;
            for (qsizetype i = 0; i < size; ++i) hash = (hash ^ quint8(data[i])) * 16777619u;
            for (const Seen& k : _keys)
                if (k.hash == hash && k.size == size && std::memcmp(k.data, data, size_t(size)) == 0) return false;
            // A key without escapes can stay a pointer into the text. A decoded one needs its
            // bytes kept here, or the stored pointer would dangle once this call returns.
            if (raw.escaped) {
                _decoded.push_back(std::move(decoded));
                data = _decoded.back().constData();  // a QByteArray's bytes stay where they are when it moves
            }
            _keys.append(Seen{hash, data, size});
            return true;
        }

    private:
        struct Seen {
            quint32 hash;
            const char* data;
            qsizetype size;
        };
        QVarLengthArray<Seen, 32> _keys;
        std::vector<QByteArray> _decoded;
    };

    // A number token as the grammar has it: an optional minus, digits (a leading 0 stands
    // alone), an optional fraction with at least one digit after the point, and an optional
    // exponent. Integers that fit keep all their digits; a value beyond a double's range either
    // way is refused.
    QJsonValue scanNumber() {
        const char* start = _p;
        auto digits = [&] {
            const char* from = _p;
            while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
            return _p - from;
        };
        if (_p < _end && *_p == '-') ++_p;
        qsizetype count = 0;
        if (_p < _end && *_p == '0') {
            // Only the single 0 is taken. In 007 the token ends after the first digit, and the
            // next 0 is then refused by the caller, which expects a separator or the end.
            ++_p;
            count = 1;
        } else {
            count = digits();
        }
        if (count == 0) fail("illegal number");
        bool integral = true;
        if (_p < _end && *_p == '.') {
            integral = false;
            ++_p;
            if (digits() == 0) fail("illegal number");
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            integral = false;
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
            if (digits() == 0) fail("illegal number");
        }
        if (integral) {
            qint64 i = 0;
            const auto r = std::from_chars(start, _p, i);
            // An integer too large for qint64 falls through and is read as a double. So does -0,
            // because an integer cannot hold the sign of zero.
            if (r.ec == std::errc() && r.ptr == _p && !(i == 0 && *start == '-')) return QJsonValue(i);
        }
        double d = 0;
        const auto r = std::from_chars(start, _p, d);
        // from_chars reports a value out of range, such as 1e999, as an error instead of giving
        // infinity. It also ignores the locale, so the decimal point is always a dot.
        if (r.ec != std::errc() || r.ptr != _p) fail("illegal number");
        return QJsonValue(d);
    }

    // Matches just the letters of the word. The extra letter in "truex" is left for the caller's
    // separator or end check to refuse.
    void literal(const char* word, qsizetype size) {
        if (_end - _p < size || std::memcmp(_p, word, size_t(size)) != 0) fail("illegal value");
        _p += size;
    }

    // A scalar value (the caller has seen that it is not an object or array).
    QJsonValue scalar() {
        switch (peek()) {
            case '"':
                return QJsonValue(decode(scanString()));
            case 't':
                literal("true", 4);
                return QJsonValue(true);
            case 'f':
                literal("false", 5);
                return QJsonValue(false);
            case 'n':
                literal("null", 4);
                return QJsonValue(QJsonValue::Null);
            default:
                if (_p < _end && (*_p == '-' || (*_p >= '0' && *_p <= '9')))
                    return scanNumber();
                fail("illegal value");
        }
    }

    // Checks a value and moves past it, keeping nothing. Scalars still go through scalar, so that
    // texts and number ranges are checked exactly as when they are read.
    void skipValue(int depth) {
        const char c = peek();
        if (c == '{') {
            depthCheck(depth + 1);
            ++_p;
            if (peek() == '}') {
                ++_p;
                return;
            }
            SeenKeys seen;
            do {
                // Also refuses a trailing comma: after {"a":1, the loop comes back here and finds
                // the brace where a key must start. In an array the bracket reaches scalar and
                // fails there.
                if (peek() != '"') fail(_p == _end ? "unterminated object" : "illegal value");
                if (!seen.insert(scanString())) fail("duplicate key");
                if (peek() != ':') fail("missing name separator");
                ++_p;
                skipValue(depth + 1);
            } while (separator('}'));
        } else if (c == '[') {
            depthCheck(depth + 1);
            ++_p;
            if (peek() == ']') {
                ++_p;
                return;
            }
            do {
                skipValue(depth + 1);
            } while (separator(']'));
        } else {
            scalar();
        }
    }

    // Any value as parsed, for the parts that are kept as they come.
    QJsonValue anyValue(int depth) {
        const char c = peek();
        if (c != '{' && c != '[') return scalar();
        // peek has already passed the white space, so this is the opening bracket. The document
        // parser is later given exactly the bytes from here to _p, without a copy.
        const char* start = _p;
        const int marks = _leadingMarks;
        skipValue(depth);
        if (_leadingMarks != marks) {
            const char* end = _p;
            // Goes back to the bracket to read the checked value a second time, then returns _p to
            // the end that the skip had found.
            _p = start;
            QJsonValue built = buildValue(depth);
            _p = end;
            return built;
        }
        // Checked by the skip: the document parser only builds it.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(start, _p - start));
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    // Builds a value that was checked already. Used where the document parser would build it
    // otherwise than it reads: it drops U+FEFF at the start of a text or key without escapes.
    QJsonValue buildValue(int depth) {
        const char c = peek();
        if (c == '{') {
            ++_p;
            QJsonObject object;
            if (peek() == '}') {
                ++_p;
                return object;
            }
            do {
                peek();
                // Repeated keys, depth and grammar are not checked again here, so this may run
                // only on text that skipValue has passed. The peek calls are there for their
                // effect of skipping white space.
                const QString key = decode(scanString());
                peek();
                ++_p;  // the colon
                object.insert(key, buildValue(depth + 1));
            } while (separator('}'));
            return object;
        }
        if (c == '[') {
            ++_p;
            QJsonArray array;
            if (peek() == ']') {
                ++_p;
                return array;
            }
            do {
                array.append(buildValue(depth + 1));
            } while (separator(']'));
            return array;
        }
        return scalar();
    }

public:
    // Checks the whole text; true when a text or key in it starts with U+FEFF.
    bool checkDocument() {
        first();
        skipValue(0);
        expectEnd();
        return _leadingMarks > 0;
    }

    QJsonValue buildDocument() {
        // Expects a fresh parser at the start of a text that checkDocument has accepted.
        const QJsonValue value = buildValue(0);
        expectEnd();
        return value;
    }

private:

    // Returns the entry for a key, or null when the record does not know it. The search goes once
    // around the table from hint, so keys that come in table order are found at the first
    // comparison.
    const KeyEntry* findKey(const KeyTable& table, const RawString& raw, size_t& hint) const {
        if (table.empty()) return nullptr;
        QByteArray decoded;
        const char* key = raw.data;
        size_t size = size_t(raw.size);
        if (raw.escaped) {  // rare: compare the key as it reads, not as it is written
            decoded = decode(raw).toUtf8();
            key = decoded.constData();
            size = size_t(decoded.size());
        }
        // Replies list the keys in the same order object after object: start where the last
        // key matched.
        const size_t n = table.size();
        size_t i = hint < n ? hint : 0;
        for (size_t k = 0; k < n; ++k, ++i) {
            if (i == n) i = 0;
            const QByteArray& candidate = table[i].key;
            if (size_t(candidate.size()) == size && std::memcmp(candidate.constData(), key, size) == 0) {
                // With keys a, b, c, a match on b sets hint to 2 and c is tried first next. A
                // match on the last entry leaves hint equal to n, which the next call turns back
                // into 0. An unknown key leaves hint alone.
                hint = i + 1;
                return &table[i];
            }
        }
        return nullptr;
    }

    // Fills one object, with _p at its opening brace. The target must not be null, as its type is
    // used without a test. Members are written as they come, so an error halfway leaves the
    // earlier ones changed.
    void fillObject(const Record& target, QObject* owner, int depth) {
        depthCheck(depth);
        ++_p;  // the brace
        const RecordType& type = *target.type();
        const KeyTable& table = keyTable(type);
        // A QObject record becomes the parent of the objects made inside it. A gadget cannot be a
        // parent, so it hands on the owner it was given.
        QObject* parent = target.object() ? target.object() : owner;
        QVarLengthArray<std::pair<int, QJsonValue>, 2> calls;
        size_t hint = 0;
        if (peek() == '}') {
            ++_p;
        } else {
            SeenKeys seen;
            do {
                if (peek() != '"') fail(_p == _end ? "unterminated object" : "illegal value");
                const RawString key = scanString();
                if (!seen.insert(key)) fail("duplicate key");
                if (peek() != ':') fail("missing name separator");
                ++_p;
                if (_p == _end || peek() == '\0') fail("illegal value");
                const KeyEntry* entry = findKey(table, key, hint);
                if (!entry) {
                    // Unknown keys are allowed, but their values must still be valid JSON.
                    skipValue(depth);
                } else if (entry->methods.isEmpty() && entry->members.size() == 1) {
                    readMember(target, type.members()[entry->members[0]], parent, depth);
                } else {
                    // A key with several users, or with a method, is parsed once into a value that
                    // all of them can share. Each member still gets its own conversion, so two
                    // members do not end up with one and the same converted variant.
                    const QJsonValue value = anyValue(depth);
                    for (int m : entry->members) writeParsed(target, type.members()[m], value, parent);
                    for (int mm : entry->methods) calls.append({mm, value});  // each key is met once
                }
            } while (separator('}'));
        }
        // Runs after the closing brace, in the order the keys came, so methods see the members
        // filled whatever the order in the text. If this object fails to parse, none of its
        // methods run, though those of nested objects already finished have run.
        for (const auto& [method, value] : calls) target.invoke(type.marshallMethods()[method], value);
    }

    // Stores an already parsed value. An invalid result from readValue leaves the member as it
    // was. writeRaw is used only when the types are equal, because it is given a bare address with
    // no type beside it.
    static void writeParsed(const Record& target, const RecordType::Member& m, const QJsonValue& value,
                            QObject* parent) {
        QVariant v = JsonReader::readValue(m.type, value, parent);
        if (!v.isValid()) return;
        if (m.kind() == ValueKind::Text)
            target.writeText(m, v.toString());
        else if (v.metaType() == m.type)
            target.writeRaw(m, v.data());
        else
            target.write(m, v);
    }

    // Reads one value straight into one member. A value whose shape does not suit the kind, such
    // as a number for a list, is skipped and the member keeps its content.
    void readMember(const Record& target, const RecordType::Member& m, QObject* parent, int depth) {
        const char c = peek();
        const ValueKind kind = m.kind();
        if (c == 'n') {  // null leaves the member as it is
            literal("null", 4);
            return;
        }
        switch (kind) {
            case ValueKind::Text:
                if (c == '"') {
                    target.writeText(m, decode(scanString()));
                } else if (c == '{' || c == '[') {
                    skipValue(depth);
                } else {
                    const QJsonValue v = scalar();
                    target.writeText(
                        m, v.isDouble() ? Convert::numberToString(v.toDouble()) : Convert::toText(v));
                }
                return;
            case ValueKind::Gadget: {
                const RecordType* record = m.record();
                if (c != '{' || !record) {
                    skipValue(depth);
                    return;
                }
                // Filled on the side and written at the end: the member is replaced as a whole, so
                // fields absent from the text get the gadget's defaults and not their old values.
                // If the nested object fails, the member is untouched.
                QVariant out(m.type);
                fillObject(Record(out.data(), *record), parent, depth + 1);
                target.writeRaw(m, out.data());
                return;
            }
            case ValueKind::Object: {
                const RecordType* record = m.record();
                QObject* o = c == '{' && record ? record->createObject(parent) : nullptr;
                if (!o) {
                    skipValue(depth);
                    return;
                }
                // Without a parent nobody else would delete the object if filling it threw. Once
                // the member holds its address, release lets go of it. With a parent, the parent
                // owns it from the start.
                std::unique_ptr<QObject> unowned(parent ? nullptr : o);
                fillObject(Record(o), o, depth + 1);
                target.writeRaw(m, &o);  // a T* slot holds the QObject's address: moc puts QObject first
                unowned.release();
                return;
            }
            case ValueKind::List: {
                const ListType* list = m.list();
                if (c != '[' || !list) {
                    skipValue(depth);
                    return;
                }
                // Starts from an empty list, so the text replaces the member's content and does
                // not add to it; [] empties the member.
                QVariant out(m.type);
                readList(*list, out.data(), parent, depth + 1);
                target.writeRaw(m, out.data());
                return;
            }
            default:
                break;
        }
        // Numbers and booleans are the bulk of plain members, so three types are written directly
        // without going through a QVariant. The local must have exactly the member's type, since
        // only its address is passed on.
        if (c != '{' && c != '[') {
            const QJsonValue v = scalar();
            const int id = m.type.id();
            if (id == QMetaType::Int) {
                int x = Convert::toInt32(Convert::toNumber(v));
                target.writeRaw(m, &x);
                return;
            }
            if (id == QMetaType::Bool) {
                bool x = Convert::toBoolean(v);
                target.writeRaw(m, &x);
                return;
            }
            if (id == QMetaType::Double) {
                double x = Convert::toNumber(v);
                target.writeRaw(m, &x);
                return;
            }
            writeParsed(target, m, v, parent);
            return;
        }
        writeParsed(target, m, anyValue(depth), parent);
    }

    // Appends one entry to the list for each element of the array, whatever its kind, so positions
    // in the list match those in the text. It expects _p at the opening bracket.
    void readList(const ListType& list, void* data, QObject* owner, int depth) {
        depthCheck(depth);
        ++_p;  // the bracket
        if (peek() == ']') {
            ++_p;
            return;
        }
        const RecordType* record = list.elementRecord();
        const QMetaType elementType = list.elementMetaType();
        do {
            const char c = peek();
            if (record && record->isGadget()) {
                // The element is filled where it lies in the list. The pointer is used only until
                // the next append, which may move the list's storage.
                void* element = list.append(data);
                if (c == '{')
                    fillObject(Record(element, *record), owner, depth + 1);
                else
                    skipValue(depth);
            } else if (record) {
                QObject* o = record->createObject(owner);
                // Placed in the list before it is filled, and for elements that are not objects as
                // well, so a null in the text does not shorten the list. createObject may give
                // null, in which case the value is only checked.
                list.setObject(list.append(data), o);
                if (c == '{' && o)
                    fillObject(Record(o), o, depth + 1);
                else
                    skipValue(depth);
            } else {
                void* element = list.append(data);
                const QVariant v = JsonReader::readValue(elementType, anyValue(depth), owner);
                if (v.isValid()) {
                    // Replaces the appended element in place. construct copies bare storage
                    // without converting, so the value has to be of the element type already. An
                    // invalid value leaves the element as append made it.
                    elementType.destruct(element);
                    elementType.construct(element, v.constData());
                }
            }
        } while (separator(']'));
    }

    // The order of these three matters: members are initialised as declared, and both _p and _end
    // are computed from _begin.
    const char* _begin;
    const char* _p;
    const char* _end;
    int _leadingMarks = 0;  // texts and keys met so far that start with U+FEFF
};

}  // namespace

bool StreamReader::readRecord(const QByteArray& utf8, const Record& target, QObject* owner) {
    Parser parser(utf8);
    return parser.readTopRecord(target, owner);
}

std::optional<QJsonValue> StreamReader::check(const QByteArray& utf8) {
    // The first parser has reached the end of the text by now, so building takes a second one that
    // starts over. Most texts need only the first walk.
    if (!Parser(utf8).checkDocument()) return std::nullopt;
    return Parser(utf8).buildDocument();
}

qsizetype StreamReader::readArray(const QByteArray& utf8, const std::function<Record()>& makeElement,
                                  QObject* owner) {
    Parser parser(utf8);
    return parser.readTopArray(makeElement, owner);
}

}  // namespace platform::json
