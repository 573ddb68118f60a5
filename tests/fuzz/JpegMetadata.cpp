// A photo the user picks is outside bytes: the Exif orientation reader and the metadata
// stripping walk its segments and must end with a value or nothing, never a read past the end.
// What stripping keeps must itself walk as a whole stream, with the same orientation gone.
#include "platform/image/JpegMetadata.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int orientation = platform::JpegMetadata::exifOrientation(bytes);
    if (orientation < 0 || orientation > 8) abort();
    if (const auto clean = platform::JpegMetadata::stripped(bytes)) {
        if (clean->size() > bytes.size() + 2) abort();
        if (platform::JpegMetadata::exifOrientation(*clean) != 0) abort();
        const auto again = platform::JpegMetadata::stripped(*clean);
        if (!again || *again != *clean) abort();
    }
    return 0;
}
