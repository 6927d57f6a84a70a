// The registry of unit kinds against the catalogue written out here by hand:
// every kind registered in the fixed order, every port with its id, kind,
// signal type, parts, default and apply-when, port storage inside the
// instance record, and every kind created with its defaults read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/front.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "ugens/sharing.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

// ---- The catalogue -----------------------------------------------------------------

// Port kinds, signal types and apply-when as the catalogue writes them.
constexpr uint8_t kIn = 1, kOut = 2, kVar = 4, kQueue = 8, kTable = 16, kBusIn = 32, kBusOut = 64;
// Apply-when is tested as a mask, so kCreate and kStart are separate bits. A default marked kStart
// alone, as on the Output of GateSchmitt, is not expected to be in place right after creation; a
// reading taken then must give 0.
constexpr uint8_t kNever = 0, kCreate = 1, kStart = 2;

// The pattern pins kFullScale to the exact value the Amplitude defaults below rely on: 0x3F7FFE00
// is 0.5 * (2 - 2^-14) = 1 - 2^-15, or 32767/32768. If the support header's constant moved by even
// one bit, the build would stop here instead of each Amplitude check failing at run time.
static_assert(std::bit_cast<uint32_t>(kFullScale) == 0x3F7FFE00u);

// Only the id is compared with the engine; the text serves the failure messages. The ids are
// written as numbers, so a changed id in a class's port table fails the comparison instead of
// carrying the expectation along with it.
struct PortName {
    const char* name;
    uint32_t id;
};

// The port ids.
constexpr PortName Output{"Output", 0x004250f7};
constexpr PortName Input{"Input", 0x000849b9};
constexpr PortName InputA{"InputA", 0x0028c9b9};
constexpr PortName InputB{"InputB", 0x002949b9};
constexpr PortName InputC{"InputC", 0x0029c9b9};
constexpr PortName Frequency{"Frequency", 0x01f2d76c};
constexpr PortName Amplitude{"Amplitude", 0x02158ec1};
constexpr PortName Phase{"Phase", 0x000751d0};
constexpr PortName Width{"Width", 0x0007849f};
constexpr PortName Table{"Table", 0x000743dc};
constexpr PortName Fade{"Fade", 0x0000e64e};
constexpr PortName Pan{"Pan", 0x00001ed8};
constexpr PortName Select{"Select", 0x0041187b};
constexpr PortName A0{"A0", 0x000001c1};
constexpr PortName A1{"A1", 0x000001c9};
constexpr PortName A2{"A2", 0x000001d1};
constexpr PortName B1{"B1", 0x000001ca};
constexpr PortName B2{"B2", 0x000001d2};
constexpr PortName Damping{"Damping", 0x01f06550};
constexpr PortName Lowpass{"Lowpass", 0x020c5184};
constexpr PortName Bandpass{"Bandpass", 0x020267b0};
constexpr PortName Highpass{"Highpass", 0x02026e36};
constexpr PortName Stiffness{"Stiffness", 0x01d25249};
constexpr PortName Friction{"Friction", 0x01da8e8c};
constexpr PortName HalfLife{"HalfLife", 0x01d22b1a};
constexpr PortName CurrentValue{"CurrentValue", 0x020e546b};
constexpr PortName RampTime{"RampTime", 0x0000e8dc};
constexpr PortName Gate{"Gate", 0x0000ea4f};
constexpr PortName SetLevel{"SetLevel", 0x01d60953};
constexpr PortName ResetLevel{"ResetLevel", 0x01c26776};
constexpr PortName Triggered{"Triggered", 0x01842621};
constexpr PortName TriggerAccepted{"TriggerAccepted", 0x02867e12};
constexpr PortName TriggerIgnored{"TriggerIgnored", 0x0203e854};
constexpr PortName DataQueue{"DataQueue", 0x0000e24c};
constexpr PortName Rate{"Rate", 0x0000ea5a};
constexpr PortName DelayTime{"DelayTime", 0x0008706c};
constexpr PortName BusIn{"BusIn", 0x02139392};
constexpr PortName BusOut{"BusOut", 0x020216d4};

