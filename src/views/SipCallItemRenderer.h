#pragma once

#include "platform/ui/ItemRenderer.h"

#include <QPointer>

class SipCall;
namespace platform {
class Label;
}

// A row of the call screen's call list: the call's name and its status, 80 design pixels high,
// over a fill that follows the row's state (full when selected, half when pressed). Its data is
// the SipCall it shows; the row follows the call's changes while it shows it.
class SipCallItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 80;

    explicit SipCallItemRenderer(QWidget* parent = nullptr);

    SipCall* call() const { return _call; }
    platform::Label* nameLabel() const { return _name; }
    platform::Label* statusLabel() const { return _status; }
    // The fill's opacity in the current state.
    double fillAlpha() const;

protected:
    void dataChanged() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showCall();

    QPointer<SipCall> _call;
    platform::Label* _name;
    platform::Label* _status;
};
