// Reads fuzzed bytes as a "siteinfo" reply: the reader takes an object's three facts or leaves
// them as they were, and never fails.
#include "ServerSettings.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServerSettings& facts = ServerSettings::Instance();
    facts.setSiteID(QStringLiteral("before"));
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool read = facts.readSiteInfo(reply);
    if (!read && facts.SiteID() != QStringLiteral("before")) __builtin_trap();  // a refused reply changed a fact
    return 0;
}
