/*
 * Shows and edits plain text on top of QTextEdit, and answers questions about where its lines and
 * characters lie. The geometry methods walk the document's blocks and their laid-out lines, adding
 * a block's place in the document to a line's place in the block; lineAt() does this walk for
 * firstLineHeight(), lineOffset() and lineTop(). Scrolling by line builds on these, over scroll
 * bars that stay hidden but hold the position. Edits and scrolling are passed on as changed() and
 * scrolled() unless _probing is set, as it is while probeInsert() has its trial text in the
 * document.
 */
#include "platform/ui/StyleableTextField.h"

#include "platform/runtime/Timer.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

namespace platform {

StyleableTextField::StyleableTextField(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A zero margin puts the first line at the document's origin; textHeightFor() and textWidth()
    // set the same margin on their copies so that their sizes agree with the field.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!_probing) Q_EMIT changed();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!_probing) Q_EMIT scrolled();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!_probing) Q_EMIT scrolled();
    });
}

void StyleableTextField::setText(const QString& text) {
    // Setting the same text again must not reach setPlainText(), which would reset the cursor,
    // drop the undo history and report a change.
    if (text == toPlainText()) return;
    setPlainText(text);
}

int StyleableTextField::length() const { return static_cast<int>(toPlainText().size()); }

void StyleableTextField::setWordWrap(bool wrap) {
    _wordWrap = wrap;
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

// A width of 0 or more is tried on a copy, so the field's own wrapping and scroll stay as they
// are; a negative one reads the height of the layout already in place. With word wrap off the copy
// gets -1, meaning no limit, and the height no longer depends on w.
double StyleableTextField::textHeightFor(double w) const {
    if (w < 0) return document()->size().height();
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDocumentMargin(0);
    copy->setDefaultFont(document()->defaultFont());
    copy->setTextWidth(_wordWrap ? w : -1);
    return copy->size().height();
}

double StyleableTextField::textWidth() const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDocumentMargin(0);
    copy->setDefaultFont(document()->defaultFont());
    copy->setTextWidth(-1);
    return copy->idealWidth();
}

int StyleableTextField::numLines() const {
    int n = 0;
    // A block without laid-out lines counts as one, so an empty field still reports a line.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) n += std::max(1, b.layout()->lineCount());
    return n;
}

double StyleableTextField::firstLineHeight() const {
    const QTextLine line = lineAt(0);
    return line.isValid() ? line.height() : fontMetrics().height();
}

QTextLine StyleableTextField::lineAt(int lineIndex, QTextBlock* found) const {
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int count = b.layout()->lineCount();
        if (lineIndex < n + count) {
            if (found) *found = b;
            return b.layout()->lineAt(lineIndex - n);
        }
        n += count;
    }
    return QTextLine();
}

std::optional<QRectF> StyleableTextField::charBoundaries(int index) const {
    if (index < 0 || index >= length()) return std::nullopt;
    const QTextBlock block = document()->findBlock(index);
    if (!block.isValid() || !block.layout()) return std::nullopt;
    const int inBlock = index - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    if (!line.isValid()) return std::nullopt;
    const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
    const double x1 = line.cursorToX(inBlock);
    // The far edge is the cursor position after the character. For the line break that ends a
    // block "abc", inBlock is 3 and 4 <= 3 fails, so the rectangle has a place and a height but no
    // width.
    const double x2 = inBlock + 1 <= line.textStart() + line.textLength() ? line.cursorToX(inBlock + 1) : x1;
    // In right-to-left text x2 lies left of x1, hence the smaller one as the left edge and the
    // absolute difference as the width.
    return QRectF(blockRect.left() + std::min(x1, x2), blockRect.top() + line.y(), std::abs(x2 - x1), line.height());
}

