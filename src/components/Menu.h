#pragma once

#include "components/MenuItemRenderer.h"
#include "platform/ui/UIComponent.h"

#include "platform/ui/ArrayCollection.h"

#include <QPointer>

namespace platform {
class ArrayCollection;
class Button;
class List;
class Timer;
} // namespace platform

// A drop-down pick list: a toggle button showing the chosen item and, under it, a bordered box
// with the list of choices that a tap on the button opens and closes. While the box is open, a
// tap anywhere else only closes it: from 100 ms after opening, the menu takes every tap on the
// stage before its target sees it. A pick raises "menuItemSelected" (MenuItemEvent) and closes
// the box; writing selectedIndex raises nothing.
class Menu : public platform::UIComponent {
    Q_OBJECT
public:
    static constexpr int INTERCEPT_DELAY_MS = 100;

    explicit Menu(QWidget* parent = nullptr);
    ~Menu() override;

    platform::ArrayCollection* dataProvider() const { return _provider; }
    void setDataProvider(platform::ArrayCollection* items);  // not owned
    QString labelField() const { return _labelField; }
    // Read by the list once, when the menu's creation completes.
    void setLabelField(const QString& field) { _labelField = field; }
    void setIconFunction(MenuItemRenderer::IconFunction fn);
    int itemHeight() const { return _itemHeight; }
    void setItemHeight(int height) { _itemHeight = height; }
    int selectedIndex() const;
    void setSelectedIndex(int index);

    bool isOpen() const;
    bool isIntercepting() const { return _intercepting; }

    platform::Button* btnToggle() const { return _btnToggle; }
    platform::UIComponent* listContainer() const { return _listContainer; }
    platform::List* list() const { return _list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    void open();
    void close();
    void startIntercepting();
    void removeFilter();
    QString itemText(const QVariant& item) const;

    platform::Button* _btnToggle;
    platform::UIComponent* _listContainer;
    platform::List* _list;
    QPointer<platform::ArrayCollection> _provider;
    QString _labelField;
    MenuItemRenderer::IconFunction _iconFunction;
    int _itemHeight = MenuItemRenderer::HEIGHT;
    bool _intercepting = false;
    bool _swallowRelease = false;
    bool _filterInstalled = false;
    platform::Timer* _interceptTimer;
};
