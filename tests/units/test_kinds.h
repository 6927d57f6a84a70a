// Unit kinds of the unit framework's own tests, built exactly like the real
// kinds (a record that begins with ZorvUnit, part arrays, private state, a
// port table made with offsetof) but independent of them. They are linked
// into the class registry by the fixture, after each fresh initialisation.
//
//   AllPorts  every port kind, every apply-when, several signal types
//   Counter   one output: frame n of its life (from 1) in frame n
//   Copy      copies its input to its output and records every input frame
//   BusWriter adds its input into its bus output's target
//   BusReader copies its bus input's sum to its output (recorded), then clears it
//   InitTerm  init stores the param and fails for a negative one; term counts
// Every compute appends the unit's token to the compute log.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "back/back.h"
#include "core/front.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "ugens/kind.h"
#include "units/unit.h"
#include "zorv.h"

namespace zorv_test {

// Type ids no real kind has.
constexpr int32_t kAllPortsType = 0x7E570001;
constexpr int32_t kCounterType = 0x7E570002;
constexpr int32_t kCopyType = 0x7E570003;
constexpr int32_t kBusWriterType = 0x7E570004;
constexpr int32_t kBusReaderType = 0x7E570005;
constexpr int32_t kInitTermType = 0x7E570006;

// Port ids of the test kinds.
constexpr int32_t kIn = ZORV_PORT_INPUT;              // AllPorts: 3 parts, signed, 0.5 at creation
constexpr int32_t kAmplitude = ZORV_PORT_AMPLITUDE;   // unsigned, 32767/32768 at creation
constexpr int32_t kStartIn = ZORV_PORT_INPUT_A;       // unsigned, 0.25 at every start
constexpr int32_t kRawIn = ZORV_PORT_INPUT_B;         // raw, default 7 never applied
constexpr int32_t kFrequency = ZORV_PORT_FREQUENCY;   // frequency, 440 at creation
constexpr int32_t kHalfLife = ZORV_PORT_HALF_LIFE;    // half-life, 0.1 s at creation
constexpr int32_t kFilter = ZORV_PORT_INPUT_C;        // filter frequency, 440 at creation
constexpr int32_t kRamp = ZORV_PORT_RAMP_TIME;        // variable, ramp time, 1 s at creation and start
constexpr int32_t kPhase = ZORV_PORT_PHASE;           // variable, signed, -0.5 at creation
constexpr int32_t kOut = ZORV_PORT_OUTPUT;            // AllPorts: 2 parts, 0.125 at every start
constexpr int32_t kMonoQueue = ZORV_PORT_DATA_QUEUE;  // unsigned, default 1.0
constexpr int32_t kStereoQueue = 0x7E5700D2;          // signed, default 2.0
constexpr int32_t kTable = ZORV_PORT_TABLE;
constexpr int32_t kBusIn = ZORV_PORT_BUS_IN;
constexpr int32_t kBusOut = ZORV_PORT_BUS_OUT;
constexpr int32_t kMissingPort = 0x7E57FFFF;          // no test kind has it

constexpr int kHistoryFrames = 16 * ZORV_TICK_FRAMES;

// ---- The compute log ----------------------------------------------------------

inline int32_t gComputeLog[4096];
inline int gComputeLogCount = 0;
inline int gTermCalls = 0;

inline void LogCompute(ZorvUnit* unit) {
    if (gComputeLogCount < static_cast<int>(std::size(gComputeLog))) {
        gComputeLog[gComputeLogCount++] = unit->zvu_Thing.zvt_Token;
    }
}
inline std::vector<int32_t> ComputeLog() { return {gComputeLog, gComputeLog + gComputeLogCount}; }
inline void ClearComputeLog() { gComputeLogCount = 0; }

// ---- AllPorts -------------------------------------------------------------------

struct AllPortsUnit {
    ZorvUnit unit;
    ZorvInputPart in[3];
    ZorvInputPart amplitude[1];
    ZorvInputPart startIn[1];
    ZorvInputPart rawIn[1];
    ZorvInputPart frequency[1];
    ZorvInputPart halfLife[1];
    ZorvInputPart filter[1];
    ZorvVariablePart ramp[1];
    ZorvVariablePart phase[1];
    ZorvOutputPart out[2];
    ZorvQueuePort monoQueue;
    ZorvQueuePort stereoQueue;
    ZorvTablePort table;
    ZorvBusInputPart busIn[1];
    ZorvBusOutputPart busOut[1];
    int32_t computed;
};

inline void ComputeAllPorts(ZorvUnit* unit) {
    reinterpret_cast<AllPortsUnit*>(unit)->computed += 1;
    LogCompute(unit);
}

inline const ZorvPortDesc kAllPortsPorts[] = {
    ZVU_Port(kIn, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 3, offsetof(AllPortsUnit, in), 0.5f, ZV_APPLY_AT_CREATE),
    ZVU_Port(kAmplitude, ZV_PORT_INPUT, ZV_SIGNAL_UNSIGNED, 1, offsetof(AllPortsUnit, amplitude), kFullScale,
             ZV_APPLY_AT_CREATE),
    ZVU_Port(kStartIn, ZV_PORT_INPUT, ZV_SIGNAL_UNSIGNED, 1, offsetof(AllPortsUnit, startIn), 0.25f,
             ZV_APPLY_AT_START),
    ZVU_Port(kRawIn, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(AllPortsUnit, rawIn), 7.0f, ZV_APPLY_NEVER),
    ZVU_Port(kFrequency, ZV_PORT_INPUT, ZV_SIGNAL_FREQUENCY, 1, offsetof(AllPortsUnit, frequency), 440.0f,
             ZV_APPLY_AT_CREATE),
    ZVU_Port(kHalfLife, ZV_PORT_INPUT, ZV_SIGNAL_HALF_LIFE, 1, offsetof(AllPortsUnit, halfLife), 0.1f,
             ZV_APPLY_AT_CREATE),
    ZVU_Port(kFilter, ZV_PORT_INPUT, ZV_SIGNAL_FILTER_FREQUENCY, 1, offsetof(AllPortsUnit, filter), 440.0f,
             ZV_APPLY_AT_CREATE),
    ZVU_Port(kRamp, ZV_PORT_VARIABLE, ZV_SIGNAL_RAMP_TIME, 1, offsetof(AllPortsUnit, ramp), 1.0f,
             ZV_APPLY_AT_CREATE | ZV_APPLY_AT_START),
    ZVU_Port(kPhase, ZV_PORT_VARIABLE, ZV_SIGNAL_SIGNED, 1, offsetof(AllPortsUnit, phase), -0.5f,
             ZV_APPLY_AT_CREATE),
    ZVU_Port(kOut, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 2, offsetof(AllPortsUnit, out), 0.125f, ZV_APPLY_AT_START),
    ZVU_Port(kMonoQueue, ZV_PORT_QUEUE, ZV_SIGNAL_UNSIGNED, 1, offsetof(AllPortsUnit, monoQueue), 1.0f),
    ZVU_Port(kStereoQueue, ZV_PORT_QUEUE, ZV_SIGNAL_SIGNED, 1, offsetof(AllPortsUnit, stereoQueue), 2.0f),
    ZVU_Port(kTable, ZV_PORT_TABLE, ZV_SIGNAL_SIGNED, 1, offsetof(AllPortsUnit, table)),
    ZVU_Port(kBusIn, ZV_PORT_BUS_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(AllPortsUnit, busIn)),
    ZVU_Port(kBusOut, ZV_PORT_BUS_OUTPUT, ZV_SIGNAL_SIGNED, 1, offsetof(AllPortsUnit, busOut)),
};
inline ZorvUnitClass gTestClassAllPorts = ZVU_Class<AllPortsUnit>(kAllPortsType, kAllPortsPorts, &ComputeAllPorts);

// ---- Counter --------------------------------------------------------------------

struct CounterUnit {
    ZorvUnit unit;
    ZorvOutputPart out[1];
    int32_t computed;
};

// Frame n of the unit's running life (counted from 1) holds n.
inline void ComputeCounter(ZorvUnit* unit) {
    auto* self = reinterpret_cast<CounterUnit*>(unit);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        self->out[0].zvo_Values[i] = static_cast<float>(self->computed * ZORV_BLOCK + i + 1);
    }
    self->computed += 1;
    LogCompute(unit);
}

