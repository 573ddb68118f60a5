#pragma once

#include "platform/ui/Skin.h"

namespace platform {

class StyleableTextField;

// The toolkit's multi-line text box: its text, an optional prompt shown while it is empty, and
// a skin that supplies the editable field (the part "textDisplay", a StyleableTextField).
class TextArea : public SkinnableComponent {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString prompt() const { return _prompt; }
    void setPrompt(const QString& prompt);
    // The prompt shows while there is one and the text is empty.
    bool showsPrompt() const { return !_prompt.isEmpty() && text().isEmpty(); }

    StyleableTextField* textDisplay() const;

Q_SIGNALS:
    void textChanged();
    void promptShownChanged();

protected:
    void skinAttached(Skin* skin) override;

private:
    QString _prompt;
    QString _pendingText;
    bool _lastShown = false;
};

} // namespace platform
