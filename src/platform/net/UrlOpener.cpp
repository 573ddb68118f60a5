/*
 * Records each address in process-wide state, then passes it to the installed handler or, with a
 * display, to the desktop.
 */
#include "platform/net/UrlOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace platform::net {

namespace {

struct OpenerState {
    QList<QUrl> opened;
    UrlOpener::Handler handler;
};

OpenerState& state()
{
    static OpenerState s;
    return s;
}

bool hasDisplay()
{
    // A missing application object, or one that is not a QGuiApplication, also counts as no
    // display.
    const QString name = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

} // namespace

bool UrlOpener::open(const QUrl& url)
{
    OpenerState& s = state();
    // Recorded before any test, so refused addresses are kept too. The 65th address pushes out the
    // oldest.
    s.opened.append(url);
    while (s.opened.size() > maxKept())
        s.opened.removeFirst();
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // Asked before the display test, so an installed handler also works without a display.
    if (s.handler)
        return s.handler(url);
    if (!hasDisplay())
        return false;
    return QDesktopServices::openUrl(url);
}

QList<QUrl> UrlOpener::opened()
{
    return state().opened;
}

void UrlOpener::clearOpened()
{
    state().opened.clear();
}

void UrlOpener::setHandler(Handler handler)
{
    state().handler = std::move(handler);
}

} // namespace platform::net
