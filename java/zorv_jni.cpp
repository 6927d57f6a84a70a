// The native methods of the Java classes com.quillorn.pelk.Synth and
// com.quillorn.pelk.Render (pull-mode rendering).
//
// Every entry point forwards to one engine call with its parameters in the
// same order and returns that call's result unchanged. The eight that take a
// Java array obtain its elements, hand them to the array variant of the
// engine call and release them again with mode 0 (copied back, then freed),
// whatever the engine answered. This layer keeps no state, takes no lock of
// its own and keeps nothing of a Java array after the call returns.
//
// Threads and callbacks, for every entry point: any Java thread may call,
// with the rules of the engine call it forwards to (calls that change the
// engine are serialised by the host mutex; the queries read one word without
// a lock). None may run inside the engine's audio callback, which never calls
// into Java; none calls back into Java except for the array functions of the
// JNI environment.
//
// The second JNI parameter (the class) is never used.
#include <jni.h>

#include <cstdint>

#include "java/zorv_jni_arrays.h"
#include "zorv.h"

namespace {

// Element access for each Java array type the entry points take; elements
// are always requested without an is-copy flag and released with mode 0.
struct ShortElements {
    using Array = jshortArray;
    using Element = jshort;
    static Element* Get(JNIEnv* env, Array array) { return env->GetShortArrayElements(array, nullptr); }
    static void Release(JNIEnv* env, Array array, Element* elements) {
        env->ReleaseShortArrayElements(array, elements, 0);
    }
};

struct DoubleElements {
    using Array = jdoubleArray;
    using Element = jdouble;
    static Element* Get(JNIEnv* env, Array array) { return env->GetDoubleArrayElements(array, nullptr); }
    static void Release(JNIEnv* env, Array array, Element* elements) {
        env->ReleaseDoubleArrayElements(array, elements, 0);
    }
};

struct IntElements {
    using Array = jintArray;
    using Element = jint;
    static Element* Get(JNIEnv* env, Array array) { return env->GetIntArrayElements(array, nullptr); }
    static void Release(JNIEnv* env, Array array, Element* elements) {
        env->ReleaseIntArrayElements(array, elements, 0);
    }
};

struct ByteElements {
    using Array = jbyteArray;
    using Element = jbyte;
    static Element* Get(JNIEnv* env, Array array) { return env->GetByteArrayElements(array, nullptr); }
    static void Release(JNIEnv* env, Array array, Element* elements) {
        env->ReleaseByteArrayElements(array, elements, 0);
    }
};

struct FloatElements {
    using Array = jfloatArray;
    using Element = jfloat;
    static Element* Get(JNIEnv* env, Array array) { return env->GetFloatArrayElements(array, nullptr); }
    static void Release(JNIEnv* env, Array array, Element* elements) {
        env->ReleaseFloatArrayElements(array, elements, 0);
    }
};

// When the JVM cannot provide an array's elements the engine is not called:
// the entry point answers "Memory allocation failed.". Any exception the JVM
// raised stays pending and is thrown when the native method returns.
constexpr jint kNoElements = ZORV_ERR_MEMORY;

// Runs the engine call on the array's elements and releases them after it.
template <typename Elements, typename EngineCall>
jint WithElements(JNIEnv* env, typename Elements::Array array, EngineCall engineCall) {
    typename Elements::Element* elements = Elements::Get(env, array);
    if (elements == nullptr) return kNoElements;
    const jint result = engineCall(elements);
    Elements::Release(env, array, elements);
    return result;
}

// The sample, envelope and table transfers: the Java length must be the
// array's length (a missing array is no match either), else -79 with the
// array untouched and the engine not called.
template <typename Elements, typename Element>
jint TransferArray(JNIEnv* env, jint thing, jint first, jint count, typename Elements::Array data, jint offset,
                   jint length, int32_t (*engineCall)(int32_t, int32_t, int32_t, Element*, int32_t, int32_t)) {
    if (data == nullptr) return ZORV_ERR_INTERNAL;
    const jsize n = env->GetArrayLength(data);
    if (n != length) return ZORV_ERR_INTERNAL;
    return WithElements<Elements>(env, data, [&](typename Elements::Element* elements) {
        return engineCall(thing, first, count, elements, offset, n);
    });
}

// Pull-mode rendering: each present array must hold the 128 values of every
// tick asked for, else -84 with nothing obtained (as CreateCircuit refuses a
// count above its array's length). A negative count or a missing output
// goes to the engine without arrays, which answers for them.
template <typename Elements>
jint RenderArrays(JNIEnv* env, jint ticks, typename Elements::Array input, typename Elements::Array output,
                  int32_t (*engineCall)(int32_t, const typename Elements::Element*, typename Elements::Element*)) {
    if (ticks < 0 || output == nullptr) return engineCall(ticks, nullptr, nullptr);
    const int64_t needed = static_cast<int64_t>(ticks) * 2 * ZORV_FRAMES_PER_TICK;
    if (env->GetArrayLength(output) < needed) return ZORV_ERR_OUT_OF_RANGE;
    if (input != nullptr && env->GetArrayLength(input) < needed) return ZORV_ERR_OUT_OF_RANGE;
    return WithElements<Elements>(env, output, [&](typename Elements::Element* out) {
        if (input == nullptr) return engineCall(ticks, nullptr, out);
        return WithElements<Elements>(env, input, [&](typename Elements::Element* in) {
            return engineCall(ticks, in, out);
        });
    });
}

}  // namespace

