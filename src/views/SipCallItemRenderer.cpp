/*
 * Draws one row of the call list and keeps it in step with its call. New data moves the signal
 * connections from the old call to the new one, and either signal leads back to showCall, which
 * rewrites both labels.
 */
#include "views/SipCallItemRenderer.h"

#include "SipCall.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"

#include <QPainter>

using platform::DesignMetrics;

SipCallItemRenderer::SipCallItemRenderer(QWidget* parent) : ItemRenderer(parent), _name(new platform::Label), _status(new platform::Label) {
    // paintEvent fills the whole row itself.
    setAutoDrawBackground(false);
    _name->setObjectName(QStringLiteral("lblCallName"));
    _name->setStyleName(QStringLiteral("callRowName"));
    _name->setPercentWidth(100);
    _status->setObjectName(QStringLiteral("lblCallStatus"));
    _status->setStyleName(QStringLiteral("callRowStatus"));
    auto* row = new platform::HorizontalLayout;
    row->setPaddings(DesignMetrics::px(36), 0, DesignMetrics::px(36), 0);
    row->setGap(DesignMetrics::px(20));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_name);
    row->addWidget(_status);
    setLayout(row);
}

void SipCallItemRenderer::dataChanged() {
    // A row can be given another call. Without this, the former call's changes would still refresh
    // it.
    if (_call) disconnect(_call, nullptr, this, nullptr);
    _call = data().value<SipCall*>();
    if (_call) {
        connect(_call, &SipCall::DisplayNameChanged, this, &SipCallItemRenderer::showCall);
        connect(_call, &SipCall::StatusTextChanged, this, &SipCallItemRenderer::showCall);
    }
    showCall();
}

void SipCallItemRenderer::showCall() {
    _name->setText(_call ? _call->DisplayName() : QString());
    _status->setText(_call ? _call->StatusText() : QString());
}

double SipCallItemRenderer::fillAlpha() const {
    const QString state = currentState();
    // Tested as a prefix, so a selected row that is also in another state stays at full opacity.
    if (state.startsWith(u"selected")) return 1;
    if (state == u"down") return 0.5;
    return 0.25;
}

void SipCallItemRenderer::stateChanged(const QString&, const QString&) { update(); }

QSize SipCallItemRenderer::measure() const { return {DesignMetrics::px(300), DesignMetrics::px(ROW_HEIGHT)}; }

void SipCallItemRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill is translucent, so it needs an opaque base. At 0.25 its red of 214 comes out near
    // 245 over white.
    p.fillRect(rect(), QColor(0xFFFFFF));
    QColor fill(0xD6E6F8);
    fill.setAlphaF(fillAlpha());
    p.fillRect(rect(), fill);
    // Drawn last, or the fill would cover the dividing line.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE1E5EB));
}
