/*
 * Zorv: a software-synthesizer engine.
 *
 * This is the public face of libzorv: every exported call, the start flags,
 * the data-queue segment flags and every status code. It is plain C and can
 * be included from C and C++.
 *
 * Every call returns an int32 status unless its comment says otherwise:
 * a negative value is an error code (ZORV_ERR_...), 0 is success, a positive
 * value is a token, a count, or the warning ZORV_WARN_PORT_ALREADY_CONNECTED.
 *
 * Threads: calls may come from any number of threads; calls that change the
 * engine are serialised by the engine's host mutex. None of these calls may
 * be made from inside the engine's own audio callback.
 *
 * Engine time: a tick is 64 frames; timed calls name the tick at which they
 * take effect. Ticks are compared by signed 32-bit difference.
 */
#ifndef ZORV_H
#define ZORV_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZORV_API __attribute__((visibility("default")))
#else
#define ZORV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start flags of Zorv_Start ------------------------------------------ */
#define ZORV_START_SAMPLE_TRACE 0x02 /* print every output frame; implies NON_REAL_TIME */
#define ZORV_START_NON_REAL_TIME 0x04 /* no audio stream; ticks run in Zorv_SleepUntilTick */
#define ZORV_START_INPUT 0x20 /* open the audio stream with two input channels */
#define ZORV_START_NO_OUTPUT 0x40 /* open the audio stream without output channels */

/* ---- Segment flags of Zorv_QueueDataAt ----------------------------------- */
#define ZORV_QUEUE_LOOP 0x08 /* repeat the segment until another one is queued */
#define ZORV_QUEUE_AUTO_STOP 0x10 /* stop the unit when the segment is finished */

/* ---- Engine constants ----------------------------------------------------- */
#define ZORV_FRAMES_PER_TICK 64
#define ZORV_FRAMES_PER_BLOCK 8
#define ZORV_VERSION 141

/* ---- Status codes --------------------------------------------------------- */
#define ZORV_OK 0
#define ZORV_WARN_PORT_ALREADY_CONNECTED 100
#define ZORV_ERR_INVALID_UNIT_TYPE (-100)
#define ZORV_ERR_INVALID_PORT_TYPE (-99)
#define ZORV_ERR_INVALID_TOKEN (-98)
#define ZORV_ERR_INVALID_RATE (-97)
#define ZORV_ERR_INVALID_PARTNUM (-96)
#define ZORV_ERR_INVALID_PRIORITY (-95)
#define ZORV_ERR_INVALID_SIGNAL_TYPE (-94)
#define ZORV_ERR_SIGNED_UNSIGNED_SWITCH (-93)
#define ZORV_ERR_INCOMPATIBLE_PORTS (-92)
#define ZORV_ERR_INVALID_FLAG (-91)
#define ZORV_ERR_INVALID_DATA_TYPE (-90)
#define ZORV_ERR_MEMORY (-89)
#define ZORV_ERR_TOO_MANY_TOKENS (-88)
#define ZORV_ERR_NOT_FOUND (-87)
#define ZORV_ERR_PORT_NOT_SETTABLE (-86)
#define ZORV_ERR_OUTPUT_FILE (-85)
#define ZORV_ERR_OUT_OF_RANGE (-84)
#define ZORV_ERR_HOST_INIT (-83)
#define ZORV_ERR_NOT_CONNECTED (-82)
#define ZORV_ERR_BAD_CONNECTION (-81)
#define ZORV_ERR_HOST_MUTEX (-80)
#define ZORV_ERR_INTERNAL (-79)
#define ZORV_ERR_DOUBLE_START (-78)
#define ZORV_ERR_NOT_INDEPENDENT (-76)
#define ZORV_ERR_RATE_MISMATCH (-75)
#define ZORV_ERR_NOT_SUPPORTED (-74)
#define ZORV_ERR_NOT_INITIALIZED (-73)
#define ZORV_ERR_PORT_INDEX (-72)
#define ZORV_ERR_FIFO_FULL (-71)
#define ZORV_ERR_F2B_FIFO (-70)
#define ZORV_ERR_B2F_FIFO (-69)
#define ZORV_ERR_ALREADY_STARTED (-68)
#define ZORV_ERR_LINKED_LIST (-67)
#define ZORV_ERR_CHANNELS_MISMATCH (-66)
#define ZORV_ERR_NOT_STARTED (-65)
#define ZORV_ERR_EMPTY_CIRCUIT (-64)

