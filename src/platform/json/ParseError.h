#pragma once

#include <QString>
#include <stdexcept>

namespace platform::json {

// A text that is not JSON. Raised by the reader and left for the caller to catch and log.
class ParseError : public std::runtime_error {
public:
    ParseError(const QString& reason, qsizetype offset)
        : std::runtime_error(
              QStringLiteral("JSON parse error at offset %1: %2").arg(offset).arg(reason).toStdString()),
          _reason(reason),
          _offset(offset) {}

    const QString& reason() const { return _reason; }
    // Position in the text (in UTF-8 bytes) where the parser gave up.
    qsizetype offset() const { return _offset; }

private:
    QString _reason;
    qsizetype _offset;
};

}  // namespace platform::json
