#include "dto/ContactRecord.h"

ContactRecord::ContactRecord(QObject* parent) : QObject(parent) {}
