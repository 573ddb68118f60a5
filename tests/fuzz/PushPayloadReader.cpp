// The push message reader: any bytes, read as both platforms' forms, must end as a message, a
// drop or a std::runtime_error, never a crash.
#include "NotificationHandler.h"
#include "platform/runtime/Storage.h"

#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        // Log lines of the older form's mapping go to a private folder of this run.
        platform::Storage::setPrivateDir(QDir::tempPath() + QStringLiteral("/dorvia-fuzz-push"));
        return true;
    }();
    (void)ready;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool android : {true, false}) {
        try {
            QString why;
            const auto message = NotificationHandler::readMessage(text, android, &why);
            if (message) (void)message->dvmPayload.value(QStringLiteral("__type"));
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
