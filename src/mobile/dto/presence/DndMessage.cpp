/*
 * Fills a message entry directly in storage, so construction emits no signals.
 */
#include "dto/presence/DndMessage.h"

DndMessage::DndMessage(int number, const QString& name, QObject* parent) : QObject(parent) {
    _Number = number;
    _Name = name;
}
