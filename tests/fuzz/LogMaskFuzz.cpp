// The log's masking: no planted secret value ever reaches the output, whatever surrounds it.
//
// The input describes a line: pieces of arbitrary text (never holding '#') and planted secrets,
// each a secret-bearing name in some letter case, quoted or not at some escaping depth, a sign
// with blanks, and a value (quoted at some depth, inner quotes escaped for that depth, or bare to
// the line end) whose text holds '#'. The output must hold no '#'. A second mode feeds the raw
// bytes to the masking as they are, for crashes and hangs.
#include "logging/SecretMask.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool empty() const { return _at >= _size; }
    uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    int pick(int n) { return n <= 1 ? 0 : byte() % n; }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

const char* const kNames[] = {"Authorization", "Proxy-Authorization", "SessionID", "password", "QsvPassword",
                              "newVoicemailPin", "VoicemailCode", "conferenceAccessCode", "pushToken",
                              "X_authorization"};
const char kJunk[] = "aZ09_ :=\"'\\\n\r\t{}[],.-/Basic";  // no '#'

QString quoteRun(int depth, QChar quote) {
    const int backslashes = (1 << depth) - 1;
    return QString(backslashes, QLatin1Char('\\')) + quote;
}

bool endsInKeyChar(const QString& s) {
    if (s.isEmpty()) return false;
    const QChar c = s.back();
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

void plant(Input& in, QString& line) {
    QString name = QString::fromLatin1(kNames[in.pick(int(std::size(kNames)))]);
    for (QChar& c : name)
        if (in.pick(4) == 0) c = c.isUpper() ? c.toLower() : c.toUpper();
    const QChar nameQuote = in.pick(2) ? QLatin1Char('"') : QLatin1Char('\'');
    const int nameDepth = in.pick(4) - 1;  // -1: bare
    const QString nameRun = nameDepth < 0 ? QString() : quoteRun(nameDepth, nameQuote);
    if (in.pick(2)) line += nameRun;  // the opening quote may be left out
    if (endsInKeyChar(line)) line += QLatin1Char(' ');
    line += name;
    line += nameRun;
    for (int i = in.pick(3); i > 0; --i) line += in.pick(2) ? QLatin1Char(' ') : QLatin1Char('\t');
    line += in.pick(2) ? QLatin1Char(':') : QLatin1Char('=');
    for (int i = in.pick(3); i > 0; --i) line += in.pick(2) ? QLatin1Char(' ') : QLatin1Char('\t');

    const int valueDepth = in.pick(4) - 1;
    const QChar valueQuote = in.pick(2) ? QLatin1Char('"') : QLatin1Char('\'');
    QString value = QStringLiteral("#");
    for (int i = in.pick(12); i > 0; --i) {
        const int kind = in.pick(8);
        if (kind == 0 && valueDepth >= 0) {
            // The value's own quote, escaped for the value's depth.
            const int inner = 2 * ((1 << valueDepth) - 1) + 1;
            value += QString(inner, QLatin1Char('\\')) + valueQuote;
        } else if (kind == 1) {
            value += valueQuote == QLatin1Char('"') ? QLatin1Char('\'') : QLatin1Char('"');  // the other quote
        } else if (kind == 2) {
            value += QLatin1Char(' ');
        } else if (kind == 3) {
            value += QLatin1String(":=");
        } else {
            value += QLatin1Char("#AZaz09"[in.pick(7)]);
        }
    }
    if (valueDepth < 0) {
        line += value;  // bare: to the line end
    } else {
        line += quoteRun(valueDepth, valueQuote);
        line += value;
        line += quoteRun(valueDepth, valueQuote);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
        (void)SecretMask::apply(raw);
        return 0;
    }
    Input in(data + 1, size - 1);
    QString line;
    for (int units = 0; !in.empty() && units < 64; ++units) {
        switch (in.pick(3)) {
            case 0:
                for (int i = in.pick(16); i > 0; --i) line += QLatin1Char(kJunk[in.pick(int(sizeof kJunk) - 1)]);
                break;
            case 1: plant(in, line); break;
            default: line += in.pick(2) ? QLatin1Char('\n') : QLatin1Char(' '); break;
        }
    }
    const QString out = SecretMask::apply(line);
    if (out.contains(QLatin1Char('#'))) {
        std::fprintf(stderr, "a planted secret reached the output\nin:  %s\nout: %s\n", qPrintable(line), qPrintable(out));
        std::abort();
    }
    return 0;
}
