// A stand-in JNI environment for the array entry points: one Java array at a
// time, whose elements it hands out, and a record of every Get and Release
// made on it. The JNI tests and the JNI fuzz share it; each gives it the
// elements it wants read or written. Header only: it needs the JDK's jni.h,
// which only those targets see.
#pragma once

#include <jni.h>

#include <cstring>

namespace zorv_test {

struct FakeJni {
    JNIEnv_ env;  // first, so that the table's functions find the record
    JNINativeInterface_ table;
    void* elements = nullptr;  // what every Get hands out
    jsize length = 0;          // what GetArrayLength answers
    bool provide = true;       // false: a Get answers none, as a JVM out of memory does
    int handle = 0;            // its address stands for the Java array
    int gets = 0;
    int releases = 0;
    bool copyFlagAsked = false;              // a Get was given an is-copy flag
    bool foreignArray = false;               // a call named an array other than this one
    const void* releasedElements = nullptr;  // those of the last Release
    jint releaseMode = -1;                   // and its mode
    bool strayRelease = false;               // a Release of other elements, or with a mode other than 0

    FakeJni() {
        std::memset(&table, 0, sizeof table);
        table.GetArrayLength = &Length;
        table.GetShortArrayElements = &Get<jshort, jshortArray>;
        table.ReleaseShortArrayElements = &Release<jshort, jshortArray>;
        table.GetDoubleArrayElements = &Get<jdouble, jdoubleArray>;
        table.ReleaseDoubleArrayElements = &Release<jdouble, jdoubleArray>;
        table.GetIntArrayElements = &Get<jint, jintArray>;
        table.ReleaseIntArrayElements = &Release<jint, jintArray>;
        table.GetFloatArrayElements = &Get<jfloat, jfloatArray>;
        table.ReleaseFloatArrayElements = &Release<jfloat, jfloatArray>;
        table.GetByteArrayElements = &Get<jbyte, jbyteArray>;
        table.ReleaseByteArrayElements = &Release<jbyte, jbyteArray>;
        env.functions = &table;
    }
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    jarray Array() { return reinterpret_cast<jarray>(&handle); }
    // Whether every call so far named this array, asked for no copy flag and
    // released what it obtained with mode 0.
    bool UsedWell() const { return !foreignArray && !copyFlagAsked && !strayRelease; }

private:
    static FakeJni* Of(JNIEnv* env) { return reinterpret_cast<FakeJni*>(env); }
    void Check(jarray array) { foreignArray = foreignArray || array != Array(); }

    template <typename Element, typename ArrayType>
    static Element* Get(JNIEnv* env, ArrayType array, jboolean* isCopy) {
        FakeJni* jni = Of(env);
        jni->Check(array);
        jni->gets += 1;
        jni->copyFlagAsked = jni->copyFlagAsked || isCopy != nullptr;
        return jni->provide ? static_cast<Element*>(jni->elements) : nullptr;
    }

    template <typename Element, typename ArrayType>
    static void Release(JNIEnv* env, ArrayType array, Element* elements, jint mode) {
        FakeJni* jni = Of(env);
        jni->Check(array);
        jni->releases += 1;
        jni->releasedElements = elements;
        jni->releaseMode = mode;
        jni->strayRelease = jni->strayRelease || elements != jni->elements || mode != 0;
    }

    static jsize Length(JNIEnv* env, jarray array) {
        Of(env)->Check(array);
        return Of(env)->length;
    }
};

}  // namespace zorv_test
