/*
 * Looks up native functions by name for incoming calls and passes status notifications out to the
 * attached context.
 */
#include "platform/ane/NativeSide.h"

#include "platform/ane/ExtensionContext.h"

namespace platform::ane {

NativeSide::~NativeSide() = default;

QVariant NativeSide::call(const QString& functionName, const QVariantList& args) {
    auto it = _functions.constFind(functionName);
    // Thrown, not answered with an invalid QVariant, since known functions may return that too.
    if (it == _functions.constEnd())
        throw UnknownFunction("no native function " + functionName.toStdString());
    return it.value()(args);
}

void NativeSide::dispatchStatusEventAsync(const QString& code, const QString& level) {
    if (_context) _context->queueStatus(code, level);
}

} // namespace platform::ane
