#pragma once

#include "platform/ui/UIComponent.h"

namespace platform {

// An on/off switch: a rounded track with a thumb that sits right when selected. A tap flips it
// and raises "change" (CHANGE); setSelected() from code raises only the selectedChanged signal.
// Styles: accentColor (the track when on), chromeColor (the track when off), design size 100 x 50.
class ToggleSwitch : public UIComponent {
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
public:
    static inline const QString CHANGE = QStringLiteral("change");

    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool selected() const { return _selected; }
    void setSelected(bool selected);

Q_SIGNALS:
    void selectedChanged();

protected:
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _selected = false;
    bool _pressed = false;
    QPoint _pressAt;
};

} // namespace platform
