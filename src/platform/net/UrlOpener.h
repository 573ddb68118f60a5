#pragma once

#include <QList>
#include <QUrl>
#include <functional>

namespace platform::net {

// Hands tel:, mailto: and web addresses to the system, as a phone's runtime does. A desktop has
// no dialler, so the host build also keeps the addresses it was given (the latest ones only):
// tests read them back, and a developer can see what a phone would have been asked to open.
class UrlOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // Returns whether something took the address. Without a display nothing can, so the address
    // is only kept.
    static bool open(const QUrl& url);

    // The addresses given to open(), oldest first, at most maxKept().
    static QList<QUrl> opened();
    static void clearOpened();
    static constexpr int maxKept() { return 64; }

    // Replaces the system's handler (tests); an empty handler restores the system's.
    static void setHandler(Handler handler);
};

} // namespace platform::net
