#pragma once

#include "platform/ui/UIComponent.h"

#include <QFont>

namespace platform {

// A text in the component's text styles (fontFamily, fontSize, fontWeight, fontStyle,
// trackingLeft, color, textAlign "left"/"center"/"right", verticalAlign "top"/"middle"/"bottom").
// Always plain text. With maxDisplayedLines 1 (the default) the text is cut with an ellipsis;
// 0 wraps it over as many lines as it needs; n > 1 wraps and cuts after n lines.
class Label : public UIComponent {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    int maxDisplayedLines() const { return _maxLines; }
    void setMaxDisplayedLines(int lines);
    bool isTruncated() const;

    bool hasHeightForWidth() const override { return _maxLines != 1; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void textChanged();

protected:
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment alignment() const;
    QString shownText(int width, int height, const QFont& font) const;
    int heightForWidth(int width, const QFont& font) const;

    QString _text;
    int _maxLines = 1;

    // Layout passes ask for the same sizes many times; shaping the text again for each is most of
    // a screen's first layout. A size is kept for the inputs it was measured from.
    struct Measured {
        bool valid = false;
        QString text;
        QFont font;
        int maxLines = 0;
        int width = 0;
        int value = 0;
        QSize size;
    };
    mutable Measured _measured;
    mutable Measured _heightFor;
};

} // namespace platform