inline const ZorvPortDesc kCounterPorts[] = {
    ZVU_Port(kOut, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 1, offsetof(CounterUnit, out)),
};
inline ZorvUnitClass gTestClassCounter = ZVU_Class<CounterUnit>(kCounterType, kCounterPorts, &ComputeCounter);

// ---- Copy -------------------------------------------------------------------------

struct CopyUnit {
    ZorvUnit unit;
    ZorvInputPart in[1];
    ZorvOutputPart out[1];
    int32_t recorded;
    float history[kHistoryFrames];  // every input frame read, in order
};

inline void ComputeCopy(ZorvUnit* unit) {
    auto* self = reinterpret_cast<CopyUnit*>(unit);
    const float* block = ZVU_Block(self->in[0]);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        self->out[0].zvo_Values[i] = block[i];
        if (self->recorded < kHistoryFrames) self->history[self->recorded++] = block[i];
    }
    LogCompute(unit);
}

inline const ZorvPortDesc kCopyPorts[] = {
    ZVU_Port(kIn, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(CopyUnit, in)),
    ZVU_Port(kOut, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(CopyUnit, out)),
};
inline ZorvUnitClass gTestClassCopy = ZVU_Class<CopyUnit>(kCopyType, kCopyPorts, &ComputeCopy);

// ---- Bus writer and bus reader -------------------------------------------------------

struct BusWriterUnit {
    ZorvUnit unit;
    ZorvInputPart in[1];
    ZorvBusOutputPart busOut[1];
};

inline void ComputeBusWriter(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BusWriterUnit*>(unit);
    const float* block = ZVU_Block(self->in[0]);
    float* target = ZVU_Target(self->busOut[0]);
    for (int i = 0; i < ZORV_BLOCK; ++i) target[i] += block[i];
    LogCompute(unit);
}

