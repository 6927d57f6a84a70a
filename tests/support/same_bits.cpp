/*
 * Renders a patch on a chosen SIMD path and keeps the bits of what it produced, so that two
 * renders can be compared exactly. RenderOnPath runs a whole engine life, from Zorv_Initialize to
 * Zorv_Terminate, and at each tick records unit outputs, then what the afterTick hook adds through
 * KeepState, then the mix and the 16-bit frames. SameTrace walks two such traces side by side and
 * names the first difference. Values are matched by index alone, so both renders need the same
 * patch, tick count and hooks.
 */
#include "tests/support/same_bits.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <sstream>
#include <string>

#include "back/back.h"
#include "tests/support/units.h"
#include "units/unit.h"
#include "zorv.h"

namespace zorv_test {

// The position in `units`, not the token, is what trace labels carry as the unit number.
int32_t Patch::Unit(int32_t typeId, int32_t param) {
    const int32_t token = Zorv_CreateUnit(typeId, 0, param);
    EXPECT_GT(token, 0) << "unit of type " << typeId;
    units.push_back(token);
    return token;
}

void Patch::Set(int32_t unit, int32_t port, double value, int32_t part) {
    EXPECT_GE(Zorv_SetPort(unit, port, part, value), 0);
}

void Patch::Connect(int32_t from, int32_t to, int32_t port, int32_t fromPart, int32_t toPart) {
    EXPECT_GE(Zorv_ConnectUnits(from, ZORV_PORT_OUTPUT, fromPart, to, port, toPart), 0);
}

void Patch::StartAll() const {
    for (int32_t unit : units) EXPECT_EQ(Zorv_StartUnit(unit), 0);
}

namespace {
// Both vectors grow together, so one index finds a value and its label.
void Keep(Trace& trace, uint32_t bits, const TraceLabel& label) {
    trace.bits.push_back(bits);
    trace.labels.push_back(label);
}

// The units' output parts first, so that the first difference is named by
// the unit that makes it rather than by the mix it reaches.
void KeepUnits(Trace& trace, const Patch& patch, int tick) {
    // Looks up types just for units added since the last tick: with two known and three in the
    // patch, only the third is read.
    for (size_t u = trace.typeIds.size(); u < patch.units.size(); ++u) {
        trace.typeIds.push_back(UnitOf(patch.units[u])->zvu_Class->zvc_TypeId);
    }
    for (size_t u = 0; u < patch.units.size(); ++u) {
        // Each listed unit is read at every tick, so it must stay alive for the whole render.
        ZorvUnit* unit = UnitOf(patch.units[u]);
        const ZorvUnitClass* cls = unit->zvu_Class;
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            const ZorvPortDesc* port = &cls->zvc_Ports[p];
            if (port->zvp_Kind != ZV_PORT_OUTPUT) continue;
            for (int part = 0; part < port->zvp_NumParts; ++part) {
                const float* values = ZVU_PartAt<ZorvOutputPart>(unit, port, part)->zvo_Values;
                for (int i = 0; i < ZORV_BLOCK; ++i) {
                    // Comparing bits tells 0.0 from -0.0 and lets a NaN match an identical NaN,
                    // which float equality would not.
                    Keep(trace, std::bit_cast<uint32_t>(values[i]),
                         {tick, TraceSource::Unit, static_cast<int32_t>(u), port->zvp_Id, part, i});
                }
            }
        }
    }
}

void KeepMix(Trace& trace, int tick, const int16_t* frames) {
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        Keep(trace, std::bit_cast<uint32_t>(gZorvBack.mixLeft[i]), {tick, TraceSource::MixLeft, -1, 0, 0, i});
    }
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        Keep(trace, std::bit_cast<uint32_t>(gZorvBack.mixRight[i]), {tick, TraceSource::MixRight, -1, 0, 0, i});
    }
    for (int i = 0; i < 2 * ZORV_TICK_FRAMES; ++i) {
        // Going through uint16_t stops sign extension, so -1 is kept as 0xFFFF; Value casts back
        // to int16_t to print it.
        Keep(trace, static_cast<uint16_t>(frames[i]), {tick, TraceSource::Frames, -1, 0, 0, i});
        // Widened to int, a sample of -32768 counts as a peak of 32768, which int16_t cannot hold.
        trace.peak = std::max(trace.peak, std::abs(static_cast<int>(frames[i])));
    }
}

std::string Where(const Trace& trace, const TraceLabel& label) {
    std::ostringstream text;
    text << "tick " << label.tick << ", ";
    switch (label.source) {
        case TraceSource::MixLeft: text << "left mix, frame " << label.frame; break;
        case TraceSource::MixRight: text << "right mix, frame " << label.frame; break;
        // The label counts interleaved samples: index 5 is frame 2, right.
        case TraceSource::Frames: text << "16-bit frame " << label.frame / 2 << (label.frame % 2 ? " right" : " left"); break;
        case TraceSource::Unit:
            text << "unit #" << label.unit << std::hex << " (type 0x" << trace.typeIds[label.unit] << "), port 0x"
                 << label.port << std::dec << " part " << label.part << ", frame " << label.frame;
            break;
        case TraceSource::State:
            text << "unit #" << label.unit << std::hex << " (type 0x" << trace.typeIds[label.unit] << std::dec
                 << "), " << label.state;
            break;
    }
    return text.str();
}

std::string Value(const TraceLabel& label, uint32_t bits) {
    if (label.source == TraceSource::Frames) return std::to_string(static_cast<int16_t>(bits));
    return Show(std::bit_cast<float>(bits));
}
}  // namespace

// `unit` is an index into the patch's units, because Where uses it to look up the type id.
void KeepState(Trace& trace, int tick, int32_t unit, const char* state, float value) {
    Keep(trace, std::bit_cast<uint32_t>(value), {tick, TraceSource::State, unit, 0, 0, 0, state});
}

Trace RenderOnPath(ZVU_SimdPath path, const PatchBuild& build, const PatchAtTick& atTick, int ticks,
                   const PatchAfterTick& afterTick) {
    Trace trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    Patch patch;
    // The build callback must also start the units it wants running, as nothing here calls
    // StartAll.
    build(patch);
    int16_t frames[2 * ZORV_TICK_FRAMES];
    for (int t = 0; t < ticks; ++t) {
        if (atTick) atTick(patch, t);
        // Lives until the end of the iteration, so it spans the tick and the recording but not
        // atTick.
        ZorvS_DenormalScope flush;
        ZorvS_Tick(nullptr, frames);
        // Runs before afterTick so that the type ids of new units are known when KeepState labels
        // refer to them.
        KeepUnits(trace, patch, t);
        if (afterTick) afterTick(patch, t, trace);
        KeepMix(trace, t, frames);
    }
    EXPECT_EQ(Zorv_Terminate(), 0) << "allocations left live";
    return trace;
}

::testing::AssertionResult SameTrace(const Trace& got, const Trace& want) {
    // The shared part is compared first, so a differing value is reported with its place before a
    // mere difference in length.
    const size_t common = std::min(got.bits.size(), want.bits.size());
    for (size_t at = 0; at < common; ++at) {
        if (got.bits[at] == want.bits[at]) continue;
        const TraceLabel& label = want.labels[at];
        return ::testing::AssertionFailure() << "first difference at " << Where(want, label) << ": got "
                                             << Value(label, got.bits[at]) << ", scalar "
                                             << Value(label, want.bits[at]);
    }
    if (got.bits.size() != want.bits.size()) {
        return ::testing::AssertionFailure() << got.bits.size() << " values against " << want.bits.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zorv_test
