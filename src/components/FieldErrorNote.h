#pragma once

#include <QWidget>

class Validator;

namespace platform {
class Label;
}

// The message under a form field that its validator found invalid: hidden (taking no room) while
// the field is valid, the validator's message in the error style while it is not.
class FieldErrorNote : public QWidget {
    Q_OBJECT
public:
    explicit FieldErrorNote(const QString& name, QWidget* parent = nullptr);

    // Follows validator's outcomes from now on.
    void follow(Validator& validator);
    void showMessage(const QString& message);
    void clearMessage();
    platform::Label* label() const { return _label; }

private:
    platform::Label* _label;
};
