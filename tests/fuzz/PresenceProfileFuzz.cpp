// A presence-profile reply read and written back, as the profile editor does: reading either
// refuses the text or gives a profile whose written form, read and written again, is the same
// (nothing the client does not know is lost or changed on the way), and asking every typed view
// of it never fails. The do-not-disturb list reply is read alongside.
#include "ServerSettings.h"
#include "dto/RecordTypes.h"
#include "dto/presence/PresenceProfile.h"
#include "platform/json/ParseError.h"
#include "util/json/JsonEncoder.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString written(PresenceProfile* p) { return JsonEncoder(QVariant::fromValue(p)).getString(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "PresenceProfileFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        auto* a = new QCoreApplication(argc, argv);
        RecordTypes::registerAll();
        return a;
    }();
    (void)app;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        ServerSettings::Instance().ReadDndMessages(text);
    } catch (const platform::json::ParseError&) {
    }
    std::unique_ptr<PresenceProfile> first;
    try {
        first.reset(PresenceProfile::FromJSON(text));
    } catch (const platform::json::ParseError&) {
        return 0;
    }
    if (!first) return 0;
    const QString once = written(first.get());
    const std::unique_ptr<PresenceProfile> second(PresenceProfile::FromJSON(once));
    const QString twice = written(second.get());
    if (once != twice) {
        std::fprintf(stderr, "the profile changed on its way back\nonce: %s\ntwice: %s\n", qPrintable(once), qPrintable(twice));
        std::abort();
    }
    second->DndSetting();
    second->UcdSetting();
    second->ChatSetting();
    second->ForwardSetting();
    second->VuxSetting();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
