#pragma once

#include "platform/ui/Skin.h"

#include <functional>

namespace platform {

// The toolkit's slide-out view menu: a panel of menu items that slides in over the application
// while open. Its skin states are "normal" (open), "closed", "disabled" and their
// "AndLandscape" forms. Opening and closing go through the application's view-menu-open flag:
// setViewMenuOpen() when the application handles it, else the menu's own open().
class ViewMenu : public SkinnableComponent {
    Q_OBJECT
public:
    explicit ViewMenu(QWidget* parent = nullptr);

    bool isOpen() const { return _open; }
    void setOpen(bool open);
    bool isLandscape() const { return _landscape; }
    void setLandscape(bool landscape);
    QString getCurrentSkinState() const override;

    // The application's flag; unset, the menu opens and closes itself.
    std::function<void(bool open)> setViewMenuOpen;
    void requestOpen(bool open);

Q_SIGNALS:
    void openChanged();

private:
    bool _open = false;
    bool _landscape = false;
};

} // namespace platform
