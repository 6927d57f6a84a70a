// The registered unit kinds, in the registry's fixed order. Each family
// lists its classes in ugens/families.h; the catalogue puts them in this
// order, and the build fails when a kind of a family is missing from the
// order, when the order names a kind no family has, or names one twice.
// Front: read by the registry at a fresh initialisation.
#include "ugens/catalog.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ugens/families.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
// The registry's order. The chain built from it changes no lookup (type ids
// are unique), but it is the order every caller walking the registry sees.
constexpr uint32_t kRegistryOrder[] = {
    ZORV_UNIT_WAVE_SAWTOOTH,
    ZORV_UNIT_LINE_OUT,
    ZORV_UNIT_PLAYER_SAMPLE_MONO,
    ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE,
    ZORV_UNIT_RECORDER_SAMPLE_MONO,
    ZORV_UNIT_BUS_READER,
    ZORV_UNIT_BUS_WRITER,
    ZORV_UNIT_MATH_ADD,
    ZORV_UNIT_WAVE_PULSE,
    ZORV_UNIT_WAVE_SQUARE,
    ZORV_UNIT_WAVE_TRIANGLE,
    ZORV_UNIT_NOISE_INTERPOLATED,
    ZORV_UNIT_WAVE_IMPULSE,
    ZORV_UNIT_FILTER_BIQUAD,
    ZORV_UNIT_FILTER_STATE_VARIABLE,
    ZORV_UNIT_WAVE_SINE,
    ZORV_UNIT_PLAYER_ENVELOPE,
    ZORV_UNIT_WAVE_TABLE,
    ZORV_UNIT_NOISE_WHITE,
    ZORV_UNIT_MATH_MULTIPLY_ADD,
    ZORV_UNIT_DELAY_FIXED,
    ZORV_UNIT_DELAY_VARIABLE,
    ZORV_UNIT_MATH_SUBTRACT,
    ZORV_UNIT_RECORDER_SAMPLE_STEREO,
    ZORV_UNIT_PLAYER_SAMPLE_STEREO,
    ZORV_UNIT_MIX_CROSS_FADE_2D,
    ZORV_UNIT_MIX_CROSS_FADE,
    ZORV_UNIT_TABLE_LOOKUP,
    ZORV_UNIT_MATH_MINIMUM,
    ZORV_UNIT_MATH_MAXIMUM,
    ZORV_UNIT_MATH_SELECT,
    ZORV_UNIT_GATE_SCHMITT,
    ZORV_UNIT_LAG_LINEAR,
    ZORV_UNIT_LAG_EXPONENTIAL,
    ZORV_UNIT_MATH_MULTIPLY_UNSIGNED,
    ZORV_UNIT_MATH_MULTIPLY,
    ZORV_UNIT_MIX_PAN_GAINS,
    ZORV_UNIT_MIX_PAN,
    ZORV_UNIT_FILTER_SPRING_MASS,
    ZORV_UNIT_MATH_COMPARE,
    ZORV_UNIT_GATE_LATCH,
    ZORV_UNIT_ENV_PARABOLIC,
    ZORV_UNIT_FOLLOWER_PEAK,
    ZORV_UNIT_LINE_IN,
    ZORV_UNIT_FILTER_TWO_POLE,
    ZORV_UNIT_FILTER_ONE_ZERO,
    ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO,
    ZORV_UNIT_FILTER_ONE_POLE,
    ZORV_UNIT_MATH_ADD_UNSIGNED,
    ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED,
    ZORV_UNIT_MATH_DIVIDE,
    ZORV_UNIT_WAVE_BAND_SAWTOOTH,
    ZORV_UNIT_WAVE_BAND_IMPULSE,
    ZORV_UNIT_WAVE_BAND_SQUARE,
    ZORV_UNIT_WAVE_BAND_PULSE,
    ZORV_UNIT_WAVE_BAND_TRIANGLE,
};

constexpr std::span<const ZorvKindEntry> kFamilies[] = {
    kZorvOscillatorKinds, kZorvArithmeticKinds, kZorvPlayerKinds, kZorvBandLimitedKinds,
    kZorvFilterKinds,     kZorvLagGateKinds,    kZorvDelayKinds,
};

constexpr size_t KindsInFamilies() {
    size_t count = 0;
    for (std::span<const ZorvKindEntry> family : kFamilies) count += family.size();
    return count;
}

// How many family entries carry the type id.
constexpr int EntriesOf(uint32_t typeId) {
    int count = 0;
    for (std::span<const ZorvKindEntry> family : kFamilies) {
        for (const ZorvKindEntry& kind : family) count += kind.typeId == typeId ? 1 : 0;
    }
    return count;
}

constexpr bool EveryOrderedKindHasOneEntry() {
    for (uint32_t typeId : kRegistryOrder) {
        if (EntriesOf(typeId) != 1) return false;
    }
    return true;
}

constexpr bool OrderNamesEachKindOnce() {
    for (size_t i = 0; i < std::size(kRegistryOrder); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (kRegistryOrder[i] == kRegistryOrder[j]) return false;
        }
    }
    return true;
}

static_assert(OrderNamesEachKindOnce(), "the registry order names a kind twice");
static_assert(EveryOrderedKindHasOneEntry(), "a kind of the registry order is in no family, or in two");
// With the two above, equal counts leave no family kind out of the order.
static_assert(KindsInFamilies() == std::size(kRegistryOrder), "a family kind is missing from the registry order");

constexpr ZorvUnitClass* ClassOf(uint32_t typeId) {
    for (std::span<const ZorvKindEntry> family : kFamilies) {
        for (const ZorvKindEntry& kind : family) {
            if (kind.typeId == typeId) return kind.cls;
        }
    }
    return nullptr;
}

constexpr std::array<ZorvUnitClass*, std::size(kRegistryOrder)> BuildCatalog() {
    std::array<ZorvUnitClass*, std::size(kRegistryOrder)> classes{};
    for (size_t i = 0; i < classes.size(); ++i) classes[i] = ClassOf(kRegistryOrder[i]);
    return classes;
}

constexpr std::array<ZorvUnitClass*, std::size(kRegistryOrder)> kCatalog = BuildCatalog();
}  // namespace

std::span<ZorvUnitClass* const> ZorvCatalogClasses() { return kCatalog; }
