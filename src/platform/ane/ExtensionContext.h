#pragma once

#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace platform::ane {

class NativeSide;

// One connection to an extension's native side, made by extension id and context type. Calls
// are synchronous; the native side's status notifications arrive as StatusEvent (type
// StatusEvent::STATUS) to this dispatcher's listeners on later turns. After dispose() the native
// side is gone: calls answer an invalid QVariant and queued notifications are dropped.
class ExtensionContext : public EventDispatcher, public std::enable_shared_from_this<ExtensionContext> {
public:
    // A new context for the extension, or null when no native side is registered for it or the
    // native side cannot be made.
    static std::shared_ptr<ExtensionContext> createExtensionContext(const QString& extensionId,
                                                                    const QString& contextType = QString());

    ~ExtensionContext() override;

    const QString& extensionId() const { return _extensionId; }
    const QString& contextType() const { return _contextType; }
    bool isDisposed() const { return !_native; }

    // Runs the native function. Never throws: an unknown name, a disposed context or a failure of
    // the native side is logged and answers an invalid QVariant.
    QVariant call(const QString& functionName, const QVariantList& args = QVariantList());

    // Ends the context: the native side is destroyed and nothing more is delivered. A second call
    // does nothing.
    void dispose();

private:
    struct Key {};

public:
    // Only createExtensionContext can make the key.
    ExtensionContext(Key, QString extensionId, QString contextType, std::unique_ptr<NativeSide> native);

private:
    friend class NativeSide;
    void queueStatus(const QString& code, const QString& level);

    QString _extensionId;
    QString _contextType;
    std::unique_ptr<NativeSide> _native;
    // Queued notifications are bound to this object, so disposing drops the ones not yet delivered.
    std::unique_ptr<QObject> _queue;
};

} // namespace platform::ane
