/*
 * Takes the figures by building small patches of units, letting ticks pass with Run and reading
 * ports back. Oscillator peaks and filter ringing are read through a follower that holds its
 * maximum; the other figures come straight from the ports of the units under test. Units are
 * deleted after use, since the caller treats live allocations as a failure.
 */
#include "docs/reference/measure.h"

#include <cmath>
#include <cstdint>

#include "zorv.h"

namespace {

constexpr int32_t kTicksPerSecond = 689;  // 44100 / 64, rounded down

void Run(int32_t ticks) { Zorv_SleepUntilTick(Zorv_GetTickCount() + ticks); }

// A peak follower whose decay factor rounds to exactly 1: it holds the
// largest magnitude it has seen.
int32_t PeakHolder(int32_t source, int32_t port) {
    const int32_t follower = Zorv_CreateUnit(ZORV_UNIT_FOLLOWER_PEAK, 0, 0);
    // At 1000 s the decay per frame is about 1.6e-8, less than half the step between 1 and the
    // next smaller float (about 3e-8), so the factor rounds to 1.
    Zorv_SetPort(follower, ZORV_PORT_HALF_LIFE, 0, 1000.0);
    Zorv_ConnectUnits(source, port, 0, follower, ZORV_PORT_INPUT, 0);
    return follower;
}

double Held(int32_t follower) { return Zorv_GetPort(follower, ZORV_PORT_CURRENT_VALUE, 0); }

bool RingsOn(double frequency, double damping) {
    const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_STATE_VARIABLE, 0, 0);
    Zorv_SetPort(filter, ZORV_PORT_FREQUENCY, 0, frequency);
    Zorv_SetPort(filter, ZORV_PORT_DAMPING, 0, damping);
    const int32_t follower = PeakHolder(filter, ZORV_PORT_BANDPASS);
    Zorv_StartUnit(filter);
    Zorv_StartUnit(follower);
    Zorv_SetPort(filter, ZORV_PORT_INPUT, 0, 0.5);  // a one-tick pulse
    Run(1);
    Zorv_SetPort(filter, ZORV_PORT_INPUT, 0, 0.0);
    Run(kTicksPerSecond / 2);
    // Forgets the onset of the pulse, so that what is held afterwards is only what still sounds
    // half a second later.
    Zorv_SetPort(follower, ZORV_PORT_CURRENT_VALUE, 0, 0.0);
    Run(kTicksPerSecond / 2);
    const bool rings = Held(follower) > 0.01;
    Zorv_Delete(follower);
    Zorv_Delete(filter);
    return rings;
}

}  // namespace

double MeasurePeak(int typeId, double frequency, double width) {
    const int32_t oscillator = Zorv_CreateUnit(typeId, 0, 0);
    Zorv_SetPort(oscillator, ZORV_PORT_FREQUENCY, 0, frequency);
    if (typeId == ZORV_UNIT_WAVE_BAND_PULSE) Zorv_SetPort(oscillator, ZORV_PORT_WIDTH, 0, width);
    const int32_t follower = PeakHolder(oscillator, ZORV_PORT_OUTPUT);
    Zorv_StartUnit(oscillator);
    Zorv_StartUnit(follower);
    Run(kTicksPerSecond);
    const double peak = Held(follower);
    Zorv_Delete(follower);
    Zorv_Delete(oscillator);
    return peak;
}

// Bisection between a frequency where it decays and one where it rings.
double MeasureUnstableFrequency(double damping) {
    double stable = 1000.0;
    double ringing = 22000.0;
    if (RingsOn(stable, damping) || !RingsOn(ringing, damping)) return -1.0;
    // Both ends stay multiples of 10, with stable decaying and ringing not. The first middle is
    // 23000 / 20 * 10 = 11500. A gap of 20 or more always has a multiple of 10 strictly inside, so
    // the loop ends.
    while (ringing - stable > 10.0) {
        const double middle = std::round((stable + ringing) / 20.0) * 10.0;
        (RingsOn(middle, damping) ? ringing : stable) = middle;
    }
    return ringing;
}

// Watched ten seconds at a time until the value stops moving.
double MeasureLagShortfall(double halfLife) {
    const int32_t lag = Zorv_CreateUnit(ZORV_UNIT_LAG_EXPONENTIAL, 0, 0);
    Zorv_SetPort(lag, ZORV_PORT_HALF_LIFE, 0, halfLife);
    Zorv_SetPort(lag, ZORV_PORT_INPUT, 0, 1.0);
    Zorv_StartUnit(lag);
    // Differs from the starting value, so that the loop is entered.
    double previous = -1.0;
    double value = 0.0;
    for (int step = 0; step < 1000 && value != previous; ++step) {
        previous = value;
        Run(10 * kTicksPerSecond);
        value = Zorv_GetPort(lag, ZORV_PORT_CURRENT_VALUE, 0);
    }
    Zorv_Delete(lag);
    return 1.0 - value;
}

// Timed to the tick from the tick at which the segment is queued.
double MeasureSegmentRatio(double seconds) {
    const int32_t envelope = Zorv_CreateEnvelope(1);
    const double frame[2] = {seconds, 1.0};
    Zorv_WriteEnvelope(envelope, 0, frame, 1);
    const int32_t player = Zorv_CreateUnit(ZORV_UNIT_PLAYER_ENVELOPE, 0, 0);
    // The default of 32767/32768 would keep the output below 1.0, and the loop below would run to
    // its limit.
    Zorv_SetPort(player, ZORV_PORT_AMPLITUDE, 0, 1.0);
    Zorv_StartUnit(player);
    Run(1);
    Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, 1, 0);
    const int32_t start = Zorv_GetTickCount();
    const int32_t limit = static_cast<int32_t>(3.0 * seconds * kTicksPerSecond);
    int32_t ticks = 0;
    while (ticks < limit && Zorv_GetPort(player, ZORV_PORT_OUTPUT, 0) < 1.0) {
        Run(1);
        ticks = Zorv_GetTickCount() - start;
    }
    Zorv_Delete(player);
    Zorv_Delete(envelope);
    // Whole ticks limit the precision: an exact 10 s segment is 6890.6 ticks, seen as 6891, a
    // ratio of 1.0001.
    return ticks * (ZORV_FRAMES_PER_TICK / 44100.0) / seconds;
}

void MeasureHeldOutput(double* reader, double* last) {
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t add = Zorv_CreateUnit(ZORV_UNIT_MATH_ADD, 0, 0);
    Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, add, ZORV_PORT_INPUT_A, 0);
    Zorv_StartUnit(sine);
    Zorv_StartUnit(add);
    Run(7);
    Zorv_StopUnit(sine);
    // A further second shows that the reader's value lasts.
    Run(kTicksPerSecond);
    *reader = Zorv_GetPort(add, ZORV_PORT_OUTPUT, 0);
    *last = Zorv_GetPort(sine, ZORV_PORT_OUTPUT, 0);
    Zorv_Delete(add);
    Zorv_Delete(sine);
}
