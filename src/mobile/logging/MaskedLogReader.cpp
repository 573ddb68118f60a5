#include "logging/MaskedLogReader.h"

#include "logging/SecretMask.h"

#include <cstring>
#include <stdexcept>

MaskedLogReader::MaskedLogReader(const QString& path) : _file(path) {
    if (!_file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString("cannot read " + path + ": " + _file.errorString()).toStdString());
    _left = _file.size();
}

QByteArray MaskedLogReader::mask(const QByteArray& utf8) {
    QByteArray out;
    out.reserve(utf8.size());
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = utf8.indexOf('\n', start);
        end = end < 0 ? utf8.size() : end + 1;
        // The line's own ending (LF or CR LF) stays as it was; only the text before it is masked.
        qsizetype textEnd = end;
        while (textEnd > start && (utf8[textEnd - 1] == '\n' || utf8[textEnd - 1] == '\r')) --textEnd;
        out += SecretMask::apply(QString::fromUtf8(utf8.constData() + start, textEnd - start)).toUtf8();
        out.append(utf8.constData() + textEnd, end - textEnd);
        start = end;
    }
    return out;
}

bool MaskedLogReader::fill() {
    _pending.clear();
    _at = 0;
    if (_left <= 0) return false;
    // A run of whole lines, or one piece of a line longer than any log line.
    QByteArray chunk;
    while (_left > 0 && chunk.size() < MAX_LINE_BYTES) {
        const QByteArray line = _file.readLine(std::min<qint64>(_left, MAX_LINE_BYTES - chunk.size()) + 1);
        if (line.isEmpty()) {
            if (_file.error() != QFileDevice::NoError)
                throw std::runtime_error(QString("cannot read " + _file.fileName() + ": " + _file.errorString()).toStdString());
            _left = 0;  // the file became shorter while it was read
            break;
        }
        _left -= line.size();
        chunk += line;
        if (!line.endsWith('\n')) break;
    }
    _pending = mask(chunk);
    return !_pending.isEmpty() || _left > 0;
}

qint64 MaskedLogReader::read(char* buffer, qint64 max) {
    qint64 given = 0;
    while (given < max) {
        if (_at >= _pending.size() && !fill()) break;
        const qint64 n = std::min<qint64>(max - given, _pending.size() - _at);
        std::memcpy(buffer + given, _pending.constData() + _at, static_cast<size_t>(n));
        given += n;
        _at += n;
    }
    return given;
}
