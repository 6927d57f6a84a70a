// The native methods that take a Java array, declared for the tests that
// call them directly with a stand-in JNI environment; the bindings define
// them (java/zorv_jni.cpp includes this file, so the two must agree).
#pragma once

#include <jni.h>

extern "C" {
// Lets C++ code call the array-taking bindings directly, under the exact C names by which a JVM
// would look them up. The caller supplies the JNI environment, and through it the array length,
// the elements and their release. Both files see these prototypes, so a parameter changed in one
// alone shows up when the bindings are compiled.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ReadSample(JNIEnv*, jclass, jint, jint, jint, jshortArray, jint,
                                                               jint);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteSample(JNIEnv*, jclass, jint, jint, jint, jshortArray, jint,
                                                                jint);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ReadEnvelope(JNIEnv*, jclass, jint, jint, jint, jdoubleArray,
                                                                 jint, jint);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteEnvelope(JNIEnv*, jclass, jint, jint, jint, jdoubleArray,
                                                                  jint, jint);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteTable(JNIEnv*, jclass, jint, jint, jint, jshortArray, jint,
                                                               jint);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_WriteTableDoubles(JNIEnv*, jclass, jint, jint, jint,
                                                                      jdoubleArray, jint, jint);
// With a five-token array, a count of 3 goes through and a count of 6 is refused before elements
// are obtained.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_CreateCircuit(JNIEnv*, jclass, jintArray, jint, jint);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Synth_ErrorCodeToText(JNIEnv*, jclass, jint, jbyteArray, jint);
// Two ticks need at least 256 elements in the output, and in the input too unless it is null;
// longer arrays are accepted.
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Render_RenderTicks(JNIEnv*, jclass, jint, jshortArray, jshortArray);
JNIEXPORT jint JNICALL Java_com_quillorn_pelk_Render_RenderTicksFloat(JNIEnv*, jclass, jint, jfloatArray,
                                                                      jfloatArray);
}
