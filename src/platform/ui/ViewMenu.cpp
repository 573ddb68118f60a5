/*
 * Turns the enabled, open and landscape flags into one skin state name, and routes open requests
 * to the application's function when one is set.
 */
#include "platform/ui/ViewMenu.h"

namespace platform {

ViewMenu::ViewMenu(QWidget* parent) : SkinnableComponent(parent) {}

void ViewMenu::setOpen(bool open) {
    if (open == _open) return;
    _open = open;
    invalidateSkinState();
    Q_EMIT openChanged();
}

void ViewMenu::setLandscape(bool landscape) {
    _landscape = landscape;
    invalidateSkinState();
}

// With setViewMenuOpen set, _open stays unchanged until something calls setOpen().
void ViewMenu::requestOpen(bool open) {
    if (setViewMenuOpen)
        setViewMenuOpen(open);
    else
        setOpen(open);
}

QString ViewMenu::getCurrentSkinState() const {
    // Disabled wins over open: a disabled open menu in landscape gives "disabledAndLandscape".
    QString state = !isEnabled() ? QStringLiteral("disabled") : _open ? QStringLiteral("normal") : QStringLiteral("closed");
    if (_landscape) state += QStringLiteral("AndLandscape");
    return state;
}

} // namespace platform