// The expected counterpart of a ZorvPortDesc, compared field by field. The helpers below fill it
// by position, so a new or moved field has to be matched in each of their brace lists.
struct Port {
    PortName name;
    uint8_t kind;
    uint8_t signalType;
    uint8_t parts;
    float defaultValue;
    uint8_t applyWhen;
};

// One catalogue entry each. Ports that the catalogue gives no signal type
// (table, bus) carry 0; a data-queue port carries its channels per frame
// where the others carry a default, and never applies it.
Port In(PortName n, uint8_t s, uint8_t parts = 1) { return {n, kIn, s, parts, 0.0f, kNever}; }
// Covers one part only and marks the default as applied at creation unless told otherwise. A
// default of 0 given here still differs from a plain In, because the apply-when is compared too.
Port InDefault(PortName n, uint8_t s, float v, uint8_t when = kCreate) { return {n, kIn, s, 1, v, when}; }
Port Out(PortName n, uint8_t s, uint8_t parts = 1) { return {n, kOut, s, parts, 0.0f, kNever}; }
// The caller has to name the moment, since an output has no usual one here: an output made by Out
// carries kNever.
Port OutDefault(PortName n, uint8_t s, float v, uint8_t when) { return {n, kOut, s, 1, v, when}; }
Port Var(PortName n, uint8_t s) { return {n, kVar, s, 1, 0.0f, kNever}; }
// Not interchangeable with Var even when the value is 0: the coefficients of FilterBiquad are
// declared as 0 applied at creation, while the Phase of WaveSine is declared as never applied.
// Both read 0 from a new unit, so only the port table check tells them apart.
Port VarDefault(PortName n, uint8_t s, float v) { return {n, kVar, s, 1, v, kCreate}; }
Port QueuePort(uint8_t s, int channels) { return {DataQueue, kQueue, s, 1, static_cast<float>(channels), kNever}; }
Port TablePort() { return {Table, kTable, 0, 1, 0.0f, kNever}; }
Port BusInPort() { return {BusIn, kBusIn, 0, 1, 0.0f, kNever}; }
Port BusOutPort() { return {BusOut, kBusOut, 0, 1, 0.0f, kNever}; }

// The ports most kinds share.
Port Freq440() { return InDefault(Frequency, 2, 440.0f); }
Port Amp() { return InDefault(Amplitude, 7, kFullScale); }

