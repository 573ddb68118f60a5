#pragma once

#include "platform/ui/SkinnableContainer.h"

#include <QPointer>

namespace platform {

class Stage;

// A popup laid over the application window: open(owner) puts it on the owner's Stage, above the
// content and any popup already open (several may be open, the latest on top); close() takes it
// away. Opening and closing complete on the next turn, when PopUpEvent::OPEN and
// PopUpEvent::CLOSE (with the commit flag and data given to close) are raised; after "close" a
// popup that deletes itself on close (the default) is deleted on the following turn, so a
// closed popup is never reused.
//
// Geometry is in stage coordinates: size and place it with resize()/move() (ownerRect() gives
// the owner's place on the stage); until it is sized it takes its measured size when it opens.
// A modal popup lies over a mask that covers the whole stage, takes every tap meant for the
// content beneath and is drawn in the styles modalTransparencyColor at modalTransparency.
//
// Optional closing, active from open() until close():
//  - closeOnBackKey: the back key closes the popup when it is the topmost open popup; the key is
//    then handled (preventDefault, propagation stopped) so the screen beneath is not popped.
//    Listeners registered on the stage before the popup opened see the key first.
//  - closeOnTap: Anywhere closes on any tap on the stage (the popup included); Outside closes on
//    a tap outside the tap region (the popup itself unless another widget is given).
// Both close with commit false.
class PopUp : public SkinnableContainer {
    Q_OBJECT
public:
    enum class TapClose { Never, Anywhere, Outside };

    explicit PopUp(QWidget* parent = nullptr);
    ~PopUp() override;

    // Opens over owner (a widget on a stage); with no owner, or one on no stage, nothing happens
    // and nothing is raised. Opening an open popup does nothing.
    void open(QWidget* owner, bool modal = false);
    void close(bool commit = false, const QVariant& data = {});

    bool isOpen() const { return _state != State::Closed; }  // from open() until the close completes
    bool isOpening() const { return _state == State::Opening; }
    bool isClosing() const { return _state == State::Closing; }
    bool isModal() const { return _modal; }
    QWidget* owner() const { return _owner; }
    QRect ownerRect() const;  // the owner's rectangle in stage coordinates
    Stage* popUpStage() const { return _stage; }

    bool closeOnBackKey() const { return _closeOnBack; }
    void setCloseOnBackKey(bool close) { _closeOnBack = close; }
    TapClose closeOnTap() const { return _tapClose; }
    void setCloseOnTap(TapClose mode, QWidget* region = nullptr);
    bool deleteOnClose() const { return _deleteOnClose; }
    void setDeleteOnClose(bool deleteOnClose) { _deleteOnClose = deleteOnClose; }

    QString getCurrentSkinState() const override;

private:
    enum class State { Closed, Opening, Open, Closing };
    void completeOpen();
    void completeClose();
    void listenToStage();
    void stopListeningToStage();

    State _state = State::Closed;
    bool _modal = false;
    QPointer<QWidget> _owner;
    QPointer<Stage> _stage;
    QPointer<QWidget> _mask;
    bool _closeOnBack = false;
    TapClose _tapClose = TapClose::Never;
    QPointer<QWidget> _tapRegion;
    bool _deleteOnClose = true;
    bool _commit = false;
    QVariant _closeData;
    EventDispatcher::ListenerId _keyListener = 0;
    EventDispatcher::ListenerId _tapListener = 0;
};

} // namespace platform
