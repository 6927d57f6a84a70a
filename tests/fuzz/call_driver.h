// Turns a stream of bytes into engine calls on the engine of this process:
// every exported call that acts on things, with real and junk kinds, ports
// and parts, offsets near 2^31, NaN and infinite values, stale and made-up
// tokens, past and future ticks, and floods that fill the front-to-back
// FIFO, renders, queries, and changes of the dispatch path. The same driver
// serves the call-sequence fuzz target (bytes from the fuzzer) and the soak
// benchmark (bytes from a seeded generator).
//
// It keeps a shadow model of what no timing decides (which tokens are live
// and of which kind, the priorities set, the errors of bad tokens, ports,
// parts and arguments, the counts), checks every result against it and
// aborts on a difference. It can also write down everything a call shows
// (its result, rendered frames, every port part of every live unit) or
// compare that with what an earlier run of the same input wrote down, so
// that one input run on two dispatch paths must show the same values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct ZorvUnitClass;

namespace zorv_fuzz {

// The input, read front to back; past its end every read gives 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return position_ >= size_; }
    size_t Position() const { return position_; }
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
    // Lets the input change the dispatch path between calls (units created
    // afterwards compute on the new one).
    bool switchPaths = false;
    // What each call shows: written down here when `compare` is null, else
    // compared with it.
    std::vector<uint64_t>* record = nullptr;
    const std::vector<uint64_t>* compare = nullptr;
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
    int32_t DeleteToken(int32_t token);
    int32_t Flood(Bytes& in);

    int32_t CreateCall(Bytes& in);
    int32_t PortCall(Bytes& in);
    int32_t RunCall(Bytes& in);
    int32_t DataCall(Bytes& in);
    int32_t QueueCall(Bytes& in);
    int32_t TimeCall(Bytes& in);
    int32_t RenderCall(Bytes& in);
    int32_t QueryCall(Bytes& in);

    // ---- The shadow model ----
    struct Thing {
        int32_t type;              // 0 unit (or circuit), 1 sample, 2 envelope, 3 table
        const ZorvUnitClass* cls;  // null for a circuit and for data
        int32_t priority;
    };
    const Thing* LiveUnit(int32_t token) const;
    void Created(int32_t token, int32_t type, const ZorvUnitClass* cls, const char* call);
    // The error a port call must give for this unit, port and part before it
    // acts (0: none of the lookup errors); the part is not checked when
    // checkPart is false.
    int32_t LookupError(int32_t unit, int32_t port, int32_t part, uint32_t mask, bool checkPart) const;
    void Expect(bool holds, const char* call, int32_t result, const char* what) const;
    void ExpectLookup(int32_t expected, int32_t result, const char* call) const;

    // ---- What a call shows, for the comparison of two runs ----
    void Show(uint64_t value, const char* what);
    void ShowFloat(float value, const char* what);
    void ShowPorts();

    DriverOptions options_;
    std::array<int32_t, kSlots> slots_{};
    std::array<int32_t, kStale> stale_{};
    int staleNext_ = 0;
    std::vector<int32_t> typeIds_;
    std::vector<int32_t> portIds_;
    std::vector<int16_t> shorts_;
    std::vector<double> doubles_;
    std::map<int32_t, Thing> live_;
    size_t shown_ = 0;
    int64_t calls_ = 0;
    int64_t failures_ = 0;
};

}  // namespace zorv_fuzz
