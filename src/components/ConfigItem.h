#pragma once

#include "platform/ui/UIComponent.h"

#include <QVariant>

class QLineEdit;

namespace platform {
class BitmapImage;
class Label;
class ToggleSwitch;
}

// The row from which settings-like screens are built: a caption and, by mode (ConfigItemMode),
// a value with a chevron, a toggle, a text box, a masked text box, or a value styled as a button.
// mode, isReadOnly and maxChars are read once, when the row is created; the other properties may
// change at any time. A tap anywhere on the row reaches the screen as the row's "click"
// (MouseEvent::CLICK on the row); the row raises nothing else. What the user types is kept in
// value, what the user switches in isChecked.
class ConfigItem : public platform::UIComponent {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool isChecked READ isChecked WRITE setIsChecked NOTIFY isCheckedChanged)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString valueStyle READ valueStyle WRITE setValueStyle NOTIFY valueStyleChanged)
    Q_PROPERTY(QString labelStyle READ labelStyle WRITE setLabelStyle NOTIFY labelStyleChanged)
    Q_PROPERTY(bool isReadOnly READ isReadOnly WRITE setIsReadOnly NOTIFY isReadOnlyChanged)
    Q_PROPERTY(int maxChars READ maxChars WRITE setMaxChars NOTIFY maxCharsChanged)
    Q_PROPERTY(QString softKeyboardType READ softKeyboardType WRITE setSoftKeyboardType NOTIFY softKeyboardTypeChanged)
    Q_PROPERTY(bool autoCorrect READ autoCorrect WRITE setAutoCorrect NOTIFY autoCorrectChanged)
    Q_PROPERTY(QString autoCapitalize READ autoCapitalize WRITE setAutoCapitalize NOTIFY autoCapitalizeChanged)
    Q_PROPERTY(QString returnKeyLabel READ returnKeyLabel WRITE setReturnKeyLabel NOTIFY returnKeyLabelChanged)
public:
    static constexpr int ROW_PADDING_WITH_CONTROL = 15;
    // Design pixels: the caption's column beside a text box, so that the boxes of a screen's
    // rows line up, and the room inside a box before its text.
    static constexpr int TEXT_CAPTION_WIDTH = 230;
    static constexpr int TEXT_INSET = 16;

    explicit ConfigItem(QWidget* parent = nullptr);
    ~ConfigItem() override;

    QString label() const { return _label; }
    void setLabel(const QString& label);
    QVariant value() const { return _value; }
    void setValue(const QVariant& value);
    bool isChecked() const { return _isChecked; }
    void setIsChecked(bool checked);
    int mode() const { return _mode; }
    void setMode(int mode);
    QString valueStyle() const { return _valueStyle; }
    void setValueStyle(const QString& style);
    QString labelStyle() const { return _labelStyle; }
    void setLabelStyle(const QString& style);
    bool isReadOnly() const { return _isReadOnly; }
    void setIsReadOnly(bool readOnly);
    int maxChars() const { return _maxChars; }
    void setMaxChars(int maxChars);
    QString softKeyboardType() const { return _softKeyboardType; }
    void setSoftKeyboardType(const QString& type);
    bool autoCorrect() const { return _autoCorrect; }
    void setAutoCorrect(bool autoCorrect);
    QString autoCapitalize() const { return _autoCapitalize; }
    void setAutoCapitalize(const QString& autoCapitalize);
    QString returnKeyLabel() const { return _returnKeyLabel; }
    void setReturnKeyLabel(const QString& label);

    // The row's parts.
    platform::Label* labelDisplay() const { return _labelDisplay; }
    platform::Label* valueDisplay() const { return _valueDisplay; }
    QLineEdit* textDisplay() const { return _textDisplay; }
    platform::ToggleSwitch* toggleDisplay() const { return _toggleDisplay; }
    QWidget* spacer() const { return _spacer; }
    platform::BitmapImage* chevronIcon() const { return _chevronIcon; }
    QWidget* borderLine() const { return _borderLine; }

Q_SIGNALS:
    void labelChanged();
    void valueChanged();
    void isCheckedChanged();
    void modeChanged();
    void valueStyleChanged();
    void labelStyleChanged();
    void isReadOnlyChanged();
    void maxCharsChanged();
    void softKeyboardTypeChanged();
    void autoCorrectChanged();
    void autoCapitalizeChanged();
    void returnKeyLabelChanged();

protected:
    void updateDisplayList(int width, int height) override;
    void styleChanged(const QString& name) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    void applyPaddings();
    void applyTextFont();
    void applyInputHints();
    void showValue();
    void placeCaretAtEnd();
    void notePress(const QPoint& globalPos);
    void endPress(const QPoint& globalPos);

    QString _label;
    QVariant _value;
    bool _isChecked = false;
    int _mode = 0;
    QString _valueStyle = QStringLiteral("secondaryInfo");
    QString _labelStyle;
    bool _isReadOnly = false;
    int _maxChars = 0;
    QString _softKeyboardType = QStringLiteral("default");
    bool _autoCorrect = false;
    QString _autoCapitalize = QStringLiteral("none");
    QString _returnKeyLabel = QStringLiteral("default");

    bool _arranged = false;
    int _arrangedMode = 0;
    bool _pressing = false;
    QPoint _pressGlobal;

    platform::Label* _labelDisplay;
    platform::Label* _valueDisplay;
    QLineEdit* _textDisplay;
    platform::ToggleSwitch* _toggleDisplay;
    platform::UIComponent* _spacer;
    platform::BitmapImage* _chevronIcon;
    QWidget* _borderLine;
};
