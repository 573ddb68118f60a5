/*
 * Keeps one button for each item of an ArrayCollection and tracks which is selected. A change of
 * the collection, of a field name or of the skin leads to rebuildButtons(), which discards the old
 * buttons and has the skin make new ones, filled by refreshButton(). A tap goes through
 * tapButton(), which raises a CHANGING event that can be cancelled, then selects and raises
 * CHANGE.
 */
#include "platform/ui/ButtonBar.h"

#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/ButtonBarHorizontalLayout.h"
#include "platform/ui/ButtonBarSkin.h"
#include "platform/ui/CollectionEvent.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/MouseEvent.h"

namespace platform {

ButtonBar::ButtonBar(QWidget* parent) : SkinnableComponent(parent) {}

Skin* ButtonBar::createDefaultSkin() { return new ButtonBarSkin; }

ButtonBarSkin* ButtonBar::buttonBarSkin() const { return qobject_cast<ButtonBarSkin*>(skin()); }

void ButtonBar::skinAttached(Skin*) { rebuildButtons(); }

void ButtonBar::setDataProvider(ArrayCollection* items) {
    // The old collection must stop calling this bar before it is replaced, or its changes would go
    // on rebuilding the buttons.
    if (_items) _items->removeEventListeners(CollectionEvent::COLLECTION_CHANGE, this);
    _items = items;
    if (_items)
        _items->addEventListener(CollectionEvent::COLLECTION_CHANGE, [this](Event&) { rebuildButtons(); }, this);
    rebuildButtons();
}

ArrayCollection* ButtonBar::dataProvider() const { return _items; }

void ButtonBar::setLabelField(const QString& field) {
    _labelField = field;
    rebuildButtons();
}

void ButtonBar::setIconField(const QString& field) {
    _iconField = field;
    rebuildButtons();
}

void ButtonBar::setBadgeField(const QString& field) {
    _badgeField = field;
    rebuildButtons();
}

// An empty name or an item that is neither an object nor a map gives an invalid value, which
// refreshButton() turns into a fallback.
QVariant ButtonBar::field(const QVariant& item, const QString& name) const {
    if (name.isEmpty()) return {};
    if (item.metaType().flags() & QMetaType::PointerToQObject) {
        QObject* o = item.value<QObject*>();
        return o ? o->property(name.toUtf8().constData()) : QVariant();
    }
    if (item.metaType().id() == QMetaType::QVariantMap) return item.toMap().value(name);
    return {};
}

ButtonBarButton* ButtonBar::buttonAt(int index) const {
    return index >= 0 && index < _buttons.size() ? _buttons.at(index).data() : nullptr;
}

void ButtonBar::refreshButton(int index) {
    ButtonBarButton* b = buttonAt(index);
    if (!b || !_items) return;
    const QVariant item = _items->getItemAt(index);
    b->setData(item);
    const QVariant label = field(item, _labelField);
    // An item without the label field shows its own text, so a list of plain strings needs no
    // label field. A field that exists but is empty gives an empty label.
    b->setLabel(label.isValid() ? label.toString() : item.toString());
    const QString icon = field(item, _iconField).toString();
    if (icon != b->iconSource()) b->setIconSource(icon);
    // A missing or non-numeric badge becomes 0.
    b->setBadge(field(item, _badgeField).toInt());
}

void ButtonBar::rebuildButtons() {
    ButtonBarSkin* s = buttonBarSkin();
    // Nothing can be made without the skin; skinAttached() calls this again once there is one.
    if (!s) return;
    ButtonBarHorizontalLayout* layout = s->dataGroupLayout();
    if (layout) layout->setButtonsBeingMade(true);
    // Later, not now: the tap that led here may still be running on one of them.
    for (const auto& b : _buttons) {
        if (!b) continue;
        b->hide();
        s->dataGroupLayout()->removeWidget(b);
        b->deleteLater();
    }
    _buttons.clear();
    const int n = _items ? _items->length() : 0;
    for (int i = 0; i < n; ++i) {
        ButtonBarButton* b = s->makeButton(i, n);
        b->setItemIndex(i);
        _buttons.append(b);
        s->dataGroupLayout()->insertWidget(-1, b);
        b->show();
        // The index is read from the button when the tap comes, not fixed when the listener is
        // added.
        b->addEventListener(MouseEvent::CLICK, [this, b](Event&) { tapButton(b->itemIndex()); }, this);
        refreshButton(i);
    }
    // The selection is kept by index, not by item. If index 4 was selected and only 3 items
    // remain, it becomes -1, or 0 when a selection is required; no change event is raised for
    // this.
    if (_selected >= n) _selected = -1;
    if (_selected < 0 && _requireSelection && n > 0) _selected = 0;
    for (int i = 0; i < _buttons.size(); ++i) _buttons[i]->setSelected(i == _selected);
    if (layout) layout->setButtonsBeingMade(false);
    s->dataGroupLayout()->invalidate();
    updateGeometry();
}

// Raises no events, so code can select without setting off the listeners that taps reach; -1
// clears the selection.
void ButtonBar::setSelectedIndex(int index) {
    if (index < -1 || index >= buttonCount()) return;
    _selected = index;
    for (int i = 0; i < _buttons.size(); ++i)
        if (_buttons[i]) _buttons[i]->setSelected(i == _selected);
}

void ButtonBar::tapButton(int index) {
    if (index < 0 || index >= buttonCount()) return;
    if (index == _selected) return;
    IndexChangeEvent changing(IndexChangeEvent::CHANGING, _selected, index, true);
    dispatchEvent(changing);
    if (changing.isDefaultPrevented()) {
        // Marks the buttons again from the unchanged selection.
        setSelectedIndex(_selected);
        return;
    }
    // Read after CHANGING was dispatched, so CHANGE reports the selection as it stood once the
    // listeners had run.
    const int old = _selected;
    setSelectedIndex(index);
    dispatchEvent(IndexChangeEvent(IndexChangeEvent::CHANGE, old, index));
}

} // namespace platform
