// Turns a stream of bytes into engine calls on the engine of this process:
// every exported call that acts on things, with real and junk kinds, ports
// and parts, offsets near 2^31, NaN and infinite values, stale and made-up
// tokens, past and future ticks, and floods that fill the front-to-back
// FIFO. The same driver serves the call-sequence fuzz target (bytes from the
// fuzzer) and the soak benchmark (bytes from a seeded generator).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv_fuzz {

// The input, read front to back; past its end every read gives 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return position_ >= size_; }
    uint8_t U8() { return Empty() ? 0 : data_[position_++]; }
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64();

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

struct DriverOptions {
    // Any int32 tick (far future, wrapped past) when true; otherwise ticks
    // within a few thousand of now, so that no command waits for ever and
    // nothing the commands hold can pile up during a long run.
    bool anyTick = true;
};

class CallDriver {
public:
    explicit CallDriver(DriverOptions options = {});
    // Decodes one call from the input and makes it; returns the call's status.
    int32_t Step(Bytes& in);
    // Calls made so far, and how many of them returned a negative status.
    int64_t calls() const { return calls_; }
    int64_t failures() const { return failures_; }

private:
    static constexpr int kSlots = 32;
    static constexpr int kStale = 16;

    int32_t Token(Bytes& in);
    int32_t UnitType(Bytes& in);
    int32_t PortId(Bytes& in, int32_t unitToken);
    int32_t Part(Bytes& in);
    int32_t Tick(Bytes& in);
    int32_t Offset(Bytes& in);
    int32_t Count(Bytes& in, int32_t capacity);
    int32_t Size(Bytes& in);
    int32_t EmptySlot(Bytes& in, int32_t* slot);  // picks a slot and deletes what it holds
    int32_t Keep(int32_t slot, int32_t token);    // remembers a new token there
    int32_t Delete(int32_t slot);
    int32_t Flood(Bytes& in);

    int32_t CreateCall(Bytes& in);
    int32_t PortCall(Bytes& in);
    int32_t RunCall(Bytes& in);
    int32_t DataCall(Bytes& in);
    int32_t QueueCall(Bytes& in);
    int32_t TimeCall(Bytes& in);

    DriverOptions options_;
    std::array<int32_t, kSlots> slots_{};
    std::array<int32_t, kStale> stale_{};
    int staleNext_ = 0;
    std::vector<int32_t> typeIds_;
    std::vector<int32_t> portIds_;
    std::vector<int16_t> shorts_;
    std::vector<double> doubles_;
    int64_t calls_ = 0;
    int64_t failures_ = 0;
};

}  // namespace zorv_fuzz
