#include "logging/FileTarget.h"

#include "platform/runtime/Storage.h"

#include <QByteArray>
#include <QFile>
#include <QLatin1StringView>

namespace {

const QString kMask = QStringLiteral("******");
const QString kTruncated = QStringLiteral("[TRUNCATED]");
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

// Where the name of a secret starts and what it is called in the rewritten equals form.
struct SecretName {
    qsizetype start = -1;  // first character of the name as written
    QString canonical;     // the text put in front of " = ******"
};

// The key ending just before text[keyEnd] (letters, digits, underscores) names a secret when
// it ends in "Authorization", is one of the plain secret names, or contains one of the secret
// fragments, all in any letter case.
SecretName secretKey(const QString& text, qsizetype keyStart, qsizetype keyEnd) {
    static constexpr QLatin1StringView authorization("authorization");
    static constexpr QLatin1StringView exact[] = {QLatin1StringView("sessionid"),
                                                  QLatin1StringView("password"),
                                                  QLatin1StringView("qsvpassword")};
    static constexpr QLatin1StringView fragments[] = {
        QLatin1StringView("voicemailpin"), QLatin1StringView("voicemailcode"),
        QLatin1StringView("accesscode"), QLatin1StringView("pushtoken")};
    const qsizetype length = keyEnd - keyStart;
    if (length >= authorization.size() && spellsAt(text, keyEnd - authorization.size(), authorization)) {
        const qsizetype nameStart = keyEnd - authorization.size();
        return {keyStart, text.mid(keyStart, nameStart - keyStart) + kAuthorization};
    }
    for (QLatin1StringView name : exact)
        if (length == name.size() && spellsAt(text, keyStart, name)) return {keyStart, text.mid(keyStart, length)};
    for (QLatin1StringView name : fragments)
        if (containsAt(text, keyStart, keyEnd, name)) return {keyStart, text.mid(keyStart, length)};
    return {};
}

// Masks the value that follows the sign at text[sign] when the key before it names a secret.
// Returns the index to go on scanning from, or -1 when the sign is not one of a secret.
// The forms: [quote] name [quote] blanks ("=" | ":") blanks (quoted value | value to line end).
// The equals form is rewritten whole as "name = ******"; in the colon form only the value
// is replaced, its quotes kept.
qsizetype maskAt(const QString& text, qsizetype sign, qsizetype& copied, QString& out) {
    qsizetype j = sign - 1;
    while (j >= 0 && isBlank(text.at(j))) --j;
    QChar nameQuote;
    if (j >= 0 && isQuote(text.at(j))) nameQuote = text.at(j--);
    const qsizetype keyEnd = j + 1;
    while (j >= 0 && isKeyChar(text.at(j))) --j;
    const qsizetype keyStart = j + 1;
    if (keyStart == keyEnd) return -1;
    const SecretName name = secretKey(text, keyStart, keyEnd);
    if (name.start < 0) return -1;

    const qsizetype n = text.size();
    qsizetype v = sign + 1;
    while (v < n && isBlank(text.at(v))) ++v;
    qsizetype valueStart = v;  // first character replaced
    qsizetype valueEnd = v;    // one past the last character replaced
    qsizetype afterValue = v;  // one past the value with its closing quote
    if (v < n && isQuote(text.at(v))) {
        const QChar quote = text.at(v);
        valueStart = v + 1;
        qsizetype k = valueStart;
        while (k < n && text.at(k) != quote && !isLineEnd(text.at(k))) {
            const bool escape = text.at(k) == QLatin1Char('\\') && k + 1 < n && !isLineEnd(text.at(k + 1));
            k += escape ? 2 : 1;
        }
        valueEnd = k;
        // An unclosed quote runs to the line end like an unquoted value.
        afterValue = (k < n && text.at(k) == quote) ? k + 1 : k;
    } else {
        while (valueEnd < n && !isLineEnd(text.at(valueEnd))) ++valueEnd;
        afterValue = valueEnd;
    }
    if (out.isEmpty()) out.reserve(n + 16);

    if (text.at(sign) == QLatin1Char('=')) {
        qsizetype start = name.start;
        if (!nameQuote.isNull() && start > 0 && text.at(start - 1) == nameQuote) --start;
        start = std::max(start, copied);
        out += QStringView(text).mid(copied, start - copied);
        out += name.canonical;
        out += QLatin1String(" = ");
        out += kMask;
        copied = afterValue;
        return afterValue;
    }
    out += QStringView(text).mid(copied, valueStart - copied);
    out += kMask;
    copied = valueEnd;
    return afterValue;
}

// Every value of a secret-bearing name is replaced by "******", on every line of the entry.
QString maskSecrets(const QString& text) {
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i].unicode();
        if (u != '=' && u != ':') continue;
        const qsizetype next = maskAt(text, i, copied, out);
        if (next >= 0) i = next - 1;
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

FileTarget::FileTarget() { _currentLogPath = 1; }

FileTarget::~FileTarget() = default;

QString FileTarget::CurrentLogPath() { return _currentLogPath == 1 ? LOG_PATH1 : LOG_PATH2; }

void FileTarget::clear() noexcept {
    try {
        // The held handle may belong to a file that was deleted meanwhile; the next entry opens
        // the file this leaves behind.
        _log.close();
        QFile file(platform::Storage::resolve(CurrentLogPath()));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.close();
    } catch (...) {
    }
}

void FileTarget::internalLog(const QString& line) {
    QString entry = blankOutAuthorisationHeaders ? maskSecrets(line) : line;
    if (entry.size() > maxLogEntrySize) {
        entry.truncate(maxLogEntrySize);
        entry += kTruncated;
    }
    write(entry);
}

bool FileTarget::openCurrent() {
    return _log.open(platform::Storage::resolve(CurrentLogPath()));
}

void FileTarget::switchLogs() {
    _log.close();
    _currentLogPath = _currentLogPath == 1 ? 2 : 1;
    if (QFile::exists(platform::Storage::resolve(CurrentLogPath()))) clear();
}

void FileTarget::write(const QString& entry) {
    try {
        // One look at the open file per entry tells both whether it was deleted (the
        // diagnostics screen may do so at any time; the entry then creates it again) and
        // whether it has reached the limit.
        if (_log.isOpen()) {
            const qint64 size = _log.linkedSize();
            if (size < 0) {
                _log.close();
            } else if (size >= LogSizeMaxBytes) {
                switchLogs();
            }
        }
        if (!_log.isOpen()) {
            if (!openCurrent()) return;
            if (_log.linkedSize() >= LogSizeMaxBytes) {
                // A file left full by an earlier run.
                switchLogs();
                if (!openCurrent()) return;
            }
        }
        QByteArray bytes = entry.toUtf8();
        bytes += '\n';
        // A failed write loses that entry only; the next one opens the file again.
        if (!_log.append(bytes)) _log.close();
    } catch (...) {
    }
}
