// A stored log read for sending: any bytes, read in pieces of any size, come out as text with
// as many line breaks as went in, whatever the bytes are.
#include "logging/MaskedLogReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const qint64 piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QTemporaryFile file;
    if (!file.open()) return 0;
    file.write(bytes);
    file.flush();
    MaskedLogReader reader(file.fileName());
    QByteArray out;
    char buffer[64];
    for (qint64 n; (n = reader.read(buffer, piece)) > 0;) out.append(buffer, n);
    if (out.count('\n') != bytes.count('\n')) abort();
    if (out != MaskedLogReader::mask(bytes)) abort();
    return 0;
}
