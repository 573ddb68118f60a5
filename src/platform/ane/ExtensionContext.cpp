/*
 * Joins application code to a native side. The factory function builds the native half through the
 * registry, calls run straight through with exceptions turned into log lines, and status
 * notifications come back through a queue. _native doubles as the disposed flag, and dispose()
 * ends it together with _queue. The context has to be held by a shared_ptr, because a queued
 * delivery finds it again through a weak pointer.
 */
#include "platform/ane/ExtensionContext.h"

#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/NativeSide.h"
#include "platform/ane/StatusEvent.h"
#include "platform/logging/Log.h"
#include "platform/runtime/Timer.h"

#include <exception>

namespace platform::ane {

namespace {
const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("ane")); }
} // namespace

std::shared_ptr<ExtensionContext> ExtensionContext::createExtensionContext(const QString& extensionId,
                                                                           const QString& contextType) {
    std::unique_ptr<NativeSide> native;
    try {
        // The registered factory may throw. A null result is not an exception and leaves below
        // without a log line.
        native = ExtensionRegistry::makeNativeSide(extensionId, contextType);
    } catch (const std::exception& e) {
        log().error(QStringLiteral("ExtensionContext.createExtensionContext: native side of ") + extensionId +
                    QStringLiteral(" failed - ") + QString::fromUtf8(e.what()));
        return nullptr;
    } catch (...) {
        log().error(QStringLiteral("ExtensionContext.createExtensionContext: native side of ") + extensionId +
                    QStringLiteral(" failed"));
        return nullptr;
    }
    if (!native) return nullptr;
    auto context = std::make_shared<ExtensionContext>(Key{}, extensionId, contextType, std::move(native));
    ExtensionRegistry::track(context);
    return context;
}

ExtensionContext::ExtensionContext(Key, QString extensionId, QString contextType, std::unique_ptr<NativeSide> native)
    : _extensionId(std::move(extensionId)), _contextType(std::move(contextType)), _native(std::move(native)),
      _queue(std::make_unique<QObject>()) {
    // Set only after the native side is built, so a status raised in its own constructor finds no
    // context and is dropped.
    _native->_context = this;
}

ExtensionContext::~ExtensionContext() { dispose(); }

QVariant ExtensionContext::call(const QString& functionName, const QVariantList& args) {
    if (!_native) {
        log().error(QStringLiteral("ExtensionContext.call: ") + functionName + QStringLiteral(" on a disposed context of ") +
                    _extensionId);
        return {};
    }
    try {
        return _native->call(functionName, args);
    } catch (const std::exception& e) {
        log().error(QStringLiteral("ExtensionContext.call: ") + _extensionId + QLatin1Char('.') + functionName +
                    QStringLiteral(" failed - ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log().error(QStringLiteral("ExtensionContext.call: ") + _extensionId + QLatin1Char('.') + functionName +
                    QStringLiteral(" failed"));
    }
    return {};
}

void ExtensionContext::dispose() {
    if (!_native) return;
    // Goes first: it drops the deliveries still waiting, and queueStatus() returns at once from
    // here on.
    _queue.reset();
    // Detach first, so that a notification raised while the native side shuts down goes nowhere.
    std::unique_ptr<NativeSide> native = std::move(_native);
    // _native is already null here, so a nested dispose() does nothing and call() is refused while
    // the native side is being destroyed.
    native->_context = nullptr;
    native.reset();
}

void ExtensionContext::queueStatus(const QString& code, const QString& level) {
    if (!_queue) return;
    // A weak pointer, so that a waiting notification does not keep an abandoned context alive.
    std::weak_ptr<ExtensionContext> weak = weak_from_this();
    callLater(_queue.get(), [weak, code, level] {
        // Hold the context for the whole dispatch: a listener may let go of the last reference.
        auto self = weak.lock();
        if (!self || self->isDisposed()) return;
        StatusEvent event(code, level);
        self->dispatchEvent(event);
    });
}

} // namespace platform::ane
