#pragma once

#include "platform/ui/UIComponent.h"

#include <QPointer>

namespace platform {

class ArrayCollection;
class ButtonBar;
class View;
class ViewNavigator;

// Tabs of ViewNavigators with a tab bar under them. Only the selected tab's navigator is active
// and has a screen; the others keep their stacks. The tab bar shows one button per navigator
// (its label, icon and badge, kept current) and is hidden while the active screen hides it.
//
// Changing the selected tab, by a tap on the tab bar or by setSelectedIndex(), raises
// IndexChangeEvent::CHANGING (cancelable) on the tabbed navigator first; a listener that
// prevents it keeps the tab as it is. Otherwise the old tab is deactivated (its screen hears
// "viewDeactivate" and is discarded), the new one activated (its top screen is made on the next
// turn, or at commitNow()), and IndexChangeEvent::CHANGE is raised.
class TabbedViewNavigator : public UIComponent {
    Q_OBJECT
public:
    explicit TabbedViewNavigator(QWidget* parent = nullptr);
    ~TabbedViewNavigator() override;

    // Adds a tab (taking ownership). The first tab added is selected, without events.
    void addNavigator(ViewNavigator* navigator);
    // Adds several tabs at once; the tab bar makes their buttons in one pass.
    void addNavigators(const QList<ViewNavigator*>& navigators);
    QList<ViewNavigator*> navigators() const;
    ViewNavigator* navigatorAt(int index) const;
    int indexOf(const ViewNavigator* navigator) const;
    int length() const { return static_cast<int>(_navigators.size()); }

    int selectedIndex() const { return _selected; }
    // Returns false when the change was refused, or the index is out of range or already selected.
    bool setSelectedIndex(int index);
    ViewNavigator* selectedNavigator() const { return navigatorAt(_selected); }
    void setSelectedNavigator(ViewNavigator* navigator) { setSelectedIndex(indexOf(navigator)); }
    View* activeView() const;  // the selected tab's screen

    ButtonBar* tabBar() const { return _tabBar; }
    bool isTabBarShown() const;
    // Commits the selected navigator's pending navigation now.
    void commitNow();

    bool handleBackKey() override;

protected:
    void updateDisplayList(int width, int height) override;

private:
    bool attach(ViewNavigator* navigator);
    void layoutChildren();
    void watchActiveView(ViewNavigator* navigator, View* view);

    QList<QPointer<ViewNavigator>> _navigators;
    ArrayCollection* _items;
    ButtonBar* _tabBar;
    int _selected = -1;
    QPointer<View> _watched;
};

} // namespace platform
