/*
 * Turns a validator's events into a line of text that appears and disappears. follow connects the
 * two: an invalid result goes to showMessage, a valid one to clearMessage, and both set the text
 * and the visibility together.
 */
#include "components/FieldErrorNote.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/VerticalLayout.h"
#include "validators/Validator.h"

using platform::DesignMetrics;

FieldErrorNote::FieldErrorNote(const QString& name, QWidget* parent) : QWidget(parent), _label(new platform::Label) {
    // The name itself goes to the label: for "email" the label is "email" and this widget
    // "emailBox".
    setObjectName(name + QStringLiteral("Box"));
    _label->setObjectName(name);
    _label->setStyleName(QStringLiteral("itemRow error"));
    _label->setMaxDisplayedLines(0);
    _label->setStyle(QStringLiteral("paddingTop"), 0);
    _label->setStyle(QStringLiteral("paddingBottom"), 0);
    _label->setStyle(QStringLiteral("fontSize"), 24);
    auto* layout = new platform::VerticalLayout(this);
    layout->setPaddings(DesignMetrics::px(30), DesignMetrics::px(10), DesignMetrics::px(30), DesignMetrics::px(6));
    layout->setCrossAlign(platform::BoxLayout::Align::Justify);
    layout->addWidget(_label);
    hide();
}

// Registers listeners only, so the note stays as it is until the validator's next result.
void FieldErrorNote::follow(Validator& validator) {
    validator.addEventListener(QString::fromLatin1(ValidationResultEvent::INVALID), [this](platform::Event& e) {
        showMessage(static_cast<ValidationResultEvent&>(e).message());
    }, this);
    validator.addEventListener(QString::fromLatin1(ValidationResultEvent::VALID), [this](platform::Event&) { clearMessage(); }, this);
}

void FieldErrorNote::showMessage(const QString& message) {
    _label->setText(message);
    show();
}

void FieldErrorNote::clearMessage() {
    _label->setText(QString());
    hide();
}
