#pragma once

#include "platform/ui/Skin.h"

#include <QPointer>

namespace platform {

class ArrayCollection;
class ButtonBarButton;
class ButtonBarSkin;

// A row of buttons, one per item of its data provider, of which one may be selected. An item's
// label is its labelField property ("label" by default) when it is an object or a map, else its
// text; its icon is its iconField property ("iconSource"), its badge its badgeField ("badge").
// A tap on a button raises IndexChangeEvent::CHANGING (cancelable; a refused change leaves the
// selection where it was), then selects the button and raises IndexChangeEvent::CHANGE.
// Setting selectedIndex from code raises nothing.
class ButtonBar : public SkinnableComponent {
    Q_OBJECT
public:
    explicit ButtonBar(QWidget* parent = nullptr);

    void setDataProvider(ArrayCollection* items);  // not owned
    ArrayCollection* dataProvider() const;
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    bool requireSelection() const { return _requireSelection; }
    void setRequireSelection(bool require) { _requireSelection = require; }

    QString labelField() const { return _labelField; }
    void setLabelField(const QString& field);
    QString iconField() const { return _iconField; }
    void setIconField(const QString& field);
    QString badgeField() const { return _badgeField; }
    void setBadgeField(const QString& field);

    ButtonBarButton* buttonAt(int index) const;
    int buttonCount() const { return static_cast<int>(_buttons.size()); }
    // Reads the item at index again into its button (after its label, icon or badge changed).
    void refreshButton(int index);
    ButtonBarSkin* buttonBarSkin() const;

    // Taps the button at index, as the user would.
    void tapButton(int index);

protected:
    Skin* createDefaultSkin() override;
    void skinAttached(Skin* skin) override;

private:
    void rebuildButtons();
    QVariant field(const QVariant& item, const QString& name) const;

    QPointer<ArrayCollection> _items;
    QList<QPointer<ButtonBarButton>> _buttons;
    int _selected = -1;
    bool _requireSelection = false;
    QString _labelField = QStringLiteral("label");
    QString _iconField = QStringLiteral("iconSource");
    QString _badgeField = QStringLiteral("badge");
};

} // namespace platform
