// A piece longer than the FIFO: in non-real-time mode every timed call of a
// whole piece can be made before the one render that plays it. The FIFO
// holds 1024 messages; a post that finds it full drains it into the
// scheduler in the caller's thread, which holds the host mutex while no tick
// runs. The render then gives the very frames of the same piece scheduled
// bar by bar between renders.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/front.h"
#include "zorv.h"

namespace {
constexpr int32_t kVoices = 4;
constexpr int32_t kBarTicks = 4;
constexpr int32_t kBars = 1000;
constexpr int32_t kCallsPerBar = 5 * kVoices;  // 20000 timed calls in all
constexpr int32_t kTicks = kBars * kBarTicks;

struct Voice {
    int32_t sine;
    int32_t out;
};

std::vector<Voice> BuildVoices() {
    std::vector<Voice> voices;
    for (int32_t v = 0; v < kVoices; ++v) {
        const Voice voice{Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0), Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0)};
        EXPECT_GT(voice.sine, 0);
        EXPECT_GT(voice.out, 0);
        EXPECT_EQ(Zorv_ConnectUnits(voice.sine, ZORV_PORT_OUTPUT, 0, voice.out, ZORV_PORT_INPUT, v % 2), 0);
        EXPECT_EQ(Zorv_StartUnitAt(0, voice.out), 0);
        voices.push_back(voice);
    }
    return voices;
}

// One bar's timed calls: for each voice two frequencies, two amplitudes and
// a start or a stop, at ticks spread over the bar. Returns how many failed.
int32_t ScheduleBar(const std::vector<Voice>& voices, int32_t bar) {
    const int32_t t = bar * kBarTicks;
    int32_t failed = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        const int32_t sine = voices[v].sine;
        const double frequency = 200.0 + ((bar * 7 + v * 13) % 600);
        const double amplitude = 0.1 + 0.05 * ((bar + v) % 4);
        failed += Zorv_SetPortAt(t, sine, ZORV_PORT_FREQUENCY, 0, frequency) != 0;
        failed += Zorv_SetPortAt(t + 2, sine, ZORV_PORT_FREQUENCY, 0, frequency * 1.5) != 0;
        failed += Zorv_SetPortAt(t + 1, sine, ZORV_PORT_AMPLITUDE, 0, amplitude) != 0;
        failed += Zorv_SetPortAt(t + 3, sine, ZORV_PORT_AMPLITUDE, 0, amplitude * 0.5) != 0;
        const int32_t at = t + v % kBarTicks;
        failed += ((bar + v) % 3 == 2 ? Zorv_StopUnitAt(at, sine) : Zorv_StartUnitAt(at, sine)) != 0;
    }
    return failed;
}

std::vector<int16_t> Render(int32_t ticks) {
    std::vector<int16_t> frames(static_cast<size_t>(ticks) * 2 * ZORV_FRAMES_PER_TICK);
    EXPECT_EQ(Zorv_RenderTicks(ticks, nullptr, frames.data()), ticks);
    return frames;
}
}  // namespace

TEST(LongPiece, TheWholePieceScheduledBeforeOneRenderEqualsItBarByBar) {
    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    std::vector<Voice> voices = BuildVoices();
    int32_t failed = 0;
    for (int32_t bar = 0; bar < kBars; ++bar) failed += ScheduleBar(voices, bar);
    EXPECT_EQ(failed, 0) << "of " << kBars * kCallsPerBar << " timed calls";
    EXPECT_EQ(Zorv_GetTickCount(), 0) << "posting computed no tick";
    const std::vector<int16_t> whole = Render(kTicks);
    EXPECT_EQ(Zorv_StopEngine(), 0) << "allocations left live";

    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    voices = BuildVoices();
    std::vector<int16_t> barByBar;
    for (int32_t bar = 0; bar < kBars; ++bar) {
        ASSERT_EQ(ScheduleBar(voices, bar), 0) << "bar " << bar;
        const std::vector<int16_t> frames = Render(kBarTicks);
        barByBar.insert(barByBar.end(), frames.begin(), frames.end());
    }
    EXPECT_EQ(Zorv_StopEngine(), 0) << "allocations left live";

    ASSERT_EQ(whole.size(), barByBar.size());
    size_t differing = 0, sounding = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        differing += whole[i] != barByBar[i];
        sounding += whole[i] != 0;
    }
    EXPECT_EQ(differing, 0u) << "samples that differ";
    EXPECT_GT(sounding, whole.size() / 2) << "the piece plays";
}
