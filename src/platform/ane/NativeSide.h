#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <stdexcept>

namespace platform::ane {

class ExtensionContext;

// The native half of one extension context: the functions the context may call by name and the
// status notifications it sends back. One instance serves exactly one context and is destroyed
// when that context is disposed.
class NativeSide {
public:
    using Function = std::function<QVariant(const QVariantList&)>;

    // Thrown by call() for a name the native side does not know.
    class UnknownFunction : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    NativeSide() = default;
    virtual ~NativeSide();
    NativeSide(const NativeSide&) = delete;
    NativeSide& operator=(const NativeSide&) = delete;

    // Runs the named function. The default looks it up among those added with addFunction.
    virtual QVariant call(const QString& functionName, const QVariantList& args);
    bool hasFunction(const QString& functionName) const { return _functions.contains(functionName); }

protected:
    void addFunction(const QString& functionName, Function fn) { _functions.insert(functionName, std::move(fn)); }

    // Sends a status notification to the context's listeners; it arrives on a later turn of the
    // event loop, never inside the call that raised it. Dropped when no context is attached.
    void dispatchStatusEventAsync(const QString& code, const QString& level);

    bool attached() const { return _context != nullptr; }

private:
    friend class ExtensionContext;
    ExtensionContext* _context = nullptr;
    QHash<QString, Function> _functions;
};

} // namespace platform::ane
