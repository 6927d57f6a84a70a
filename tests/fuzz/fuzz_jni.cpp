// The JNI array entry points against a stand-in JNI environment: each input
// is a sequence of calls of the eight array methods with arrays of any length
// (each in a heap block of exactly its size, so that a read or write past the
// array is caught), null arrays, elements the environment
// refuses to provide, and any thing, start, count, offset and length. After
// every call the elements obtained must have been released once, with mode
// 0; at the end the stopped engine must leave nothing behind.
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/front.h"
#include "java/zorv_jni_arrays.h"
#include "tests/fuzz/call_driver.h"
#include "tests/support/fake_jni.h"
#include "zorv.h"

namespace {
using zorv_fuzz::Bytes;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "JNI array entry point: %s\n", what);
    std::abort();
}

// One Java array at a time, in a heap block of exactly its size.
struct StandIn : zorv_test::FakeJni {
    std::unique_ptr<uint8_t[]> block;

    // A new array of `count` elements of `size` bytes, filled from the input.
    template <typename ArrayType>
    ArrayType Make(Bytes& in, jsize count, size_t size) {
        const size_t bytes = static_cast<size_t>(count) * size;
        block = std::make_unique<uint8_t[]>(bytes);
        for (size_t i = 0; i < bytes && !in.Empty(); ++i) block[i] = in.U8();
        elements = block.get();
        length = count;
        provide = in.U8() < 240;
        gets = 0;
        releases = 0;
        return reinterpret_cast<ArrayType>(Array());
    }
};

struct Things {
    int32_t tokens[6];  // mono sample, stereo sample, envelope, table, two units
};

int32_t PickThing(Bytes& in, const Things& things) {
    const uint8_t b = in.U8();
    if (b < 216) return things.tokens[b % 6];
    return in.I32();  // anything else, stale tokens included
}

// Mostly small; sometimes near either end of int32 or anything at all.
int32_t Number(Bytes& in) {
    const uint8_t b = in.U8();
    switch (b % 8) {
        case 0: return static_cast<int8_t>(in.U8());
        case 1: return 0x7FFFFFFF - in.U8();
        case 2: return static_cast<int32_t>(0x80000000u + in.U8());
        case 3: return in.I32();
        default: return in.U8() % 80;
    }
}

// The length argument: the array's own, one off it, or anything.
jint LengthArgument(Bytes& in, jsize length) {
    const uint8_t b = in.U8();
    if (b < 200) return length;
    if (b < 220) return length + 1;
    if (b < 240) return length - 1;
    return in.I32();
}

jint Call(Bytes& in, StandIn& jvm, const Things& things) {
    JNIEnv* env = &jvm.env;
    const uint8_t op = in.U8();
    const auto count = static_cast<jsize>(in.U8() % 160);
    const bool null = in.U8() >= 248;
    const int32_t thing = PickThing(in, things);
    const int32_t first = Number(in);
    const int32_t frames = Number(in);
    const int32_t offset = Number(in);
    switch (op % 8) {
        case 0: {
            auto a = null ? nullptr : jvm.Make<jshortArray>(in, count, sizeof(jshort));
            return Java_com_quillorn_pelk_Synth_ReadSample(env, nullptr, thing, first, frames, a, offset,
                                                           LengthArgument(in, count));
        }
        case 1: {
            auto a = null ? nullptr : jvm.Make<jshortArray>(in, count, sizeof(jshort));
            return Java_com_quillorn_pelk_Synth_WriteSample(env, nullptr, thing, first, frames, a, offset,
                                                            LengthArgument(in, count));
        }
        case 2: {
            auto a = null ? nullptr : jvm.Make<jdoubleArray>(in, count, sizeof(jdouble));
            return Java_com_quillorn_pelk_Synth_ReadEnvelope(env, nullptr, thing, first, frames, a, offset,
                                                             LengthArgument(in, count));
        }
        case 3: {
            auto a = null ? nullptr : jvm.Make<jdoubleArray>(in, count, sizeof(jdouble));
            return Java_com_quillorn_pelk_Synth_WriteEnvelope(env, nullptr, thing, first, frames, a, offset,
                                                              LengthArgument(in, count));
        }
        case 4: {
            auto a = null ? nullptr : jvm.Make<jshortArray>(in, count, sizeof(jshort));
            return Java_com_quillorn_pelk_Synth_WriteTable(env, nullptr, thing, first, frames, a, offset,
                                                           LengthArgument(in, count));
        }
        case 5: {
            auto a = null ? nullptr : jvm.Make<jdoubleArray>(in, count, sizeof(jdouble));
            return Java_com_quillorn_pelk_Synth_WriteTableDoubles(env, nullptr, thing, first, frames, a, offset,
                                                                  LengthArgument(in, count));
        }
        case 6: {
            const jsize members = count % 8;
            auto a = null ? nullptr : jvm.Make<jintArray>(in, members, sizeof(jint));
            if (a != nullptr) {  // mostly the live things, so that circuits form
                auto* tokens = static_cast<jint*>(jvm.elements);
                for (jsize i = 0; i < members; ++i) tokens[i] = PickThing(in, things);
            }
            const jint flags = in.U8() < 240 ? 0 : in.I32();
            return Java_com_quillorn_pelk_Synth_CreateCircuit(env, nullptr, a, LengthArgument(in, members), flags);
        }
        default: {
            auto a = null ? nullptr : jvm.Make<jbyteArray>(in, count % 40, sizeof(jbyte));
            const jint code = (in.U8() < 128) ? -static_cast<jint>(in.U8() % 48) - 60 : Number(in);
            return Java_com_quillorn_pelk_Synth_ErrorCodeToText(env, nullptr, code, a,
                                                                LengthArgument(in, count % 40));
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    if (Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0) != 0) Fail("the engine did not start");
    Things things{{Zorv_CreateSample(64, 1), Zorv_CreateSample(32, 2), Zorv_CreateEnvelope(32),
                   Zorv_CreateTable(64), Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0),
                   Zorv_CreateUnit(ZORV_UNIT_FILTER_ONE_POLE, 0, 0)}};
    for (int32_t token : things.tokens) {
        if (token <= 0) Fail("a thing could not be created");
    }
    StandIn jvm;
    while (!in.Empty()) {
        jvm.gets = 0;
        jvm.releases = 0;
        Call(in, jvm, things);
        if (!jvm.UsedWell()) Fail("an array other than the argument, a copy flag, or a release mode other than 0");
        const bool provided = jvm.provide && jvm.gets > 0;
        if (jvm.gets > 1) Fail("elements obtained more than once");
        if (jvm.releases != (provided ? 1 : 0)) Fail("elements not released exactly once");
    }
    const int32_t live = Zorv_StopEngine();
    if (live != 0 || gZorvFront.zvf_ThingCount != 0) Fail("the stopped engine left allocations or things");
    return 0;
}
