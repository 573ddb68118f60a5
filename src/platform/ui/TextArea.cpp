/*
 * Keeps the text in the skin's field once there is one and in _pendingText until then;
 * skinAttached() hands the waiting text over and from there on turns the field's edits into
 * signals.
 */
#include "platform/ui/TextArea.h"

#include "platform/ui/StyleableTextField.h"

namespace platform {

TextArea::TextArea(QWidget* parent) : SkinnableComponent(parent) {}

StyleableTextField* TextArea::textDisplay() const {
    Skin* s = skin();
    return s ? s->findChild<StyleableTextField*>(QStringLiteral("textDisplay")) : nullptr;
}

QString TextArea::text() const {
    StyleableTextField* f = textDisplay();
    return f ? f->text() : _pendingText;
}

void TextArea::setText(const QString& text) {
    if (StyleableTextField* f = textDisplay())
        f->setText(text);
    else
        _pendingText = text;
}

void TextArea::setPrompt(const QString& prompt) {
    _prompt = prompt;
    _lastShown = showsPrompt();
    // Emitted on each call, so new wording is noticed even when the prompt was already showing.
    Q_EMIT promptShownChanged();
}

void TextArea::skinAttached(Skin*) {
    StyleableTextField* f = textDisplay();
    if (!f) return;
    // Goes in before the connection is made, so handing the text over raises no textChanged.
    if (!_pendingText.isEmpty()) f->setText(_pendingText);
    _pendingText.clear();
    connect(f, &StyleableTextField::changed, this, [this] {
        Q_EMIT textChanged();
        if (showsPrompt() != _lastShown) {
            _lastShown = showsPrompt();
            Q_EMIT promptShownChanged();
        }
    });
}

} // namespace platform
