// The frames the audio callback hands to the device are the frames the same
// patch gives in non-real-time mode, bit for bit. The device here is an ALSA
// file device over null: it writes every frame it gets to a file, unpaced,
// so the test is bounded by ticks, not by time. The pull-mode calls give
// those frames too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "back/back.h"
#include "core/memory.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "tests/realtime/device_environment.h"
#include "zorv.h"

namespace {
constexpr int32_t kTicks = 400;

struct Patch {
    int32_t sine, saw, panSine, panSaw, out, out2;
};

// Two oscillators panned apart, each into a line output of its own (the two
// add into the one stereo mix), all started at `tick`.
Patch BuildPatch(int32_t tick) {
    Patch p{};
    p.sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    p.saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_SAWTOOTH, 0, 0);
    p.panSine = Zorv_CreateUnit(ZORV_UNIT_MIX_PAN, 0, 0);
    p.panSaw = Zorv_CreateUnit(ZORV_UNIT_MIX_PAN, 0, 0);
    p.out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    EXPECT_EQ(Zorv_SetPort(p.sine, ZORV_PORT_PHASE, 0, 0.25), 0);  // the very first frame is not silent
    EXPECT_EQ(Zorv_SetPort(p.saw, ZORV_PORT_FREQUENCY, 0, 110.0), 0);
    EXPECT_EQ(Zorv_SetPort(p.saw, ZORV_PORT_AMPLITUDE, 0, 0.3), 0);
    EXPECT_EQ(Zorv_SetPort(p.panSine, ZORV_PORT_PAN, 0, -0.5), 0);
    EXPECT_EQ(Zorv_SetPort(p.panSaw, ZORV_PORT_PAN, 0, 0.7), 0);
    EXPECT_EQ(Zorv_ConnectUnits(p.sine, ZORV_PORT_OUTPUT, 0, p.panSine, ZORV_PORT_INPUT, 0), 0);
    EXPECT_EQ(Zorv_ConnectUnits(p.saw, ZORV_PORT_OUTPUT, 0, p.panSaw, ZORV_PORT_INPUT, 0), 0);
    for (int32_t part = 0; part < 2; ++part) {
        EXPECT_EQ(Zorv_ConnectUnits(p.panSine, ZORV_PORT_OUTPUT, part, p.out, ZORV_PORT_INPUT, part), 0);
    }
    p.out2 = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    for (int32_t part = 0; part < 2; ++part) {
        EXPECT_EQ(Zorv_ConnectUnits(p.panSaw, ZORV_PORT_OUTPUT, part, p.out2, ZORV_PORT_INPUT, part), 0);
    }
    for (int32_t unit : {p.sine, p.saw, p.panSine, p.panSaw, p.out, p.out2}) {
        EXPECT_EQ(Zorv_StartUnitAt(tick, unit), 0);
    }
    return p;
}

std::vector<int16_t> ReadCapture() {
    std::ifstream in(ZORV_CAPTURE_FILE, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

size_t FirstSound(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i & ~size_t{1};  // the frame's left sample
}

// How the non-real-time frames are obtained: the tick engine two ticks at a
// time, or the pull-mode calls in uneven groups of ticks.
enum class Renderer { TickEngine, RenderTicks, RenderTicksFloat };

void RenderInto(Renderer how, int32_t ticks, int16_t* frames) {
    constexpr size_t kSamplesPerTick = 2 * ZORV_TICK_FRAMES;
    if (how == Renderer::TickEngine) {
        EXPECT_EQ(ZVHost_Lock(), 0);
        for (int32_t t = 0; t + 2 <= ticks; t += 2) ZorvS_RunTicks(nullptr, frames + t * kSamplesPerTick);
        EXPECT_EQ(ZVHost_Unlock(), 0);
        return;
    }
    std::vector<float> mix(static_cast<size_t>(ticks) * kSamplesPerTick);
    int32_t done = 0;
    for (int32_t group = 1; done < ticks; group = group % 7 + 2) {
        const int32_t count = std::min(group, ticks - done);
        if (how == Renderer::RenderTicks) {
            EXPECT_EQ(Zorv_RenderTicks(count, nullptr, frames + done * kSamplesPerTick), count);
        } else {
            EXPECT_EQ(Zorv_RenderTicksFloat(count, nullptr, &mix[done * kSamplesPerTick]), count);
        }
        done += count;
    }
    if (how == Renderer::RenderTicksFloat) {
        for (size_t i = 0; i < mix.size(); ++i) frames[i] = ZorvS_FloatToShort(mix[i]);
    }
}

// The same patch in non-real-time mode, every output frame kept.
std::vector<int16_t> RenderNonRealTime(int32_t startTick, Renderer how) {
    EXPECT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    BuildPatch(startTick);
    std::vector<int16_t> frames(static_cast<size_t>(startTick + kTicks) * 2 * ZORV_TICK_FRAMES);
    RenderInto(how, startTick + kTicks, frames.data());
    EXPECT_EQ(Zorv_StopEngine(), 0);
    return frames;
}
}  // namespace

TEST(Captured, CallbackFramesEqualTheNonRealTimeFrames) {
    std::remove(ZORV_CAPTURE_FILE);
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Start(0, 44100.0), 0) << "the ALSA file device should be the default device";
    // Far enough ahead that every command of the patch has reached the back
    // before the start, however fast the unpaced device runs the ticks.
    const int32_t start = Zorv_GetTickCount() + 2000;
    BuildPatch(start);
    ASSERT_EQ(Zorv_SleepUntilTick(start + kTicks + 8), 0);
    int16_t unused[2 * ZORV_TICK_FRAMES];
    EXPECT_EQ(Zorv_RenderTicks(1, nullptr, unused), ZORV_ERR_NOT_SUPPORTED) << "pull mode is non-real-time only";
    ASSERT_EQ(Zorv_Stop(), 0);
    ASSERT_EQ(Zorv_Terminate(), 0);
    const std::vector<int16_t> captured = ReadCapture();
    const size_t from = FirstSound(captured);
    ASSERT_LT(from, captured.size()) << "the device captured sound";

    // An odd start tick: the pull-mode calls compute single ticks as well.
    const struct {
        Renderer how;
        int32_t startTick;
        const char* name;
    } kRenderers[] = {{Renderer::TickEngine, 4, "the tick engine"},
                      {Renderer::RenderTicks, 5, "Zorv_RenderTicks"},
                      {Renderer::RenderTicksFloat, 3, "Zorv_RenderTicksFloat"}};
    for (const auto& r : kRenderers) {
        SCOPED_TRACE(r.name);
        const std::vector<int16_t> reference = RenderNonRealTime(r.startTick, r.how);
        const size_t refFrom = FirstSound(reference);
        ASSERT_LT(refFrom, reference.size());
        const size_t count = reference.size() - refFrom;
        ASSERT_GE(captured.size() - from, count) << "the capture holds the patch's first " << kTicks << " ticks";
        size_t mismatches = 0;
        size_t firstMismatch = 0;
        for (size_t i = 0; i < count; ++i) {
            if (captured[from + i] != reference[refFrom + i] && mismatches++ == 0) firstMismatch = i;
        }
        EXPECT_EQ(mismatches, 0u) << "first difference at sample " << firstMismatch << " after the start";
        EXPECT_GT(count, static_cast<size_t>(300) * 2 * ZORV_TICK_FRAMES);
    }
    std::remove(ZORV_CAPTURE_FILE);
}
