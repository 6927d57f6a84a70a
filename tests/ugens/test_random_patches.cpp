// The differential random-patch test: random patches of every kind (loose
// units and runs of one kind, voices in circuits of their own and nested,
// buses with several writers, line outputs, feedback, edge values, queued
// data, tables), changed at random between ticks, computed on each dispatch
// path by its plans and compared bit for bit with the scalar path computing
// in list order: the float mix of every tick, every port part after every
// tick and the status of every call. NaNs compare as one value; every other
// value by its bits, subnormals included.
//
// A bounded number of seeds runs here; more by hand:
//   ZORV_DIFF_SEEDS=10000 zorv_ugens_tests --gtest_filter='RandomPatches*'
// ZORV_DIFF_SEED=n runs that one seed (a mismatch prints it), ZORV_DIFF_TICKS
// the ticks of each patch.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/units.h"
#include "tests/ugens/random_patch.h"
#include "zorv.h"

namespace {

using zorv_test::TraceLabel;

// The scalar run: every value's bits, in order.
class Recorder : public zorv_test::TraceSink {
public:
    bool Value(float value, const TraceLabel&) override {
        bits_.push_back(std::bit_cast<uint32_t>(value));
        return true;
    }
    bool Status(int32_t status, const TraceLabel&) override {
        bits_.push_back(static_cast<uint32_t>(status));
        return true;
    }
    const std::vector<uint32_t>& bits() const { return bits_; }

private:
    std::vector<uint32_t> bits_;
};

bool SameValue(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

std::string Where(const TraceLabel& label) {
    char text[160];
    switch (label.source) {
    case TraceLabel::kMix:
        std::snprintf(text, sizeof text, "mix frame %d %s", label.part / 2, label.part % 2 == 0 ? "left" : "right");
        break;
    case TraceLabel::kPort:
    case TraceLabel::kFrames:
        std::snprintf(text, sizeof text, "%s #%d, port %s part %d%s", zorv_test::KindName(label.kind), label.unit,
                      zorv_test::PortName(label.port), label.part,
                      label.source == TraceLabel::kFrames ? " (frames read)" : "");
        break;
    default: std::snprintf(text, sizeof text, "status of %s", label.call); break;
    }
    return text;
}

// A run on another path: each value against the scalar run's, up to the
// first that differs.
class Comparer : public zorv_test::TraceSink {
public:
    explicit Comparer(const std::vector<uint32_t>& want) : want_(want) {}

    bool Value(float value, const TraceLabel& label) override {
        if (!Next(label)) return false;
        const float want = std::bit_cast<float>(want_[next_ - 1]);
        if (SameValue(want, value)) return true;
        return Mismatch(label, zorv_test::Show(want), zorv_test::Show(value));
    }
    bool Status(int32_t status, const TraceLabel& label) override {
        if (!Next(label)) return false;
        const auto want = static_cast<int32_t>(want_[next_ - 1]);
        if (want == status) return true;
        return Mismatch(label, std::to_string(want), std::to_string(status));
    }
    // Empty when the whole run matched.
    std::string Failure() const {
        if (failure_.empty() && next_ != want_.size()) {
            return "the run ended after " + std::to_string(next_) + " of " + std::to_string(want_.size()) + " values";
        }
        return failure_;
    }
    size_t compared() const { return next_; }

private:
    static std::string Describe(const TraceLabel& label, const std::string& want, const std::string& got) {
        return "tick " + std::to_string(label.tick) + ", " + Where(label) + ": scalar " + want + ", this path " + got;
    }
    bool Next(const TraceLabel& label) {
        if (next_ < want_.size()) {
            next_ += 1;
            return true;
        }
        failure_ = "the run goes on past the scalar run's end, at " + Where(label);
        return false;
    }
    bool Mismatch(const TraceLabel& label, const std::string& want, const std::string& got) {
        failure_ = Describe(label, want, got);
        return false;
    }

    const std::vector<uint32_t>& want_;
    size_t next_ = 0;
    std::string failure_;
};

int EnvironmentNumber(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : otherwise;
}

class RandomPatches : public zorv_test::PathTest {};

// The reference is the scalar path computing every run list in list order,
// unit by unit, without a plan; the scalar path's plans are compared with it
// too.
TEST_P(RandomPatches, EveryValueMatchesTheScalarPath) {
    const int single = EnvironmentNumber("ZORV_DIFF_SEED", -1);
    const int seeds = single >= 0 ? 1 : EnvironmentNumber("ZORV_DIFF_SEEDS", 100);
    zorv_test::PatchOptions options;
    options.ticks = EnvironmentNumber("ZORV_DIFF_TICKS", options.ticks);
    int failed = 0;
    size_t compared = 0;
    for (int s = 0; s < seeds && failed < 10; ++s) {
        const auto seed = static_cast<uint64_t>(single >= 0 ? single : s);
        Recorder scalar;
        zorv_test::PatchOptions reference = options;
        reference.listOrder = true;
        ASSERT_EQ(zorv_test::RunRandomPatch(seed, ZVU_SIMD_SCALAR, reference, scalar), 0) << "seed " << seed;
        Comparer other(scalar.bits());
        ASSERT_EQ(zorv_test::RunRandomPatch(seed, GetParam(), options, other), 0) << "seed " << seed;
        compared += other.compared();
        const std::string failure = other.Failure();
        if (!failure.empty()) {
            failed += 1;
            ADD_FAILURE() << "seed " << seed << " on " << ZVU_SimdPathName(GetParam()) << ": " << failure;
        }
    }
    std::printf("%d seeds, %zu values compared on %s\n", seeds, compared, ZVU_SimdPathName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Paths, RandomPatches,
                         ::testing::Values(ZVU_SIMD_SCALAR, ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