inline const ZorvPortDesc kBusWriterPorts[] = {
    ZVU_Port(kIn, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(BusWriterUnit, in)),
    ZVU_Port(kBusOut, ZV_PORT_BUS_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(BusWriterUnit, busOut)),
};
inline ZorvUnitClass gTestClassBusWriter =
    ZVU_Class<BusWriterUnit>(kBusWriterType, kBusWriterPorts, &ComputeBusWriter);

struct BusReaderUnit {
    ZorvUnit unit;
    ZorvBusInputPart busIn[1];
    ZorvOutputPart out[1];
    int32_t recorded;
    float history[kHistoryFrames];  // every sum read, in order
};

inline void ComputeBusReader(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BusReaderUnit*>(unit);
    float* sum = self->busIn[0].zvb_Sum;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        self->out[0].zvo_Values[i] = sum[i];
        if (self->recorded < kHistoryFrames) self->history[self->recorded++] = sum[i];
        sum[i] = 0.0f;
    }
    LogCompute(unit);
}

inline const ZorvPortDesc kBusReaderPorts[] = {
    ZVU_Port(kBusIn, ZV_PORT_BUS_INPUT, ZV_SIGNAL_RAW, 1, offsetof(BusReaderUnit, busIn)),
    ZVU_Port(kOut, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(BusReaderUnit, out)),
};
inline ZorvUnitClass gTestClassBusReader =
    ZVU_Class<BusReaderUnit>(kBusReaderType, kBusReaderPorts, &ComputeBusReader);

// ---- InitTerm ------------------------------------------------------------------------

constexpr int32_t kInitFailure = ZORV_ERR_OUT_OF_RANGE;  // -84

struct InitTermUnit {
    ZorvUnit unit;
    ZorvOutputPart out[1];
    int32_t param;
};

inline int InitInitTerm(ZorvUnit* unit, int param) {
    if (param < 0) return kInitFailure;
    reinterpret_cast<InitTermUnit*>(unit)->param = param;
    return 0;
}
inline int TermInitTerm(ZorvUnit*) {
    gTermCalls += 1;
    return 0;
}
inline void ComputeInitTerm(ZorvUnit* unit) { LogCompute(unit); }

inline const ZorvPortDesc kInitTermPorts[] = {
    ZVU_Port(kOut, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 1, offsetof(InitTermUnit, out)),
};
inline ZorvUnitClass gTestClassInitTerm =
    ZVU_Class<InitTermUnit>(kInitTermType, kInitTermPorts, &ComputeInitTerm, &InitInitTerm, &TermInitTerm);

// Links every test kind into the registry; only after a fresh initialisation
// (a class linked twice would close the chain into a loop).
inline void RegisterTestKinds() {
    for (ZorvUnitClass* cls : {&gTestClassAllPorts, &gTestClassCounter, &gTestClassCopy, &gTestClassBusWriter,
                               &gTestClassBusReader, &gTestClassInitTerm}) {
        cls->zvc_Next = gZorvFront.zvf_Classes;
        gZorvFront.zvf_Classes = cls;
    }
}

// ---- Fixture and helpers ------------------------------------------------------------

// An initialised engine with the test kinds registered; the frame rate is
// still 0 until a test starts the engine.
class UnitKindsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterTestKinds();
        ClearComputeLog();
        gTermCalls = 0;
    }
};

// The same, started in non-real-time mode at 44100 frames per second.
class StartedUnitsTest : public UnitKindsTest {
protected:
    void SetUp() override {
        UnitKindsTest::SetUp();
        StartNonRealTime();
    }
};

template <typename Record>
Record* RecordOf(int32_t token) {
    return reinterpret_cast<Record*>(UnitOf(token));
}

// Computes ticks as the back does, one at a time.
inline void RunTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) ZorvS_Tick(nullptr, nullptr);
}

// A port value through the public read; exact, since ports hold floats.
inline float PortValue(int32_t token, int32_t portId, int32_t part = 0) {
    return static_cast<float>(Zorv_GetPort(token, portId, part));
}

// Runs one call frame, so that records the back has handed back are released.
inline void Collect() { EXPECT_EQ(Zorv_CheckEngineErrors(), 0); }

// Completes the release of deleted units: the tick lets the back give them
// up, and the no-op stop of a stopped bystander returns a record behind them
// (the front takes a returned record only once a later one is returned),
// so that the collection frees them.
inline void ReleaseDeleted(int32_t bystander) {
    EXPECT_EQ(Zorv_StopUnit(bystander), 0);
    RunTicks(1);
    Collect();
}

// Every input frame a copy unit has read (or every sum a bus reader has read).
template <typename Record>
std::vector<float> HistoryOf(int32_t token) {
    const Record* self = RecordOf<Record>(token);
    return {self->history, self->history + self->recorded};
}

// Sets a copy or bus writer's input and applies it with one tick.
inline void SetAndTick(int32_t token, int32_t portId, double value) {
    EXPECT_EQ(Zorv_SetPort(token, portId, 0, value), 0);
    RunTicks(1);
}

}  // namespace zorv_test