int StyleableTextField::lineIndexOfChar(int index) const {
    const QTextBlock block = document()->findBlock(std::clamp(index, 0, std::max(0, length())));
    int n = 0;
    // The lines of the blocks before are summed, then the line's number inside its own block is
    // added: after a block of 2 lines, a character on the second line of the next block gives 2 +
    // 1 = 3.
    for (QTextBlock b = document()->begin(); b.isValid() && b != block; b = b.next()) n += b.layout()->lineCount();
    if (!block.isValid() || !block.layout()) return n;
    const QTextLine line = block.layout()->lineForTextPosition(index - block.position());
    return n + (line.isValid() ? line.lineNumber() : 0);
}

// Finds the first line whose bottom lies below the point; x plays no part. With three lines of 20
// pixels, y = 45 passes the bottoms at 20 and 40 and stops at 60, giving 2. A point above the text
// gives 0, one below it the last line.
int StyleableTextField::lineIndexAtPoint(QPointF p) const {
    int n = 0;
    int last = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QRectF r = document()->documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            if (p.y() < r.top() + line.y() + line.height()) return n + i;
            last = n + i;
        }
        n += b.layout()->lineCount();
    }
    return last;
}

int StyleableTextField::lineOffset(int lineIndex) const {
    QTextBlock block;
    const QTextLine line = lineAt(lineIndex, &block);
    return line.isValid() ? block.position() + line.textStart() : -1;
}

double StyleableTextField::lineTop(int lineIndex) const {
    QTextBlock block;
    const QTextLine line = lineAt(lineIndex, &block);
    if (!line.isValid()) return 0;
    return document()->documentLayout()->blockBoundingRect(block).top() + line.y();
}

// The half pixel makes up for the rounding in setScrollV(): a line whose top is 40.4 is scrolled
// to 40, which by itself still falls in the line before, while 40.5 falls in the right one.
int StyleableTextField::scrollV() const { return lineIndexAtPoint(QPointF(0, verticalScrollBar()->value() + 0.5)) + 1; }

void StyleableTextField::setScrollV(int line) {
    verticalScrollBar()->setValue(static_cast<int>(std::lround(lineTop(std::max(0, line - 1)))));
}

int StyleableTextField::scrollH() const { return horizontalScrollBar()->value(); }
void StyleableTextField::setScrollH(int x) { horizontalScrollBar()->setValue(x); }

QPointF StyleableTextField::ownScroll() const { return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()); }

int StyleableTextField::selectionAnchorPosition() const { return textCursor().anchor(); }
int StyleableTextField::selectionActivePosition() const { return textCursor().position(); }

void StyleableTextField::selectRange(int anchor, int active) {
    QTextCursor c = textCursor();
    // The anchor goes first and the active end follows with KeepAnchor, so a selection made
    // backwards keeps its direction. The handler below gets the clamped positions.
    c.setPosition(std::clamp(anchor, 0, length()));
    c.setPosition(std::clamp(active, 0, length()), QTextCursor::KeepAnchor);
    setTextCursor(c);
    // A range chosen by code is brought into view by whoever scrolls the field.
    if (scrollToRangeHandler)
        guarded("StyleableTextField.scrollToRange", [&] { scrollToRangeHandler(c.anchor(), c.position()); });
}

void StyleableTextField::probeInsert(int index, const QString& text, const std::function<void()>& whileInserted) {
    _probing = true;
    const QSignalBlocker block(document());
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor c(document());
    c.setPosition(std::clamp(index, 0, length()));
    c.insertText(text);
    try {
        whileInserted();
    } catch (...) {
        // The clean-up is repeated here because an exception from whileInserted() would otherwise
        // leave _probing set, and changed() and scrolled() would stay mute from then on.
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, static_cast<int>(text.size()));
        c.removeSelectedText();
        document()->setUndoRedoEnabled(undo);
        _probing = false;
        throw;
    }
    c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, static_cast<int>(text.size()));
    c.removeSelectedText();
    document()->setUndoRedoEnabled(undo);
    _probing = false;
}

void StyleableTextField::keyPressEvent(QKeyEvent* event) {
    // Raised first, so listeners see the text and selection as they were before the key acts.
    Q_EMIT keyDown(event->key());
    QTextEdit::keyPressEvent(event);
}

void StyleableTextField::resizeEvent(QResizeEvent* event) { QTextEdit::resizeEvent(event); }

} // namespace platform
