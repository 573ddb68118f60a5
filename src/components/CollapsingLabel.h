#pragma once

#include "platform/ui/Label.h"

// A one-line label that takes no room while it is empty and, when its text is cut off, shrinks
// its font once: to 75% of its style's font size, but not below minFontSize and never above the
// style's own size. A new text starts again from the style's size.
//
// setText hides Label::setText: set the text through a CollapsingLabel, not through a Label
// pointer, so that the label shows, hides and restores its size.
class CollapsingLabel : public platform::Label {
    Q_OBJECT
public:
    explicit CollapsingLabel(QWidget* parent = nullptr);

    double minFontSize() const { return _minFontSize; }
    void setMinFontSize(double size) { _minFontSize = size; }
    bool allowReduceFontSize() const { return _allowReduceFontSize; }
    void setAllowReduceFontSize(bool allow) { _allowReduceFontSize = allow; }
    // The font size of the label's style declaration, read once at creation; 0 when none.
    double styleFontSize() const { return _styleFontSize; }

    void setText(const QString& text);

protected:
    void createChildren() override;
    void updateDisplayList(int width, int height) override;

private:
    void reduceFontSize();
    void setFontSize(double size);

    double _minFontSize = 18;
    bool _allowReduceFontSize = true;
    double _styleFontSize = 0;
};
