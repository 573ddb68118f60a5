#pragma once

// The kind of transfer the softphone call handler has pending (its TransferState).
class TransferStates {
public:
    TransferStates() = delete;

    static constexpr int None = 0;                       // contact rows offer dialling only here
    static constexpr int AwaitingBlindTransfer = 1;      // choosing the target of a blind transfer
    static constexpr int AwaitingAnnouncedTransfer = 2;  // choosing the target of an announced one
};
