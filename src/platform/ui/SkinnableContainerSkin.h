#pragma once

#include "platform/ui/Skin.h"

namespace platform {

// The toolkit's container skin: a background rectangle in the host's backgroundColor at
// backgroundAlpha with corners rounded by cornerRadius, and the host's content group over all
// of it, inset by the host's paddingLeft/Top/Right/Bottom (design pixels).
class SkinnableContainerSkin : public Skin {
    Q_OBJECT
public:
    explicit SkinnableContainerSkin(QWidget* parent = nullptr);

    UIComponent* contentGroup() const;

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    QMargins paddings() const;
};

} // namespace platform
