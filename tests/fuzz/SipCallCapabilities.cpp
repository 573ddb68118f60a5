// The gateway's call-info text, read as a call's capabilities.
#include "SipCallCapabilities.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<SipCallCapabilities> info = SipCallCapabilities::FromJson(text);
    if (info) (void)info->CallID.size();
    return 0;
}
