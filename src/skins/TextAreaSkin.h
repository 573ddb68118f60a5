#pragma once

#include "platform/ui/Skin.h"

#include "platform/ui/StyleableTextField.h"

#include <QPointer>
#include <QRectF>
#include <optional>

namespace platform {
class ClipGroup;
class Scroller;
class StyleableTextField;
} // namespace platform

// The phone skin of the multi-line text box (the chat message box): a word-wrapping field in a
// clipping group moved by a scroller, a prompt while the box is empty, no border. The box asks
// to be as tall as its text, keeps the caret in view as the user types or moves it (announcing
// each move with a caret-bounds event for enclosing scrollers), keeps its scroll position inside
// the content and, on iOS, shrinks the field to the visible area while the soft keyboard is
// open (the short form, in which the field scrolls its own lines) and grows it back after.
class TextAreaSkin : public platform::Skin {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("TextAreaSkin");
    static constexpr int CORNER_ELLIPSE = 24;
    static constexpr int DEFAULT_WIDTH = 612;
    static constexpr int DEFAULT_HEIGHT = 106;

    explicit TextAreaSkin(QWidget* parent = nullptr);
    static void registerSkinClass();

    platform::StyleableTextField* textDisplay() const { return _textDisplay; }
    platform::StyleableTextField* promptDisplay() const { return _promptDisplay; }
    platform::Scroller* scroller() const { return _scroller; }
    platform::ClipGroup* textDisplayGroup() const { return _group; }
    bool isTextDisplayTall() const { return _isTextDisplayTall; }
    bool caretToTrack() const { return _invalidateCaretPosition; }
    QRectF oldCaretBounds() const { return _oldCaretBounds; }

    // Called by the field in place of its own scrolling.
    void scrollToRange(int anchor, int active);

protected:
    void attached() override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void styleChanged(const QString& name) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createChildren() override;
    void ensurePrompt();
    void layoutContents(int w, int h);
    void trackCaret(int h);
    void snapTextScrollPosition();
    std::optional<QRectF> caretBounds(int* line = nullptr) const;
    QRectF convertBoundsToLocal(const QRectF& textRect) const;
    void raiseCaretChange(const QRectF& newBounds, bool always = false);
    void applyAnchors();
    void onTextChange();
    QMargins paddings() const;  // device pixels
    bool explicitLineBreak() const;

    platform::StyleableTextField* _textDisplay = nullptr;
    QPointer<platform::StyleableTextField> _promptDisplay;
    platform::Scroller* _scroller = nullptr;
    platform::ClipGroup* _group = nullptr;
    double _oldUnscaledWidth = -1;
    bool _isTextDisplayTall = true;
    bool _shrinkTextDisplay = false;
    bool _growTextDisplay = false;
    bool _invalidateCaretPosition = true;
    double _lastTextHeight = -1;
    double _lastTextWidth = -1;
    QRectF _oldCaretBounds = QRectF(-1, -1, -1, -1);
    bool _caretAnnounced = false;
    bool _isIOS = false;
    int _rememberedLine = 1;
    QRectF _rememberedChar;
};
