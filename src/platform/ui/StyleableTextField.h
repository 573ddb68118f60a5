#pragma once

#include "platform/events/EventDispatcher.h"

#include <QRectF>
#include <QTextEdit>
#include <QTextLayout>
#include <optional>
#include <functional>

namespace platform {

// The toolkit's multi-line text field: plain text only, wrapped at its width (or only at line
// breaks with wordWrap off), no frame and no scroll bars of its own. It can scroll its own lines
// (scrollV, the first visible line counted from 1), but a skin usually makes it as tall as its
// text and scrolls it from outside. Character and line geometry is in text coordinates: from
// the top left of the whole text, whatever the field's own scroll.
//
// Signals: changed() on every edit by the user or by code, scrolled() when the field scrolls
// itself, keyDown(key) before a key is handled. scrollToRangeHandler, when set, is asked to bring
// a selection into view in place of the field's own scrolling.
class StyleableTextField : public QTextEdit, public EventDispatcher {
    Q_OBJECT
public:
    explicit StyleableTextField(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    int length() const;
    bool wordWrap() const { return _wordWrap; }
    void setWordWrap(bool wrap);
    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable) { setReadOnly(!editable); }
    void setRightMargin(int px) { setViewportMargins(0, 0, px, 0); }

    // The height and width the whole text needs at width w (the current width when w < 0).
    double textHeightFor(double w) const;
    double textHeight() const { return textHeightFor(-1); }
    double textWidth() const;  // the longest line
    int numLines() const;
    double firstLineHeight() const;

    // The rectangle of the character at index, or an empty optional when there is none (past
    // the end). Text coordinates.
    std::optional<QRectF> charBoundaries(int index) const;
    int lineIndexOfChar(int index) const;
    int lineIndexAtPoint(QPointF textPoint) const;
    int lineOffset(int lineIndex) const;  // index of the line's first character, -1 when none
    double lineTop(int lineIndex) const;

    int scrollV() const;
    void setScrollV(int line);
    int scrollH() const;
    void setScrollH(int x);
    // How far the field has scrolled itself, in pixels.
    QPointF ownScroll() const;

    int selectionAnchorPosition() const;
    int selectionActivePosition() const;
    void selectRange(int anchor, int active);
    // Inserts text at index and takes it out again, without any change notice.
    void probeInsert(int index, const QString& text, const std::function<void()>& whileInserted);

    std::function<void(int anchor, int active)> scrollToRangeHandler;

Q_SIGNALS:
    void changed();
    void scrolled();
    void keyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextLine lineAt(int lineIndex, QTextBlock* block = nullptr) const;
    bool _wordWrap = true;
    bool _probing = false;
};

} // namespace platform
