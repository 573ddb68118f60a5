#pragma once

#include "platform/ui/Skin.h"

namespace platform {

class BitmapImage;
class Label;

// The toolkit's button skin: a filled rectangle with the host's icon and label. The fill is the
// host's chromeColor, lighter when "over", darker when "down", the whole skin at half opacity
// when "disabled"; corners are rounded by the style cornerRadius. The label takes the host's
// text styles; paddings come from the host's paddingTop, paddingRight, paddingBottom and
// paddingLeft (design pixels); the icon sits left of the label (iconPlacement "left") or
// above it ("top"), with the style gap between them. Subclasses change fillColor() and layout.
class ButtonSkin : public Skin {
    Q_OBJECT
public:
    explicit ButtonSkin(QWidget* parent = nullptr);

    Label* labelDisplay() const { return _label; }
    BitmapImage* iconDisplay() const { return _icon; }

protected:
    void attached() override;
    virtual QColor fillColor() const;
    void stateChanged(const QString& oldState, const QString& newState) override;
    void styleChanged(const QString& name) override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    QMargins paddings() const;  // device pixels
    void syncFromHost();

private:
    Label* _label;
    BitmapImage* _icon;
    bool _connected = false;
};

} // namespace platform
