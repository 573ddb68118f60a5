/*
 * Edits one outside number, with its label, on a private copy and hands the outcome to whoever
 * opened the screen. takeData() fills the copy from the view data passed in, the bound rows edit
 * it, and Save() validates it before handBack() wraps a fresh duplicate and pops the screen.
 * Delete() takes the same way with no number, while Back() pops without handing anything back. The
 * item index travels unchanged through the screen, so the receiver can tell which entry is meant.
 */
#include "views/settings/OutsideNumberView.h"

#include "Main.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "dto/ContactNumber.h"
#include "logging/LogHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/VerticalLayout.h"
#include "validators/TelephoneNumberValidator.h"
#include "views/settings/SettingsControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpacerItem>

using platform::DesignMetrics;

// The rows are bound to _copy, not to the number passed in, so typing changes nothing outside this
// screen until a result is handed back.
OutsideNumberView::OutsideNumberView()
    : _copy(new ContactNumber(this)), _validator(std::make_unique<TelephoneNumberValidator>()),
      _cfgNumber(SettingsControls::row("cfgNumber", ConfigItemMode::TextBox, "OutsideNumber_Number")),
      _cfgLabel(SettingsControls::row("cfgLabel", ConfigItemMode::TextBox, "OutsideNumber_Label")),
      _cfgDelete(SettingsControls::row("cfgDelete", ConfigItemMode::Button, "OutsideNumber_Delete")),
      _numberError(new platform::Label), _numberNote(new QWidget),
      _btnBack(SettingsControls::backButton(this, [this] { Back(); })),
      _btnSave(SettingsControls::actionButton("btnSave", "Settings_Save", this, [this] { Save(); })) {
    setObjectName(QStringLiteral("OutsideNumberView"));
    setTitle(SettingsControls::text("OutsideNumber"));
    setTabBarVisible(false);
    setNavigationContent({_btnBack});
    setActionContent({_btnSave});

    _cfgNumber->setMaxChars(MAX_NUMBER_CHARS);
    _cfgNumber->setSoftKeyboardType(QStringLiteral("phone"));
    _cfgNumber->setReturnKeyLabel(QStringLiteral("next"));
    _cfgLabel->setMaxChars(MAX_LABEL_CHARS);
    _cfgLabel->setReturnKeyLabel(QStringLiteral("done"));
    SettingsControls::bind(_cfgNumber, "Number", [this] { return _copy; });
    SettingsControls::bind(_cfgLabel, "Label", [this] { return _copy; });
    contentLayout()->addWidget(_cfgNumber);

    // The validator's message under the number, taking room only while it shows.
    _numberError->setObjectName(QStringLiteral("cfgNumberError"));
    _numberError->setStyleName(QStringLiteral("itemRow error"));
    _numberError->setMaxDisplayedLines(0);
    // The label's own padding is removed because the layout around it sets the margins.
    _numberError->setStyle(QStringLiteral("paddingTop"), 0);
    _numberError->setStyle(QStringLiteral("paddingBottom"), 0);
    _numberError->setStyle(QStringLiteral("fontSize"), 24);
    auto* note = new platform::VerticalLayout(_numberNote);
    note->setPaddings(DesignMetrics::px(30), DesignMetrics::px(10), DesignMetrics::px(30), DesignMetrics::px(10));
    note->setCrossAlign(platform::BoxLayout::Align::Justify);
    note->addWidget(_numberError);
    // The container is hidden rather than the label alone, since its layout margins would
    // otherwise still take up room.
    _numberNote->hide();
    contentLayout()->addWidget(_numberNote);

    contentLayout()->addWidget(_cfgLabel);
    _cfgDelete->setLabelStyle(QStringLiteral("error"));
    _cfgDelete->setIsReadOnly(true);
    _cfgDelete->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Delete(); }, this);
    contentLayout()->addItem(new QSpacerItem(0, DesignMetrics::px(40), QSizePolicy::Minimum, QSizePolicy::Fixed));
    contentLayout()->addWidget(_cfgDelete);
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Return moves from the number to the label, and from the label it saves, just as the button
    // does.
    connect(_cfgNumber->textDisplay(), &QLineEdit::returnPressed, this, [this] { _cfgLabel->textDisplay()->setFocus(); });
    connect(_cfgLabel->textDisplay(), &QLineEdit::returnPressed, this, [this] { Save(); });

    // The passed data is read once the screen has been created, not in the constructor.
    addEventListener(CREATION_COMPLETE, [this](platform::Event&) { takeData(); }, this);
}

OutsideNumberView::~OutsideNumberView() = default;

// Accepts three cases: an existing number is copied into the fields, view data without a number
// leaves them as the new copy has them, and missing view data is logged and replaced by an empty
// one with index -1. After this _viewData is not null.
void OutsideNumberView::takeData() {
    _viewData = data().value<OutsideNumberViewDataPtr>();
    if (!_viewData) {
        LogHelper::error(QStringLiteral("OutsideNumberView.takeData: opened without an outside number"));
        _viewData = std::make_shared<OutsideNumberViewData>(nullptr, -1);
    }
    if (ContactNumber* given = _viewData->outsideNumber()) OutsideNumberViewData::copyNumber(*given, *_copy);
    SettingsControls::show(_cfgNumber, "Number", _copy);
    SettingsControls::show(_cfgLabel, "Label", _copy);
}

void OutsideNumberView::Save() {
    // Focus is taken from the field before the copy is read, so whatever a row does on losing
    // focus is done by then. A widget outside this screen keeps its focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    const ValidationResultEvent outcome = _validator->validate(_copy->Number());
    // An invalid number keeps the screen open with the validator's message and hands nothing back.
    // Only the number is checked; the label is taken as typed.
    if (outcome.type() == QString::fromLatin1(ValidationResultEvent::INVALID)) {
        _numberError->setText(outcome.message());
        _numberNote->show();
        return;
    }
    // Removes a message left by an earlier failed attempt.
    _numberNote->hide();
    // The number as the server should keep it: the blanks typed around it are no part of it.
    _copy->setNumber(_copy->Number().trimmed());
    handBack(_copy);
}

// Skips validation, so a half-typed or invalid number does not stand in the way of deleting the
// entry.
void OutsideNumberView::Delete() { handBack(nullptr); }

// A null number means deletion. For the entry at index 2, Save() returns an edited number with
// index 2, and Delete() returns no number with index 2.
void OutsideNumberView::handBack(ContactNumber* number) {
    // The index falls back to -1 if this runs before takeData() has set the view data.
    const int index = _viewData ? _viewData->itemIndex() : -1;
    auto returned = std::make_shared<OutsideNumberViewData>(nullptr, index);
    if (number) {
        // Owned by what is handed back, since this screen goes once popped.
        auto* edited = new ContactNumber(returned.get());
        // A duplicate is needed because _copy is a child of this screen and is destroyed with it.
        OutsideNumberViewData::copyNumber(*number, *edited);
        returned->setOutsideNumber(edited);
    }
    // Set before the pop, so that the result is already in place when the screen is taken off.
    _returned = QVariant::fromValue(returned);
    Main::Instance().PopViewFromActiveTab(0);
}

// Leaves _returned untouched; the edits in _copy are dropped without a prompt.
void OutsideNumberView::Back() { Main::Instance().PopViewFromActiveTab(0); }
