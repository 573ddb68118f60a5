#include "platform/ane/ExtensionRegistry.h"

#include "platform/ane/ExtensionContext.h"
#include "platform/ane/NativeSide.h"

#include <QCoreApplication>
#include <QHash>
#include <vector>

namespace platform::ane {

namespace {

struct Registry {
    QHash<QString, ExtensionRegistry::Factory> factories;
    std::vector<std::weak_ptr<ExtensionContext>> live;
    bool quitHooked = false;
};

// Never destroyed: the wrappers keep their shared context in static members, which outlive any
// function-local static at exit, and a context unregisters itself when it goes.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// Disposes the live contexts that match; collected first, since disposing runs native code that
// may make or end contexts of its own.
void disposeWhere(const std::function<bool(const ExtensionContext&)>& match) {
    auto& r = registry();
    std::vector<std::shared_ptr<ExtensionContext>> doomed;
    for (auto& weak : r.live)
        if (auto c = weak.lock(); c && match(*c)) doomed.push_back(std::move(c));
    for (auto& c : doomed) c->dispose();
    std::erase_if(r.live, [](const std::weak_ptr<ExtensionContext>& w) {
        auto c = w.lock();
        return !c || c->isDisposed();
    });
}

} // namespace

void ExtensionRegistry::registerNativeSide(const QString& extensionId, Factory factory) {
    registry().factories.insert(extensionId, std::move(factory));
}

void ExtensionRegistry::unregisterNativeSide(const QString& extensionId) {
    registry().factories.remove(extensionId);
    disposeWhere([&](const ExtensionContext& c) { return c.extensionId() == extensionId; });
}

bool ExtensionRegistry::hasNativeSide(const QString& extensionId) {
    return registry().factories.contains(extensionId);
}

void ExtensionRegistry::disposeAll() {
    disposeWhere([](const ExtensionContext&) { return true; });
}

std::unique_ptr<NativeSide> ExtensionRegistry::makeNativeSide(const QString& extensionId, const QString& contextType) {
    auto& r = registry();
    auto it = r.factories.constFind(extensionId);
    if (it == r.factories.constEnd() || !it.value()) return nullptr;
    const Factory factory = it.value();  // a copy: the factory may change the registry
    return factory(contextType);
}

void ExtensionRegistry::track(const std::shared_ptr<ExtensionContext>& context) {
    auto& r = registry();
    std::erase_if(r.live, [](const std::weak_ptr<ExtensionContext>& w) { return w.expired(); });
    r.live.push_back(context);
    if (!r.quitHooked) {
        if (auto* app = QCoreApplication::instance()) {
            r.quitHooked = true;
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { ExtensionRegistry::disposeAll(); });
        }
    }
}

} // namespace platform::ane
