#pragma once

#include "Reply.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qsvsim {

// The diagnostics upload as the server takes it: a ZIP archive whose entries are "Log1.txt"
// and "Log2.txt" (each only when the phone had it, in that order) followed by
// "Diagnostic Info.txt", deflate-compressed, the information file starting with its
// "DIAGNOSTIC INFO" line ended by CR LF. Anything else is refused (400). The last archive taken
// is kept for the tests.
class LogUpload {
public:
    struct Entry {
        QString name;
        QByteArray bytes;
        bool deflated = false;
    };

    // The archive's entries in order; false, with why, when the bytes are no ZIP archive.
    static bool read(const QByteArray& zip, QList<Entry>* entries, QString* why);

    // Checks and keeps the upload; the reply the server gives it.
    Reply take(const QByteArray& body);

    const QByteArray& last() const { return _last; }
    int taken() const { return _taken; }

private:
    QByteArray _last;
    int _taken = 0;
};

} // namespace qsvsim
