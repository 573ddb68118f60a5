// The simulator taking a diagnostics upload: whatever bytes a client sends as the archive are
// read as a ZIP archive and checked, never trusted.
#include "qsv-sim/LogUpload.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qsvsim::LogUpload upload;
    upload.take(body);
    return 0;
}
