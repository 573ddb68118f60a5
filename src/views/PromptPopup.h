#pragma once

#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"
#include "validators/Validator.h"

#include <QPointer>
#include <QVariantList>
#include <memory>
#include <optional>

class PromptReturnEvent;
class QLineEdit;

namespace platform {
class ArrayCollection;
class Button;
class Label;
class List;
class View;
} // namespace platform
class PopUpMessage;

// A pick list (state "list") or a text entry (state "text"), opened modally over the screen
// shown. When it has finished closing it raises "return" (a PromptReturnEvent: selectedItem for
// a picked row, returnValue for a confirmed text), else "cancel" (cancel control, Back key, a tap
// outside the popup). A prompt that never finds a screen to open over raises "return" with
// neither field set (selectedItem -1, returnValue null), so that whoever waits for it hears that
// nothing was chosen.
class PromptPopup : public platform::PopUp {
    Q_OBJECT
public:
    static inline const QString RETURN = QStringLiteral("return");
    static inline const QString CANCEL = QStringLiteral("cancel");
    static inline const QString STATE_LIST = QStringLiteral("list");
    static inline const QString STATE_TEXT = QStringLiteral("text");
    // Design pixels: a row of the list, and the room the popup adds to its parts' heights (the
    // gaps between title, message, entry or list and buttons; the box's paddings come on top).
    static constexpr int ROW_HEIGHT = 90;
    static constexpr int EXTRA_HEIGHT = 60;
    static constexpr int TITLE_GAP = 12;

    explicit PromptPopup(QWidget* parent = nullptr);
    ~PromptPopup() override;

    // The answer, once the user picked or confirmed; raised after the close.
    PromptReturnEvent* returnEvent() const { return _returnEvent.get(); }
    QString Title;
    QString Message;
    // The soft keyboard of the text entry: "default", "number", "phone", "email" or "url".
    QString KeyboardType = QStringLiteral("default");
    // The text entry must not be empty before the prompt returns.
    bool IsRequired = false;
    platform::ArrayCollection* ItemList() const { return _itemList; }

    QString currentState() const { return _state; }
    platform::View* activeView() const { return _activeView; }

    // Opens the prompt over the screen shown: list mode over items, text mode with no items.
    void show(const std::optional<QVariantList>& items, const QString& message = QString(),
              const QString& title = QString());
    void close();
    void center();

    platform::Label* lblTitle() const { return _lblTitle; }
    platform::Label* lblMessage() const { return _lblMessage; }
    // The message's part: it scrolls when the box cannot show all of it.
    PopUpMessage* messageArea() const { return _messageArea; }
    platform::List* listControl() const { return _listControl; }
    QLineEdit* txtValue() const { return _txtValue; }
    platform::Button* lblConfirm() const { return _lblConfirm; }
    platform::Button* lblCancel() const { return _lblCancel; }

    // Confirms the text entry as the confirm control and Enter do.
    void confirmText();
    // The plain required-value check of the text entry: an empty entry fails it.
    Validator& promptValidator() { return _promptValidator; }
    // The height of the soft keyboard now on screen, in design pixels.
    static double keyboardHeight();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> parts() const;
    QRect placement() const;
    void layoutParts();
    void onOpenComplete();
    void onCloseComplete();
    void pick(int index);

    std::unique_ptr<PromptReturnEvent> _returnEvent;
    QString _state = STATE_TEXT;
    QPointer<platform::View> _activeView;
    platform::ArrayCollection* _itemList;
    platform::Label* _lblTitle;
    platform::Label* _lblMessage;
    PopUpMessage* _messageArea;
    platform::List* _listControl;
    QLineEdit* _txtValue;
    platform::UIComponent* _buttonRow;
    platform::Button* _lblConfirm;
    platform::Button* _lblCancel;
    platform::EventDispatcher::ListenerId _closeListener = 0;
    Validator _promptValidator;
};
