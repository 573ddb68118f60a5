#pragma once

#include "platform/ui/Button.h"

#include <QVariant>

namespace platform {

// A button of a ButtonBar: it shows one item of the bar and can be the selected one. Its skin
// states are those of Button, with "AndSelected" appended while selected ("upAndSelected",
// "downAndSelected", ...). badge is a number shown on its icon (0 shows none).
class ButtonBarButton : public Button {
    Q_OBJECT
public:
    explicit ButtonBarButton(QWidget* parent = nullptr);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    int itemIndex() const { return _index; }
    void setItemIndex(int index) { _index = index; }
    QVariant data() const { return _data; }
    void setData(const QVariant& data) { _data = data; }
    int badge() const { return _badge; }
    void setBadge(int badge);

    QString getCurrentSkinState() const override;

Q_SIGNALS:
    void badgeChanged();

protected:
    Skin* createDefaultSkin() override;

private:
    bool _selected = false;
    int _index = -1;
    QVariant _data;
    int _badge = 0;
};

} // namespace platform