// The ports stand in the order of the class's own port array, because they are matched by index.
// delayLine has two uses: it decides whether init and term must be present, and whether CreateKind
// passes a length.
struct Kind {
    const char* name;
    uint32_t typeId;
    std::vector<Port> ports;
    bool delayLine = false;  // has init and term
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order of the kinds is free here, unlike the order of the ports within each. A new kind needs
// a row here, its id at the right place in kRegistryOrder, and the expected counts of 56 raised.
const std::vector<Kind>& Catalogue() {
    static const std::vector<Kind> kinds = {
        {"WaveSine", 0x01f28b71, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveSawtooth", 0x022199ff, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveSquare", 0x0212c509, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveTriangle", 0x01f1a5c9, {Freq440(), Amp(), VarDefault(Phase, 0, -0.5f), Out(Output, 7)}},
        {"WavePulse", 0x01f061dd, {Freq440(), Amp(), Var(Phase, 0), In(Width, 0), Out(Output, 7)}},
        {"WaveImpulse", 0x01fdbfd1, {InDefault(Frequency, 7, 440.0f), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveTable", 0x01bea1cf, {Freq440(), TablePort(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"TableLookup", 0x0176d52a, {In(Input, 0), TablePort(), Amp(), Out(Output, 7)}},
        {"NoiseWhite", 0x0194a966, {Amp(), Out(Output, 7)}},
        {"NoiseInterpolated", 0x017edb10, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveBandSawtooth", 0x04c399ff, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveBandSquare", 0x021d4d09, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveBandPulse", 0x01f1b2dd, {Freq440(), Amp(), Var(Phase, 0), In(Width, 0), Out(Output, 7)}},
        {"WaveBandImpulse", 0x0251ffd1, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"WaveBandTriangle", 0x0493a5c9, {Freq440(), Amp(), Var(Phase, 0), Out(Output, 7)}},
        {"MathAdd", 0x01b7611d, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathAddUnsigned", 0x059d9781, {In(InputA, 1), In(InputB, 1), Out(Output, 1)}},
        {"MathSubtract", 0x02868559, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathMultiply", 0x0289dced, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathMultiplyUnsigned", 0x061b0e69, {In(InputA, 1), In(InputB, 1), Out(Output, 0)}},
        {"MathMultiplyAdd", 0x0491eafd, {In(InputA, 7), In(InputB, 7), In(InputC, 7), Out(Output, 7)}},
        {"MathMultiplyAddUnsigned", 0x05855514, {In(InputA, 0), In(InputB, 0), In(InputC, 1), Out(Output, 1)}},
        {"MathDivide", 0x01ceadd1, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathMaximum", 0x01c11255, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathMinimum", 0x01e11241, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathCompare", 0x01b7a332, {In(InputA, 7), In(InputB, 7), Out(Output, 7)}},
        {"MathSelect", 0x0192e58e, {In(InputA, 7), In(InputB, 7), In(Select, 0), Out(Output, 7)}},
        {"MixCrossFade", 0x0589d9e3, {In(Input, 7, 2), In(Fade, 0), Out(Output, 7)}},
        {"MixCrossFade2D", 0x0544c60f, {In(Input, 7, 4), In(Fade, 0, 2), Out(Output, 7)}},
        {"MixPan", 0x01b2e131, {In(Input, 7), In(Pan, 0), Out(Output, 7, 2)}},
        {"MixPanGains", 0x05ad5691, {In(Pan, 0), Out(Output, 0, 2)}},
        {"BusReader", 0x01bc7f72, {BusInPort(), Amp(), Out(Output, 7)}},
        {"BusWriter", 0x01e355e2, {In(Input, 7), BusOutPort()}},
        {"LineIn", 0x01e35914, {Out(Output, 0, 2)}},
        {"LineOut", 0x020259fc, {In(Input, 0, 2)}},
        {"FilterBiquad", 0x023e76e2,
         {In(Input, 7), VarDefault(A0, 0, 0.0f), VarDefault(A1, 0, 0.0f), VarDefault(A2, 0, 0.0f),
          VarDefault(B1, 0, 0.0f), VarDefault(B2, 0, 0.0f), Out(Output, 7)}},
        {"FilterOnePole", 0x01be3660,
         {In(Input, 7), InDefault(A0, 7, 0.6f), InDefault(B1, 7, -0.3f), Out(Output, 7)}},
        {"FilterOnePoleOneZero", 0x023e5660,
         {In(Input, 7), VarDefault(A0, 7, 0.0f), VarDefault(A1, 7, 0.0f), VarDefault(B1, 7, 0.0f), Out(Output, 7)}},
        {"FilterOneZero", 0x01be5e60,
         {In(Input, 7), InDefault(A0, 7, 0.5f), InDefault(A1, 7, 0.5f), Out(Output, 7)}},
        {"FilterTwoPole", 0x01be36e2,
         {In(Input, 7), VarDefault(A0, 7, 0.0f), VarDefault(B1, 7, 0.0f), VarDefault(B2, 7, 0.0f), Out(Output, 7)}},
        {"FilterStateVariable", 0x06117edc,
         {In(Input, 0), InDefault(Frequency, 6, 440.0f), InDefault(Amplitude, 0, kFullScale),
          InDefault(Damping, 0, 0.2f), Out(Lowpass, 0), Out(Bandpass, 0), Out(Highpass, 0), Out(Output, 0)}},
        {"FilterSpringMass", 0x02067147,
         {In(Input, 7), In(Stiffness, 7), In(Friction, 7), Amp(), Out(Output, 7)}},
        {"LagExponential", 0x05829f02,
         {In(Input, 7), VarDefault(HalfLife, 4, 0.1f), Var(CurrentValue, 7), Out(Output, 7)}},
        {"LagLinear", 0x01f25aee, {Var(RampTime, 5), Var(Input, 7), Out(Output, 7)}},
        {"FollowerPeak", 0x05f2d79e,
         {In(Input, 7), VarDefault(HalfLife, 4, 0.1f), Var(CurrentValue, 7), Out(Output, 7)}},
        {"GateLatch", 0x01687906, {In(Input, 7), In(Gate, 0), Out(Output, 7)}},
        {"GateSchmitt", 0x05a5ef32,
         {In(Input, 7), In(SetLevel, 7), In(ResetLevel, 7), Out(Triggered, 0), OutDefault(Output, 7, 0.0f, kStart)}},
        {"EnvParabolic", 0x0583ae2b,
         {Out(Output, 7), Out(TriggerAccepted, 0), Out(TriggerIgnored, 0), In(Input, 0), Amp(), Freq440()}},
        {"PlayerEnvelope", 0x057bbdb7, {QueuePort(7, 1), InDefault(Rate, 1, 1.0f), Amp(), Out(Output, 7)}},
        {"PlayerSampleMono", 0x042426d3, {QueuePort(0, 1), Amp(), Out(Output, 7)}},
        {"PlayerSampleStereo", 0x042426d7, {QueuePort(0, 2), Amp(), Out(Output, 7, 2)}},
        {"PlayerSampleVarRate", 0x04a426d3,
         {QueuePort(0, 1), InDefault(Rate, 3, 44100.0f), Amp(), Out(Output, 7)}},
        {"RecorderSampleMono", 0x03a5f221, {In(Input, 0), QueuePort(0, 1)}},
        {"RecorderSampleStereo", 0x03a5f241, {In(Input, 0, 2), QueuePort(0, 2)}},
        {"DelayFixed", 0x0141b8de, {In(Input, 7), Out(Output, 7)}, true},
        {"DelayVariable", 0x053e880c, {In(Input, 7), In(DelayTime, 7), Out(Output, 7)}, true},
    };
    return kinds;
}

// The registry's fixed order, by type id.
constexpr uint32_t kRegistryOrder[] = {
    0x022199ff, 0x020259fc, 0x042426d3, 0x04a426d3, 0x03a5f221, 0x01bc7f72, 0x01e355e2, 0x01b7611d,
    0x01f061dd, 0x0212c509, 0x01f1a5c9, 0x017edb10, 0x01fdbfd1, 0x023e76e2, 0x06117edc, 0x01f28b71,
    0x057bbdb7, 0x01bea1cf, 0x0194a966, 0x0491eafd, 0x0141b8de, 0x053e880c, 0x02868559, 0x03a5f241,
    0x042426d7, 0x0544c60f, 0x0589d9e3, 0x0176d52a, 0x01e11241, 0x01c11255, 0x0192e58e, 0x05a5ef32,
    0x01f25aee, 0x05829f02, 0x061b0e69, 0x0289dced, 0x05ad5691, 0x01b2e131, 0x02067147, 0x01b7a332,
    0x01687906, 0x0583ae2b, 0x05f2d79e, 0x01e35914, 0x01be36e2, 0x01be5e60, 0x023e5660, 0x01be3660,
    0x059d9781, 0x05855514, 0x01ceadd1, 0x04c399ff, 0x0251ffd1, 0x021d4d09, 0x01f1b2dd, 0x0493a5c9,
};

// ---- Helpers -------------------------------------------------------------------------

constexpr double kRate = 44100.0;

// Pads to eight digits, so A0's id gives 0x000001c1. Prefix, digits and the closing zero take 11
// characters of the 16.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Gives a printable text for an unknown id too, never null, so messages about unexpected
// registrations can stream it directly.
const char* KindName(uint32_t typeId) {
    for (const Kind& kind : Catalogue()) {
        if (kind.typeId == typeId) return kind.name;
    }
    return "(not in the catalogue)";
}

// Copies the engine's linked chain into a vector in chain order, keeping duplicates so that the
// registry test can report them.
std::vector<const ZorvUnitClass*> RegisteredClasses() {
    std::vector<const ZorvUnitClass*> classes;
    // The size limit ends the walk if the chain loops back on itself. It is checked before each
    // push, so at most 113 classes are collected, far enough above 56 for the count check to fail
    // instead of the test hanging.
    for (const ZorvUnitClass* cls = gZorvFront.zvf_Classes; cls != nullptr && classes.size() <= 2 * 56;
         cls = cls->zvc_Next) {
        classes.push_back(cls);
    }
    return classes;
}

// Returns the first match in chain order, or null when the id is not registered; the caller has to
// check before reading the class.
const ZorvUnitClass* RegisteredClass(uint32_t typeId) {
    for (const ZorvUnitClass* cls : RegisteredClasses()) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}

// A kind that is not exactly one of the seven bits, such as two of them combined, gives 0. The
// storage test turns that into a failure, where an empty span would slip through the overlap
// check.
size_t PartSize(uint8_t kind) {
    switch (kind) {
        case kIn: return sizeof(ZorvInputPart);
        case kOut: return sizeof(ZorvOutputPart);
        case kVar: return sizeof(ZorvVariablePart);
        case kQueue: return sizeof(ZorvQueuePort);
        case kTable: return sizeof(ZorvTablePort);
        case kBusIn: return sizeof(ZorvBusInputPart);
        case kBusOut: return sizeof(ZorvBusOutputPart);
        default: return 0;
    }
}

// The fallback is 1 and not 0 because the result is used as a divisor.
size_t PartAlignment(uint8_t kind) {
    switch (kind) {
        case kIn: return alignof(ZorvInputPart);
        case kOut: return alignof(ZorvOutputPart);
        case kVar: return alignof(ZorvVariablePart);
        case kQueue: return alignof(ZorvQueuePort);
        case kTable: return alignof(ZorvTablePort);
        case kBusIn: return alignof(ZorvBusInputPart);
        case kBusOut: return alignof(ZorvBusOutputPart);
        default: return 1;
    }
}

// A default as it is stored at creation: converted by the declared signal
// type at the frame rate kRate, in double precision, rounded to single.
float Converted(uint8_t signalType, float value) {
    // The arithmetic starts from the single-precision default widened to double, so 0.1f enters as
    // its nearest float and not as 0.1. Since the result is compared bit for bit, the steps and
    // their order matter as much as the formula.
    const double x = value;
    // The length of two frames in seconds, about 0.0000454 at 44100. Times shorter than this
    // convert to 1 in types 4 and 5, which also keeps a time of 0 out of the divisions.
    const double twoOverRate = 2.0 / kRate;
    // Pi is rounded to single precision first and then widened, giving about 3.14159274. A
    // double-precision pi would shift the type 6 result and could change its last bit.
    const double pi = static_cast<double>(3.14159265358979323846f);
    double y = x;
    switch (signalType) {
        // The negated comparison is true for a value that is not a number as well, so that becomes
        // -1 instead of passing through. In-range values such as the -0.5 Phase of WaveTriangle
        // stay as they are.
        case 0: y = !(x >= -1.0) ? -1.0 : (x > 1.0 ? 1.0 : x); break;
        // The same clamp over 0 to 2, with not-a-number going to 0. The Rate default of 1 in
        // PlayerEnvelope lies inside the range and is unchanged.
        case 1: y = !(x >= 0.0) ? 0.0 : (x > 2.0 ? 2.0 : x); break;
        // A half-life in seconds becomes the fraction lost per frame. For the default 0.1 that is
        // 4410 frames, so 1 - 0.5^(1/4410), about 0.000157; keeping the rest of the value each
        // frame halves it after 4410 frames.
        case 4: y = x < twoOverRate ? 1.0 : 1.0 - std::pow(0.5, 1.0 / (x * kRate)); break;
        // A time in seconds becomes the step per frame that covers 1 in that time: 0.1 seconds
        // gives 1/4410. LagLinear's RampTime is marked kNever, so a new unit is expected to read 0
        // there and not the 1 this case gives for a time of 0.
        case 5: y = x < twoOverRate ? 1.0 : 1.0 / (x * kRate); break;
        // A frequency in Hz becomes 2 sin(pi f / rate). The 440 of FilterStateVariable gives about
        // 0.0627, which is what its Frequency port must read after creation.
        case 6: y = 2.0 * std::sin(x * pi * (1.0 / kRate)); break;
        default: break;  // 2, 3 and 7 pass unchanged
    }
    return static_cast<float>(y);
}

// Adds nothing to EngineTest but a suite name. The plain TEST below uses a different one,
// CatalogData, because googletest does not allow TEST and TEST_F to share a suite.
class CatalogTest : public EngineTest {};

// ---- The registry ----------------------------------------------------------------------

// A check of this file's two transcriptions against each other: the
// catalogue's kinds are exactly the registry order's type ids.
TEST(CatalogData, CatalogueAndRegistryOrderNameTheSameKinds) {
    // Sets are compared because the two lists are ordered differently on purpose. A set also drops
    // repeats, so the size checks would show an id listed twice in either one.
    std::set<uint32_t> catalogue;
    for (const Kind& kind : Catalogue()) EXPECT_TRUE(catalogue.insert(kind.typeId).second) << kind.name;
    std::set<uint32_t> order(std::begin(kRegistryOrder), std::end(kRegistryOrder));
    EXPECT_EQ(catalogue.size(), 56u);
    EXPECT_EQ(order.size(), 56u);
    EXPECT_EQ(catalogue, order);
}

TEST_F(CatalogTest, RegistryHoldsEveryKindOnceInItsFixedOrder) {
    const std::vector<const ZorvUnitClass*> classes = RegisteredClasses();
    std::vector<uint32_t> registered;
    std::set<uint32_t> unique;
    for (const ZorvUnitClass* cls : classes) {
        registered.push_back(cls->zvc_TypeId);
        EXPECT_TRUE(unique.insert(cls->zvc_TypeId).second) << "type id registered twice: " << Hex(cls->zvc_TypeId);
    }
    EXPECT_EQ(registered.size(), 56u);
    for (uint32_t typeId : kRegistryOrder) {
        // Missing and unexpected kinds are reported one at a time before the whole sequences are
        // compared, so the messages name the kind at fault and not just two unequal lists.
        if (unique.count(typeId) == 0) ADD_FAILURE() << "not registered: " << KindName(typeId) << " " << Hex(typeId);
    }
    for (uint32_t typeId : registered) {
        if (std::find(std::begin(kRegistryOrder), std::end(kRegistryOrder), typeId) == std::end(kRegistryOrder)) {
            ADD_FAILURE() << "registered but not in the catalogue: " << Hex(typeId);
        }
    }
    // The chain in order: what is registered follows the fixed order.
    std::vector<uint32_t> expected(std::begin(kRegistryOrder), std::end(kRegistryOrder));
    EXPECT_EQ(registered, expected);
    // The fixed order with the unregistered kinds left out, which separates a gap from a wrong
    // order. If only LineOut were missing, the comparison above would fail and this one would
    // still pass.
    std::vector<uint32_t> expectedOfRegistered;
    for (uint32_t typeId : kRegistryOrder) {
        if (unique.count(typeId) != 0) expectedOfRegistered.push_back(typeId);
    }
    EXPECT_EQ(registered, expectedOfRegistered) << "the registered kinds are out of order";
}

// What the planner knows of each kind: an entry for every registered kind,
// which its units carry from creation.
TEST_F(CatalogTest, EveryKindSaysWhatItSharesAndItsUnitsCarryIt) {
    std::set<uint32_t> named;
    // Uniqueness here and the set comparison below together make the table and the registry match
    // one to one. ZVU_SHARES_ANYTHING is refused as an entry, so each kind must state something
    // more specific.
    for (const ZorvKindSharing& entry : ZorvKindSharingTable()) {
        EXPECT_TRUE(named.insert(entry.typeId).second) << KindName(entry.typeId);
        EXPECT_NE(entry.sharing, ZVU_SHARES_ANYTHING) << KindName(entry.typeId);
    }
    std::set<uint32_t> registered;
    for (const ZorvUnitClass* cls : RegisteredClasses()) registered.insert(cls->zvc_TypeId);
    EXPECT_EQ(named, registered);
    // Two kinds with different sharing values stand in for the rest: they show that a unit carries
    // the value of its own kind and not one common to all.
    const int32_t out = Create(ZORV_UNIT_LINE_OUT);
    const int32_t noise = Create(ZORV_UNIT_NOISE_WHITE);
    EXPECT_EQ(UnitOf(out)->zvu_Sharing, ZVU_SHARES_MIX);
    EXPECT_EQ(UnitOf(noise)->zvu_Sharing, ZVU_SHARES_RANDOM_IN_ORDER);
}

// ---- Port tables -------------------------------------------------------------------------

TEST_F(CatalogTest, EveryKindDeclaresTheCataloguePorts) {
    for (const Kind& kind : Catalogue()) {
        SCOPED_TRACE(std::string(kind.name) + " " + Hex(kind.typeId));
        const ZorvUnitClass* cls = RegisteredClass(kind.typeId);
        if (cls == nullptr) {
            ADD_FAILURE() << "not registered";
            continue;
        }
        EXPECT_NE(cls->zvc_Compute, nullptr);
        EXPECT_EQ(cls->zvc_Init != nullptr, kind.delayLine) << "init";
        EXPECT_EQ(cls->zvc_Term != nullptr, kind.delayLine) << "term";
        EXPECT_EQ(cls->zvc_NumPorts, kind.ports.size()) << "number of ports";
        // Only the ports that both sides have are compared, so a wrong port count is reported
        // above without either array being read past its end.
        const size_t common = std::min<size_t>(cls->zvc_NumPorts, kind.ports.size());
        for (size_t i = 0; i < common; ++i) {
            const Port& want = kind.ports[i];
            const ZorvPortDesc& got = cls->zvc_Ports[i];
            SCOPED_TRACE("port " + std::to_string(i) + " " + want.name.name);
            EXPECT_EQ(Hex(got.zvp_Id), Hex(want.name.id)) << "id";
            // A uint8_t would print as a character in a failure message; widening it to int prints
            // the number.
            EXPECT_EQ(int{got.zvp_Kind}, int{want.kind}) << "kind";
            EXPECT_EQ(int{got.zvp_SignalType}, int{want.signalType}) << "signal type";
            EXPECT_EQ(int{got.zvp_NumParts}, int{want.parts}) << "parts";
            EXPECT_TRUE(SameBits(got.zvp_Default, want.defaultValue)) << "default";
            EXPECT_EQ(int{got.zvp_ApplyWhen}, int{want.applyWhen}) << "apply-when";
        }
    }
}

// Every port's part array lies inside the instance record, after the unit
// record, aligned for its part type, and no two arrays share a byte.
TEST_F(CatalogTest, PortStorageFitsTheInstanceRecordWithoutOverlap) {
    for (const ZorvUnitClass* cls : RegisteredClasses()) {
        SCOPED_TRACE(std::string(KindName(cls->zvc_TypeId)) + " " + Hex(cls->zvc_TypeId));
        // Half-open, with end one past the last byte, so arrays that touch do not count as
        // overlapping: 64 to 80 and 80 to 96 pass, 64 to 81 and 80 to 96 do not.
        struct Span {
            size_t begin, end;
            uint32_t id;
        };
        std::vector<Span> spans;
        std::set<uint32_t> ids;
        for (int i = 0; i < cls->zvc_NumPorts; ++i) {
            const ZorvPortDesc& port = cls->zvc_Ports[i];
            SCOPED_TRACE("port " + Hex(port.zvp_Id));
            EXPECT_TRUE(ids.insert(port.zvp_Id).second) << "port id used twice in the class";
            const size_t size = PartSize(port.zvp_Kind);
            // A port without a valid size or part count gets no span; it fails here and is kept
            // out of the offset and overlap checks, which would mean nothing for it.
            if (size == 0 || port.zvp_NumParts < 1) {
                ADD_FAILURE() << "kind " << int{port.zvp_Kind} << ", parts " << int{port.zvp_NumParts};
                continue;
            }
            const size_t begin = port.zvp_Offset;
            const size_t end = begin + size * port.zvp_NumParts;
            EXPECT_GE(begin, sizeof(ZorvUnit)) << "inside the unit record";
            EXPECT_LE(end, cls->zvc_InstanceSize) << "beyond the instance record";
            EXPECT_EQ(begin % PartAlignment(port.zvp_Kind), 0u) << "misaligned";
            // Comparing each port with those before it covers every pair once, whatever order the
            // offsets come in.
            for (const Span& other : spans) {
                EXPECT_TRUE(end <= other.begin || other.end <= begin) << "overlaps port " << Hex(other.id);
            }
            spans.push_back({begin, end, port.zvp_Id});
        }
    }
}

// ---- Created units -------------------------------------------------------------------------

int32_t CreateKind(const Kind& kind) {
    // Only the delay kinds get a nonzero third argument. The type ids all lie below 2^31, so the
    // cast to int32_t keeps them positive.
    return Zorv_CreateUnit(static_cast<int32_t>(kind.typeId), 0, kind.delayLine ? 16 : 0);
}

// Each kind created at 44100 frames per second reads, on every part of
// every input, output and variable, its default converted by its declared
// signal type where it is applied at creation, and 0 elsewhere.
TEST_F(CatalogTest, EveryKindIsCreatedWithItsDefaults) {
    // Started before any unit is created, because the defaults of types 4 and 6 are converted with
    // the frame rate and Converted assumes kRate.
    StartNonRealTime(ZORV_START_NON_REAL_TIME, kRate);
    for (const Kind& kind : Catalogue()) {
        SCOPED_TRACE(std::string(kind.name) + " " + Hex(kind.typeId));
        const int32_t unit = CreateKind(kind);
        if (unit <= 0) {
            ADD_FAILURE() << "creation failed: " << unit;
            continue;
        }
        for (const Port& port : kind.ports) {
            // Data-queue, table and bus ports are passed over; a queue's default field holds its
            // channel count here, not a value to read back.
            if ((port.kind & (kIn | kOut | kVar)) == 0) continue;
            const float expected =
                (port.applyWhen & kCreate) != 0 ? Converted(port.signalType, port.defaultValue) : 0.0f;
            for (int part = 0; part < port.parts; ++part) {
                SCOPED_TRACE(std::string(port.name.name) + " part " + std::to_string(part));
                const double value = Zorv_GetPort(unit, static_cast<int32_t>(port.name.id), part);
                EXPECT_TRUE(SameBits(static_cast<float>(value), expected));
                // The cast in the check above would hide extra digits, so this one asks that the
                // double hold exactly a float. A port returning 0.6 instead of 0.6f widened, about
                // 0.60000002, would pass the first and fail here.
                EXPECT_EQ(value, static_cast<double>(static_cast<float>(value))) << "a widened float";
            }
        }
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// The signal type read back from every input, variable and data-queue part
// is the declared one.
TEST_F(CatalogTest, EveryPartReadsBackItsDeclaredSignalType) {
    for (const Kind& kind : Catalogue()) {
        SCOPED_TRACE(std::string(kind.name) + " " + Hex(kind.typeId));
        const int32_t unit = CreateKind(kind);
        if (unit <= 0) {
            ADD_FAILURE() << "creation failed: " << unit;
            continue;
        }
        for (const Port& port : kind.ports) {
            // Outputs are not asked for their type here. Queue ports count as one part whatever
            // their channels, so the stereo players' queue is asked only for part 0.
            if ((port.kind & (kIn | kVar | kQueue)) == 0) continue;
            for (int part = 0; part < port.parts; ++part) {
                SCOPED_TRACE(std::string(port.name.name) + " part " + std::to_string(part));
                EXPECT_EQ(Zorv_GetPortSignalType(unit, static_cast<int32_t>(port.name.id), part), port.signalType);
            }
        }
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// The impulse takes its frequency plain; every other oscillator in Hz.
TEST_F(CatalogTest, OnlyTheImpulseTakesItsFrequencyPlain) {
    struct Case {
        uint32_t typeId;
        int32_t signalType;
    };
    // The expected types are written out again and not taken from Catalogue, so a wrong edit to a
    // Frequency row there does not change this test. EnvParabolic and FilterStateVariable also
    // have a Frequency port but are not oscillators, so they are left out.
    const Case cases[] = {
        {0x01fdbfd1, 7},                                                             // WaveImpulse
        {0x01f28b71, 2}, {0x022199ff, 2}, {0x0212c509, 2}, {0x01f1a5c9, 2},          // sine, saw, square, triangle
        {0x01f061dd, 2}, {0x01bea1cf, 2}, {0x017edb10, 2},                           // pulse, table, noise
        {0x04c399ff, 2}, {0x021d4d09, 2}, {0x01f1b2dd, 2}, {0x0251ffd1, 2}, {0x0493a5c9, 2},  // band-limited
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.typeId)) + " " + Hex(c.typeId));
        const int32_t unit = Zorv_CreateUnit(static_cast<int32_t>(c.typeId), 0, 0);
        if (unit <= 0) {
            ADD_FAILURE() << "creation failed: " << unit;
            continue;
        }
        EXPECT_EQ(Zorv_GetPortSignalType(unit, static_cast<int32_t>(Frequency.id), 0), c.signalType);
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

}  // namespace
