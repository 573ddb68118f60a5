#include "logging/SecretMask.h"

#include <QLatin1StringView>
#include <QList>
#include <algorithm>

namespace {

const QString kMask = QStringLiteral("******");
const QString kAuthorization = QStringLiteral("Authorization");

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }
bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }
bool isKeyChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}
char16_t fold(char16_t u) { return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u; }

// Whether text[from, from + name.size()) spells name (given in lower case), in any letter case.
bool spellsAt(const QString& text, qsizetype from, QLatin1StringView name) {
    if (from < 0 || from + name.size() > text.size()) return false;
    const QChar* p = text.constData() + from;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (fold(p[i].unicode()) != char16_t(name[i].unicode())) return false;
    return true;
}

bool containsAt(const QString& text, qsizetype begin, qsizetype end, QLatin1StringView name) {
    for (qsizetype i = begin; i + name.size() <= end; ++i)
        if (spellsAt(text, i, name)) return true;
    return false;
}

// The name text[keyStart, keyEnd) as written in front of " = ******", or a null text when the
// name does not bear a secret.
QString secretName(const QString& text, qsizetype keyStart, qsizetype keyEnd) {
    static constexpr QLatin1StringView authorization("authorization");
    static constexpr QLatin1StringView exact[] = {QLatin1StringView("sessionid"), QLatin1StringView("password"),
                                                  QLatin1StringView("qsvpassword")};
    static constexpr QLatin1StringView fragments[] = {QLatin1StringView("voicemailpin"),
                                                      QLatin1StringView("voicemailcode"),
                                                      QLatin1StringView("accesscode"), QLatin1StringView("pushtoken")};
    const qsizetype length = keyEnd - keyStart;
    if (length >= authorization.size() && spellsAt(text, keyEnd - authorization.size(), authorization))
        return text.mid(keyStart, length - authorization.size()) + kAuthorization;
    for (QLatin1StringView name : exact)
        if (length == name.size() && spellsAt(text, keyStart, name)) return text.mid(keyStart, length);
    for (QLatin1StringView name : fragments)
        if (containsAt(text, keyStart, keyEnd, name)) return text.mid(keyStart, length);
    return {};
}

// A quote as written at some escaping depth: backslashes, then the quote character.
struct QuoteRun {
    qsizetype length = 0;  // 0: no quote here
    qsizetype backslashes = 0;
    QChar quote;
};

QuoteRun quoteAt(const QString& text, qsizetype p) {
    qsizetype k = p;
    while (k < text.size() && text.at(k) == QLatin1Char('\\')) ++k;
    if (k < text.size() && isQuote(text.at(k))) return {k - p + 1, k - p, text.at(k)};
    return {};
}

// A span of the entry to replace.
struct Cut {
    qsizetype start;
    qsizetype end;
    QString replacement;
};

class Scanner {
public:
    explicit Scanner(const QString& text) : _text(text), _n(text.size()) {}

    QList<Cut> cuts() {
        QList<Cut> found;
        for (qsizetype i = 0; i < _n;) {
            if (!isKeyChar(_text.at(i))) {
                ++i;
                continue;
            }
            const qsizetype keyStart = i;
            while (i < _n && isKeyChar(_text.at(i))) ++i;
            // A name inside a value already hidden to its line end can hide nothing more.
            if (keyStart >= _hiddenFrom && keyStart < _hiddenTo) continue;
            valueAfterName(keyStart, i, found);
        }
        return found;
    }

private:
    qsizetype lineEnd(qsizetype from) {
        if (from < _lineEndFrom || from > _lineEnd) {
            _lineEndFrom = from;
            _lineEnd = from;
            while (_lineEnd < _n && !isLineEnd(_text.at(_lineEnd))) ++_lineEnd;
        }
        return _lineEnd;
    }

    void valueAfterName(qsizetype keyStart, qsizetype keyEnd, QList<Cut>& found) {
        // The cheap test first: most names are not followed by a sign.
        qsizetype j = keyEnd;
        const QuoteRun closing = quoteAt(_text, j);
        j += closing.length;
        while (j < _n && isBlank(_text.at(j))) ++j;
        if (j >= _n || (_text.at(j) != QLatin1Char('=') && _text.at(j) != QLatin1Char(':'))) return;
        const QString name = secretName(_text, keyStart, keyEnd);
        if (name.isNull()) return;
        const bool equalsForm = _text.at(j) == QLatin1Char('=');

        qsizetype v = j + 1;
        while (v < _n && isBlank(_text.at(v))) ++v;
        qsizetype valueStart = v, valueEnd = v, afterValue = v;
        const QuoteRun opening = quoteAt(_text, v);
        // Depth d writes its quote behind 2^d - 1 backslashes; any other count is no quote
        // this reader can close, and the value runs to the line end.
        const qsizetype k0 = opening.backslashes;
        if (opening.length > 0 && (k0 & (k0 + 1)) == 0 && k0 < 64) {
            valueStart = v + opening.length;
            const qsizetype period = 2 * (k0 + 1);
            qsizetype c = valueStart;
            valueEnd = afterValue = -1;
            while (c < _n && !isLineEnd(_text.at(c))) {
                qsizetype r = c;
                while (r < _n && _text.at(r) == QLatin1Char('\\')) ++r;
                const qsizetype backslashes = r - c;
                if (r < _n && _text.at(r) == opening.quote) {
                    if (backslashes >= k0 && (backslashes - k0) % period == 0) {
                        valueEnd = c + (backslashes - k0);
                        afterValue = r + 1;
                        break;
                    }
                    c = r + 1;  // a quote inside the value
                } else {
                    c = std::max(r, c + 1);
                }
            }
            if (valueEnd < 0) valueEnd = afterValue = lineEnd(valueStart);  // never closed
        } else {
            valueEnd = afterValue = lineEnd(v);
        }

        if (valueEnd == lineEnd(valueStart)) {
            _hiddenFrom = valueStart;
            _hiddenTo = valueEnd;
        }
        if (!equalsForm) {
            found.append({valueStart, valueEnd, kMask});
            return;
        }
        qsizetype start = keyStart;
        // The name's own opening quote goes with it when it mirrors the closing one.
        if (closing.length > 0 && keyStart >= closing.length &&
            QStringView(_text).mid(keyStart - closing.length, closing.length) ==
                QStringView(_text).mid(keyEnd, closing.length))
            start = keyStart - closing.length;
        found.append({start, afterValue, name + QLatin1String(" = ") + kMask});
    }

    const QString& _text;
    const qsizetype _n;
    qsizetype _lineEndFrom = -1;
    qsizetype _lineEnd = -1;
    qsizetype _hiddenFrom = -1;
    qsizetype _hiddenTo = -1;
};

} // namespace

QString SecretMask::apply(const QString& text) {
    QList<Cut> cuts = Scanner(text).cuts();
    if (cuts.isEmpty()) return text;
    std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.start < b.start; });
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < cuts.size();) {
        Cut merged = cuts.at(i++);
        // Spans that touch or overlap are one hidden span: what one value's quote left out,
        // the other's covers.
        while (i < cuts.size() && cuts.at(i).start < merged.end) merged.end = std::max(merged.end, cuts.at(i++).end);
        out += QStringView(text).mid(copied, merged.start - copied);
        out += merged.replacement;
        copied = merged.end;
    }
    out += QStringView(text).mid(copied);
    return out;
}
