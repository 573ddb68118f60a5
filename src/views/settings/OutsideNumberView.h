#pragma once

#include "viewModels/OutsideNumberViewData.h"
#include "views/BaseView.h"

#include <QVariant>
#include <memory>

class ConfigItem;
class ContactNumber;
class TelephoneNumberValidator;

namespace platform {
class Button;
class Label;
}

// The editor of one outside number. It edits a copy of the entry it is given, so that leaving it
// by Back (or the device's back key) changes nothing; Save checks the number and hands the copy
// back to the profile screen, and the delete row hands back no number. What it hands back is an
// OutsideNumberViewData with the entry's index; leaving without either hands back nothing.
class OutsideNumberView : public BaseView {
    Q_OBJECT
public:
    // Longer than any dialable number with its pauses and codes.
    static constexpr int MAX_NUMBER_CHARS = 40;
    static constexpr int MAX_LABEL_CHARS = 50;

    OutsideNumberView();
    ~OutsideNumberView() override;

    void Back();
    void Save();
    void Delete();

    QVariant createReturnObject() override { return _returned; }

    OutsideNumberViewDataPtr viewData() const { return _viewData; }
    // The entry being edited: a copy of the one given.
    ContactNumber* editedNumber() const { return _copy; }

    ConfigItem* cfgNumber() const { return _cfgNumber; }
    ConfigItem* cfgLabel() const { return _cfgLabel; }
    ConfigItem* cfgDelete() const { return _cfgDelete; }
    platform::Label* numberError() const { return _numberError; }
    platform::Button* btnBack() const { return _btnBack; }
    platform::Button* btnSave() const { return _btnSave; }

private:
    void takeData();
    void handBack(ContactNumber* number);

    OutsideNumberViewDataPtr _viewData;
    ContactNumber* _copy;
    QVariant _returned;
    std::unique_ptr<TelephoneNumberValidator> _validator;
    ConfigItem* _cfgNumber;
    ConfigItem* _cfgLabel;
    ConfigItem* _cfgDelete;
    platform::Label* _numberError;
    QWidget* _numberNote;
    platform::Button* _btnBack;
    platform::Button* _btnSave;
};
