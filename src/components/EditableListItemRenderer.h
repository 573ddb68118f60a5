#pragma once

#include "platform/ui/ItemRenderer.h"

namespace platform {
class BitmapImage;
class Button;
class Label;
}

// The generic row with an edit button: the item's text, a tick on the selected row and the edit
// button btnInfo. A tap on the button raises "itemEdit" (an ItemClickEvent with the row's item)
// on the list and leaves the list's selection alone; a tap elsewhere selects the row as usual.
class EditableListItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 90;
    static inline const QString ITEM_EDIT = QStringLiteral("itemEdit");

    explicit EditableListItemRenderer(QWidget* parent = nullptr);

    platform::Label* labelDisplay() const { return _label; }
    platform::BitmapImage* tickDisplay() const { return _tick; }
    platform::Button* btnInfo() const { return _btnInfo; }

protected:
    void dataChanged() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onEditClick(platform::Event& event);

    platform::Label* _label;
    platform::BitmapImage* _tick;
    platform::Button* _btnInfo;
};
