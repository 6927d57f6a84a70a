// What each kind's compute touches besides its own record (with the buffer a
// delay line owns), its input blocks and its bus parts, read from the
// computes:
//   - the phase oscillators, the band-limited ones (the wavetable sets are
//     built before any unit computes), table lookups (tables change only on
//     the front), arithmetic, mixing, filters, lags, gates, the arch, the
//     delays, the line input (filled before the blocks), bus readers and
//     writers (their sums are bus parts): nothing else;
//   - the line output adds into the stereo mix;
//   - the noise kinds step one random generator that all of them share
//     (the batches of each draw for their units in list order);
//   - players step data queues over samples and envelopes that several
//     units may play at once, and request stops; recorders do the same and
//     write into the data. A player's queue is its own, and so is what it
//     changes beyond it: reference counts on the data (an increment each,
//     in any order the same count; whichever release is the last hands the
//     data to the front, which frees what it is handed whatever the order)
//     and segments handed back (a pool's order, which no value depends on),
//     and its stop request. Two players therefore compute the same bits in
//     either order; only a player and a recorder keep theirs, since a
//     recorder may write (into a sample or, read by the 2-byte frames it
//     steps by, an envelope) what a player reads.
#include "ugens/sharing.h"

#include <array>

#include "units/unit.h"
#include "zorv.h"

namespace {
constexpr ZorvKindSharing kSharing[] = {
    {ZORV_UNIT_WAVE_SINE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_SAWTOOTH, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_SQUARE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_TRIANGLE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_PULSE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_IMPULSE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_TABLE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_TABLE_LOOKUP, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_NOISE_WHITE, ZVU_SHARES_RANDOM_IN_ORDER},
    {ZORV_UNIT_NOISE_INTERPOLATED, ZVU_SHARES_RANDOM_IN_ORDER},
    {ZORV_UNIT_WAVE_BAND_SAWTOOTH, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_BAND_SQUARE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_BAND_PULSE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_BAND_IMPULSE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_WAVE_BAND_TRIANGLE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_ADD, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_SUBTRACT, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_MULTIPLY, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_MULTIPLY_ADD, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_DIVIDE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_MAXIMUM, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_MINIMUM, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_COMPARE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MATH_SELECT, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MIX_CROSS_FADE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MIX_CROSS_FADE_2D, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MIX_PAN, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_MIX_PAN_GAINS, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_BUS_READER, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_BUS_WRITER, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_LINE_IN, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_LINE_OUT, ZVU_SHARES_MIX},
    {ZORV_UNIT_FILTER_BIQUAD, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FILTER_ONE_POLE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FILTER_ONE_ZERO, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FILTER_TWO_POLE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FILTER_SPRING_MASS, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_LAG_EXPONENTIAL, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_LAG_LINEAR, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_FOLLOWER_PEAK, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_GATE_LATCH, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_GATE_SCHMITT, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_ENV_PARABOLIC, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_PLAYER_ENVELOPE, ZVU_SHARES_READ_DATA},
    {ZORV_UNIT_PLAYER_SAMPLE_MONO, ZVU_SHARES_READ_DATA},
    {ZORV_UNIT_PLAYER_SAMPLE_STEREO, ZVU_SHARES_READ_DATA},
    {ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, ZVU_SHARES_READ_DATA},
    {ZORV_UNIT_RECORDER_SAMPLE_MONO, ZVU_SHARES_QUEUED_DATA},
    {ZORV_UNIT_RECORDER_SAMPLE_STEREO, ZVU_SHARES_QUEUED_DATA},
    {ZORV_UNIT_DELAY_FIXED, ZVU_SHARES_NOTHING},
    {ZORV_UNIT_DELAY_VARIABLE, ZVU_SHARES_NOTHING},
};
static_assert(std::size(kSharing) == 56, "every kind of the catalogue has its entry");
}  // namespace

std::span<const ZorvKindSharing> ZorvKindSharingTable() { return kSharing; }

uint8_t ZVU_KindSharing(uint32_t typeId) {
    for (const ZorvKindSharing& entry : kSharing) {
        if (entry.typeId == typeId) return entry.sharing;
    }
    return ZVU_SHARES_ANYTHING;
}
