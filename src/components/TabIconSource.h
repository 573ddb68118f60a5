#pragma once

class NotificationIcon;

// A tab that brings its own icon with a badge. The tab bar's skin asks the tab for it through
// this, so that the skin knows nothing of the screens' navigators.
class TabIconSource {
public:
    virtual ~TabIconSource() = default;

    // The tab's badge icon once made, else null (the tab then shows its plain icon).
    virtual NotificationIcon* tabIcon() const = 0;

protected:
    TabIconSource() = default;
    TabIconSource(const TabIconSource&) = default;
    TabIconSource& operator=(const TabIconSource&) = default;
};