/* ---- Life cycle and trace level ------------------------------------------- */

/* Creates the engine, or counts a nested initialisation. Any thread. */
ZORV_API int32_t Zorv_Initialize(void);
/* Fixes the frame rate (44100 when rate <= 1) and starts the audio stream, or
 * with ZORV_START_NON_REAL_TIME only marks the engine started. A second start
 * with the same flags joins in shared mode. Any thread; not the callback. */
ZORV_API int32_t Zorv_Start(int32_t flags, double frameRate);
/* Zorv_Initialize, then Zorv_Start when that succeeded. */
ZORV_API int32_t Zorv_StartEngine(int32_t flags, double frameRate);
/* Undoes one Zorv_Start; the last one closes the stream. Any thread. */
ZORV_API int32_t Zorv_Stop(void);
/* Undoes one Zorv_Initialize. The last one deletes everything and returns
 * the number of allocations still live (0 when nothing leaked). */
ZORV_API int32_t Zorv_Terminate(void);
/* Exactly Zorv_Terminate. */
ZORV_API int32_t Zorv_StopEngine(void);
/* Stores the trace level and returns it; no checks, no lock. */
ZORV_API int32_t Zorv_SetTrace(int32_t level);
/* Returns the trace level; no checks, no lock. */
ZORV_API int32_t Zorv_GetTrace(void);

/* ---- Time, waiting and debugging ------------------------------------------ */

/* Queries below read one word without a lock; callable before initialisation. */
ZORV_API int32_t Zorv_GetVersion(void);
ZORV_API int32_t Zorv_GetFrameCount(void);
ZORV_API int32_t Zorv_GetTickCount(void);
ZORV_API int32_t Zorv_GetFramesPerTick(void);
ZORV_API double Zorv_GetFrameRate(void);
ZORV_API double Zorv_GetTickRate(void);
/* Waits until the engine reaches the tick. In non-real-time mode it computes
 * the ticks in the calling thread (two at a time) under the host mutex. */
ZORV_API int32_t Zorv_SleepUntilTick(int32_t tick);
/* Zorv_SleepUntilTick(Zorv_GetTickCount() + ticks). */
ZORV_API int32_t Zorv_SleepForTicks(int32_t ticks);
/* Returns a pending error of the synthesis side once, else 0. */
ZORV_API int32_t Zorv_CheckEngineErrors(void);
/* 1: print the debug dump and the running-unit count; 2: the calling
 * thread's id; 3, 4: 0; 5: the live allocation count; others: -1. */
ZORV_API int32_t Zorv_Debug(int32_t selector, int32_t argument);
/* The audio library's load of the running stream, 0.0 without a stream. */
ZORV_API double Zorv_GetUsage(void);

/* ---- Things --------------------------------------------------------------- */

/* Deletes a unit, sample, envelope or table. The token is invalid at once;
 * the record is freed when the synthesis side has let go of it. */
ZORV_API int32_t Zorv_Delete(int32_t token);

/* ---- Errors --------------------------------------------------------------- */

/* The constant text of a status code; never NULL. No checks, no lock. */
ZORV_API const char* Zorv_ErrorCodeToText(int32_t code);
/* Copies at most size - 1 characters of the text, without a terminating NUL,
 * and returns the number copied. */
ZORV_API int32_t Zorv_ErrorCodeToTextJava(int32_t code, char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif /* ZORV_H */
