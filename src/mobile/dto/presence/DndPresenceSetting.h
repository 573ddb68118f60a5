#pragma once

#include "dto/presence/BasePresenceSetting.h"

// Do-not-disturb with its message. MessageNo 0 with Prompt asks for the message each time the
// profile is applied; -1 goes with State false (do-not-disturb off).
class DndPresenceSetting : public BasePresenceSetting {
    Q_OBJECT

public:
    Q_INVOKABLE explicit DndPresenceSetting(QObject* parent = nullptr);

    RECORD_PROPERTY(bool, State)
    RECORD_PROPERTY(int, MessageNo)
    RECORD_PROPERTY(bool, Prompt)
};