extern "C" {

// ---- Life cycle and trace level ---------------------------------------------------
// Any Java thread; not from inside the audio callback. The trace calls take
// no lock.

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_StartEngine(JNIEnv*, jclass, jint flags, jdouble frameRate) {
    return Zorv_StartEngine(flags, frameRate);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_StopEngine(JNIEnv*, jclass) { return Zorv_StopEngine(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_Start(JNIEnv*, jclass, jint flags, jdouble frameRate) {
    return Zorv_Start(flags, frameRate);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_Stop(JNIEnv*, jclass) { return Zorv_Stop(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_Initialize(JNIEnv*, jclass) { return Zorv_Initialize(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_Terminate(JNIEnv*, jclass) { return Zorv_Terminate(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_SetTrace(JNIEnv*, jclass, jint level) {
    return Zorv_SetTrace(level);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_GetTrace(JNIEnv*, jclass) { return Zorv_GetTrace(); }

// ---- Time, waiting and debugging -----------------------------------------------
// The queries read one word without a lock and may be called before the
// engine is initialised; SleepUntilTick blocks the calling Java thread (in
// non-real-time mode it computes the ticks in it). Any Java thread; not from
// inside the audio callback.

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_getVersion(JNIEnv*, jclass) { return Zorv_GetVersion(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_getObjectCount(JNIEnv*, jclass) {
    return Zorv_GetObjectCount();
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_getFrameCount(JNIEnv*, jclass) { return Zorv_GetFrameCount(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_getTickCount(JNIEnv*, jclass) { return Zorv_GetTickCount(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_getFramesPerTick(JNIEnv*, jclass) {
    return Zorv_GetFramesPerTick();
}

JNIEXPORT jdouble JNICALL Java_com_quillorn_pelk_Synth_getFrameRate(JNIEnv*, jclass) { return Zorv_GetFrameRate(); }

JNIEXPORT jdouble JNICALL Java_com_quillorn_pelk_Synth_getTickRate(JNIEnv*, jclass) { return Zorv_GetTickRate(); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_SleepUntilTick(JNIEnv*, jclass, jint tick) {
    return Zorv_SleepUntilTick(tick);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CheckEngineErrors(JNIEnv*, jclass) {
    return Zorv_CheckEngineErrors();
}

// The overload of debug that takes two ints; Synth declares another one,
// hence the long name.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_debug__II(JNIEnv*, jclass, jint selector, jint argument) {
    return Zorv_Debug(selector, argument);
}

JNIEXPORT jdouble JNICALL Java_com_quillorn_pelk_Synth_getUsage(JNIEnv*, jclass) { return Zorv_GetUsage(); }

// ---- Things, units, ports and connections ----------------------------------------
// Any Java thread, serialised by the host mutex (GetPortSignalType reads
// without it); not from inside the audio callback.

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_Delete(JNIEnv*, jclass, jint token) { return Zorv_Delete(token); }

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CreateUnit(JNIEnv*, jclass, jint typeId, jint rate, jint param) {
    return Zorv_CreateUnit(typeId, rate, param);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_SetPort(JNIEnv*, jclass, jint unit, jint portId, jint part,
                                                            jdouble value) {
    return Zorv_SetPort(unit, portId, part, value);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_SetPortAt(JNIEnv*, jclass, jint time, jint unit, jint portId,
                                                              jint part, jdouble value) {
    return Zorv_SetPortAt(time, unit, portId, part, value);
}

JNIEXPORT jdouble JNICALL Java_com_quillorn_pelk_Synth_GetPort(JNIEnv*, jclass, jint unit, jint portId, jint part) {
    return Zorv_GetPort(unit, portId, part);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_GetPortFrames(JNIEnv*, jclass, jint unit, jint portId,
                                                                  jint part) {
    const int32_t frames = Zorv_GetPortFrames(unit, portId, part);
    return frames < 0 ? -1 : frames;  // the Java side tells every failure by -1
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_GetNumParts(JNIEnv*, jclass, jint unit, jint portId) {
    return Zorv_GetNumParts(unit, portId);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_SetPortSignalType(JNIEnv*, jclass, jint unit, jint portId,
                                                                      jint part, jint signalType) {
    return Zorv_SetPortSignalType(unit, portId, part, signalType);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_GetPortSignalType(JNIEnv*, jclass, jint unit, jint portId,
                                                                      jint part) {
    return Zorv_GetPortSignalType(unit, portId, part);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ConnectUnits(JNIEnv*, jclass, jint srcUnit, jint srcPortId,
                                                                 jint srcPart, jint dstUnit, jint dstPortId,
                                                                 jint dstPart) {
    return Zorv_ConnectUnits(srcUnit, srcPortId, srcPart, dstUnit, dstPortId, dstPart);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_DisconnectUnits(JNIEnv*, jclass, jint unit, jint portId,
                                                                    jint part) {
    return Zorv_DisconnectUnits(unit, portId, part);
}

// ---- Running units and priorities ----------------------------------------------
// Any Java thread, serialised by the host mutex; not from inside the audio
// callback.

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_StartUnit(JNIEnv*, jclass, jint unit) {
    return Zorv_StartUnit(unit);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_StopUnit(JNIEnv*, jclass, jint unit) {
    return Zorv_StopUnit(unit);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_StartUnitAt(JNIEnv*, jclass, jint time, jint unit) {
    return Zorv_StartUnitAt(time, unit);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_StopUnitAt(JNIEnv*, jclass, jint time, jint unit) {
    return Zorv_StopUnitAt(time, unit);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_SetPriority(JNIEnv*, jclass, jint unit, jint priority) {
    return Zorv_SetPriority(unit, priority);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_GetPriority(JNIEnv*, jclass, jint unit) {
    return Zorv_GetPriority(unit);
}

// ---- Samples, envelopes, tables and data queues -------------------------------------
// Any Java thread, serialised by the host mutex; not from inside the audio
// callback.

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CreateSample(JNIEnv*, jclass, jint numFrames,
                                                                 jint samplesPerFrame) {
    return Zorv_CreateSample(numFrames, samplesPerFrame);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CreateEnvelope(JNIEnv*, jclass, jint numFrames) {
    return Zorv_CreateEnvelope(numFrames);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CreateTable(JNIEnv*, jclass, jint numValues) {
    return Zorv_CreateTable(numValues);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_UseTable(JNIEnv*, jclass, jint unit, jint portId, jint part,
                                                             jint table) {
    return Zorv_UseTable(unit, portId, part, table);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_QueueData(JNIEnv*, jclass, jint unit, jint portId, jint data,
                                                              jint startFrame, jint numFrames, jint flags) {
    return Zorv_QueueData(unit, static_cast<uint32_t>(portId), data, startFrame, numFrames, flags);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_QueueDataAt(JNIEnv*, jclass, jint time, jint unit, jint portId,
                                                                jint data, jint startFrame, jint numFrames,
                                                                jint flags) {
    return Zorv_QueueDataAt(time, unit, static_cast<uint32_t>(portId), data, startFrame, numFrames, flags);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ClearDataQueue(JNIEnv*, jclass, jint unit, jint portId) {
    return Zorv_ClearDataQueue(unit, static_cast<uint32_t>(portId));
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ClearDataQueueAt(JNIEnv*, jclass, jint time, jint unit,
                                                                     jint portId) {
    return Zorv_ClearDataQueueAt(time, unit, static_cast<uint32_t>(portId));
}

// ---- Array entry points --------------------------------------------------------
// Any Java thread; the engine call inside is serialised by the host mutex
// (ErrorCodeToText takes no lock). Not from inside the audio callback. The
// elements are used only during the engine call.

// -79 when length is not data's length; offset and length count shorts.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ReadSample(JNIEnv* env, jclass, jint sample, jint startFrame,
                                                               jint numFrames, jshortArray data, jint offset,
                                                               jint length) {
    return TransferArray<ShortElements>(env, sample, startFrame, numFrames, data, offset, length,
                                        &Zorv_ReadSampleJava);
}

// -79 when length is not data's length; offset and length count shorts.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteSample(JNIEnv* env, jclass, jint sample, jint startFrame,
                                                                jint numFrames, jshortArray data, jint offset,
                                                                jint length) {
    return TransferArray<ShortElements>(env, sample, startFrame, numFrames, data, offset, length,
                                        &Zorv_WriteSampleJava);
}

// -79 when length is not data's length; offset counts envelope frames (two
// doubles each), length counts doubles.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ReadEnvelope(JNIEnv* env, jclass, jint envelope,
                                                                 jint startFrame, jint numFrames, jdoubleArray data,
                                                                 jint offset, jint length) {
    return TransferArray<DoubleElements>(env, envelope, startFrame, numFrames, data, offset, length,
                                         &Zorv_ReadEnvelopeJava);
}

// -79 when length is not data's length; offset counts envelope frames (two
// doubles each), length counts doubles.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteEnvelope(JNIEnv* env, jclass, jint envelope,
                                                                  jint startFrame, jint numFrames, jdoubleArray data,
                                                                  jint offset, jint length) {
    return TransferArray<DoubleElements>(env, envelope, startFrame, numFrames, data, offset, length,
                                         &Zorv_WriteEnvelopeJava);
}

// -79 when length is not data's length; offset and length count shorts.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteTable(JNIEnv* env, jclass, jint table, jint startIndex,
                                                               jint numValues, jshortArray data, jint offset,
                                                               jint length) {
    return TransferArray<ShortElements>(env, table, startIndex, numValues, data, offset, length,
                                        &Zorv_WriteTableJava);
}

// -79 when length is not data's length; offset and length count doubles.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteTableDoubles(JNIEnv* env, jclass, jint table,
                                                                      jint startIndex, jint numValues,
                                                                      jdoubleArray data, jint offset, jint length) {
    return TransferArray<DoubleElements>(env, table, startIndex, numValues, data, offset, length,
                                         &Zorv_WriteTableDoublesJava);
}

// -84 when count is negative or above the array's length (a missing array
// has none); only the first count tokens are used.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CreateCircuit(JNIEnv* env, jclass, jintArray units, jint count,
                                                                  jint flags) {
    if (units == nullptr || count < 0 || count > env->GetArrayLength(units)) return ZORV_ERR_OUT_OF_RANGE;
    return WithElements<IntElements>(env, units, [&](jint* tokens) {
        return Zorv_CreateCircuit(tokens, static_cast<uint32_t>(count), flags);
    });
}

// -84 when size is above the array's length (a missing array has none). The
// text is copied without a terminating zero, at most length - 1 characters:
// the capacity is the array's length, not size. Returns the count copied.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ErrorCodeToText(JNIEnv* env, jclass, jint code, jbyteArray text,
                                                                    jint size) {
    if (text == nullptr) return ZORV_ERR_OUT_OF_RANGE;
    const jsize n = env->GetArrayLength(text);
    if (size > n) return ZORV_ERR_OUT_OF_RANGE;
    return WithElements<ByteElements>(env, text, [&](jbyte* bytes) {
        return Zorv_ErrorCodeToTextJava(code, reinterpret_cast<char*>(bytes), n);
    });
}

// ---- Pull-mode rendering (class Render) -------------------------------------
// Non-real-time only; computes the ticks in the calling Java thread under the
// host mutex. Any Java thread; not from inside the audio callback. The input
// array may be null (silence).

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Render_RenderTicks(JNIEnv* env, jclass, jint ticks, jshortArray input,
                                                                 jshortArray output) {
    return RenderArrays<ShortElements>(env, ticks, input, output, &Zorv_RenderTicks);
}

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Render_RenderTicksFloat(JNIEnv* env, jclass, jint ticks,
                                                                      jfloatArray input, jfloatArray output) {
    return RenderArrays<FloatElements>(env, ticks, input, output, &Zorv_RenderTicksFloat);
}

// ---- Devices (class Audio) ----------------------------------------------------

JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Audio_HasAudioDevices(JNIEnv*, jclass, jint flags) {
    return Zorv_HasAudioDevices(flags);
}

// A null name gives the default back. The name arrives in the JVM's
// modified UTF-8, which is UTF-8 for every name without a zero character.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Audio_SetClientName(JNIEnv* env, jclass, jstring name) {
    if (name == nullptr) return Zorv_SetAudioClientName(nullptr);
    const char* chars = env->GetStringUTFChars(name, nullptr);
    if (chars == nullptr) return ZORV_ERR_MEMORY;  // an OutOfMemoryError is pending
    const int32_t status = Zorv_SetAudioClientName(chars);
    env->ReleaseStringUTFChars(name, chars);
    return status;
}

}  // extern "C"
