// Reads fuzzed bytes as AMF3 values.
#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/AmfReader.h"
#include "platform/rtmp/AmfWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::rtmp::AmfReader reader(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    try {
        while (!reader.atEnd()) {
            const qsizetype before = reader.position();
            QVariant v = reader.readAmf3();
            if (reader.position() <= before) __builtin_trap();
            // What was read must write back out (bounded, since reading was).
            QByteArray out;
            platform::rtmp::AmfWriter::writeAmf3(out, v);
        }
    } catch (const platform::rtmp::AmfError&) {
    }
    return 0;
}
