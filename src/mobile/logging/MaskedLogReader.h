#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A log file read for sending: line by line, every line masked again with the logging's own
// masking, as UTF-8 text, in pieces, so that a log of the full size is never held whole. Reads
// what the file held when it was opened; lines the logging adds meanwhile are left for the next
// time. Bytes that are not UTF-8 come out as U+FFFD.
class MaskedLogReader {
public:
    // A line longer than this (no log line is) is masked in pieces of this size.
    static constexpr qint64 MAX_LINE_BYTES = 64 * 1024;

    // Opens the file; throws std::runtime_error naming it when it cannot be read.
    explicit MaskedLogReader(const QString& path);

    // Fills up to max bytes; 0 at the end. Throws std::runtime_error when the file fails.
    qint64 read(char* buffer, qint64 max);

    // The whole masked text of a small text (the information file's lines).
    static QByteArray mask(const QByteArray& utf8);

private:
    bool fill();

    QFile _file;
    qint64 _left;         // bytes of the file still to read
    QByteArray _pending;  // masked bytes not yet handed out
    qsizetype _at = 0;
};
