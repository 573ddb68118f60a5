#pragma once

// Makes the contact, call, chat and presence records known to the JSON reader and writer (their
// list types and object factories) and to the stored-object serializer (their type tags). The
// start-up calls it before anything is read; the records' own factories call it too, so a reply
// read first is read right. Calling it again does nothing.
class RecordTypes {
public:
    RecordTypes() = delete;

    static void registerAll();
};
