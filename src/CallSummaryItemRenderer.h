#pragma once

#include "formatters/CallDateFormatter.h"
#include "formatters/FallbackFormatter.h"
#include "platform/ui/ItemRenderer.h"

#include <QPointer>

class CallSummary;
class ContactSummary;
class NotificationViewNavigator;
namespace platform {
class BitmapImage;
class Button;
class Label;
} // namespace platform

// A row of the call history: the call's direction (missed calls in red), the other party, the
// number, when the call started and a call-back button. A tap on the row opens the party's card
// on the contacts tab; the button calls the party back, on the user's desk number when the party
// is a colleague.
class CallSummaryItemRenderer : public platform::ItemRenderer {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 118;

    explicit CallSummaryItemRenderer(QWidget* parent = nullptr);

    // Settings of the list that hosts the row.
    bool ShowInfoButton = true;
    // The tab the card returns to; none: the tab current at the tap.
    QPointer<NotificationViewNavigator> ReturnTab;

    CallSummary* call() const;
    platform::BitmapImage* imgCallType() const { return _imgCallType; }
    platform::Label* nameLabel() const { return _lblName; }
    platform::Label* numberLabel() const { return _lblNumber; }
    platform::Label* dateLabel() const { return _lblDate; }
    platform::Button* btnInfo() const { return _btnInfo; }

    // The two actions, as the row's taps run them.
    void callBack();
    void openContactCard();

    CallDateFormatter dateFormatter;
    FallbackFormatter nameFormatter;

protected:
    void dataChanged() override;
    void stateChanged(const QString& oldState, const QString& newState) override;
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dial(const QString& number, ContactSummary* contact);

    platform::BitmapImage* _imgCallType;
    platform::Label* _lblName;
    platform::Label* _lblNumber;
    platform::Label* _lblDate;
    platform::Button* _btnInfo;
    // While a call-back waits for the party's numbers.
    QPointer<CallSummary> _callingBack;
    QPointer<ContactSummary> _callContact;
};
