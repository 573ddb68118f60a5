#pragma once

#include "platform/ui/UIComponent.h"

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

    QString _text;
    int _maxLines = 1;
};

} // namespace platform
