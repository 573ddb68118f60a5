// Reads fuzzed bytes as an AMF0 command body, value after value, as a link does.
#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/AmfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::rtmp::AmfReader reader(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        while (!reader.atEnd()) {
            const qsizetype before = reader.position();
            (void)reader.readAmf0();
            if (reader.position() <= before) __builtin_trap();  // a value that consumed nothing would loop forever
        }
    } catch (const platform::rtmp::AmfError&) {
    }
    return 0;
}
