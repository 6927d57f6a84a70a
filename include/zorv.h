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
 * Threads and callbacks: every call below ends with one line that says from
 * where it may be made. Calls that read or change engine objects enter the
 * host mutex, one lock that serialises them; they may wait while another
 * thread is inside it (a non-real-time wait or a render holds it for every
 * tick it computes, and in real time a post to a full command queue waits
 * there for the stream's ticks, at most until the stall bound of
 * ZORV_ERR_STREAM_STOPPED, then fails with -80), and they may allocate.
 * They read "Any thread; not from inside the audio callback". Calls that
 * take no lock, wait for nothing and allocate nothing read "Any thread, also
 * the audio callback": a real-time thread,
 * the engine's stream callback or a program's own audio thread, may make
 * them. The life-cycle calls have rules of their own: Zorv_Initialize and
 * Zorv_Start count without the lock, so a program makes its life-cycle calls
 * from one thread at a time, and the final Zorv_Terminate only after its
 * other threads have stopped calling. A thread that is already inside the
 * host mutex cannot enter it again: such a call returns -80.
 *
 * Engine time: a tick is 64 frames; timed calls name the tick at which they
 * take effect. Ticks are compared by signed 32-bit difference.
 */
#ifndef ZORV_H
#define ZORV_H

#include <stdint.h>

#include "zorv_version.h" /* ZORV_VERSION and its parts */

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

/* ---- Unit type ids (Zorv_CreateUnit) ------------------------------------ */
/* Each kind's ports, their units, defaults and read-back values: docs/units.md. */
#define ZORV_UNIT_WAVE_SINE 0x01f28b71 /* sine, sin(pi*phase)*Amplitude */
#define ZORV_UNIT_WAVE_SAWTOOTH 0x022199ff /* rising sawtooth, not band-limited */
#define ZORV_UNIT_WAVE_SQUARE 0x0212c509 /* square, not band-limited */
#define ZORV_UNIT_WAVE_TRIANGLE 0x01f1a5c9 /* triangle starting at 0 and rising, not band-limited */
#define ZORV_UNIT_WAVE_PULSE 0x01f061dd /* pulse of phase threshold Width, not band-limited */
#define ZORV_UNIT_WAVE_IMPULSE 0x01fdbfd1 /* one frame of Amplitude each period */
#define ZORV_UNIT_WAVE_TABLE 0x01bea1cf /* reads the attached table once a period */
#define ZORV_UNIT_TABLE_LOOKUP 0x0176d52a /* maps Input -1..+1 onto the attached table */
#define ZORV_UNIT_NOISE_WHITE 0x0194a966 /* white noise -1..+1 */
#define ZORV_UNIT_NOISE_INTERPOLATED 0x017edb10 /* random values joined by straight lines, one a period */
#define ZORV_UNIT_WAVE_BAND_SAWTOOTH 0x04c399ff /* band-limited rising sawtooth */
#define ZORV_UNIT_WAVE_BAND_SQUARE 0x021d4d09 /* band-limited square */
#define ZORV_UNIT_WAVE_BAND_PULSE 0x01f1b2dd /* band-limited pulse of width Width */
#define ZORV_UNIT_WAVE_BAND_IMPULSE 0x0251ffd1 /* band-limited impulse train */
#define ZORV_UNIT_WAVE_BAND_TRIANGLE 0x0493a5c9 /* band-limited triangle */
#define ZORV_UNIT_MATH_ADD 0x01b7611d /* A + B */
#define ZORV_UNIT_MATH_ADD_UNSIGNED 0x059d9781 /* A + B clipped to 0..2 */
#define ZORV_UNIT_MATH_SUBTRACT 0x02868559 /* A - B */
#define ZORV_UNIT_MATH_MULTIPLY 0x0289dced /* A * B */
#define ZORV_UNIT_MATH_MULTIPLY_UNSIGNED 0x061b0e69 /* A * B clipped to 0..2 */
#define ZORV_UNIT_MATH_MULTIPLY_ADD 0x0491eafd /* A * B + C */
#define ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED 0x05855514 /* A * B + C clipped to 0..2 */
#define ZORV_UNIT_MATH_DIVIDE 0x01ceadd1 /* A / B, a zero divisor taken as 1e-7 */
#define ZORV_UNIT_MATH_MAXIMUM 0x01c11255 /* the larger of A and B */
#define ZORV_UNIT_MATH_MINIMUM 0x01e11241 /* the smaller of A and B */
#define ZORV_UNIT_MATH_COMPARE 0x01b7a332 /* 1 where A > B, else 0 */
#define ZORV_UNIT_MATH_SELECT 0x0192e58e /* B where Select > 0, else A */
#define ZORV_UNIT_MIX_CROSS_FADE 0x0589d9e3 /* linear crossfade of two inputs by Fade */
#define ZORV_UNIT_MIX_CROSS_FADE_2D 0x0544c60f /* crossfade of four inputs by two Fade parts */
#define ZORV_UNIT_MIX_PAN 0x01b2e131 /* linear pan of Input onto a stereo Output */
#define ZORV_UNIT_MIX_PAN_GAINS 0x05ad5691 /* the two linear pan gains of Pan */
#define ZORV_UNIT_BUS_READER 0x01bc7f72 /* outputs the sum its bus writers added, then clears it */
#define ZORV_UNIT_BUS_WRITER 0x01e355e2 /* adds Input into the bus reader it is connected to */
#define ZORV_UNIT_LINE_IN 0x01e35914 /* the stereo line input */
#define ZORV_UNIT_LINE_OUT 0x020259fc /* adds its stereo Input into the output mix */
#define ZORV_UNIT_FILTER_BIQUAD 0x023e76e2 /* biquad with doubled coefficients: set half the textbook values */
#define ZORV_UNIT_FILTER_ONE_POLE 0x01be3660 /* one-pole filter, coefficients at audio rate */
#define ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO 0x023e5660 /* one-pole one-zero filter */
#define ZORV_UNIT_FILTER_ONE_ZERO 0x01be5e60 /* one-zero filter, coefficients at audio rate */
#define ZORV_UNIT_FILTER_TWO_POLE 0x01be36e2 /* two-pole filter */
#define ZORV_UNIT_FILTER_STATE_VARIABLE 0x06117edc /* state-variable filter: lowpass, bandpass, highpass */
#define ZORV_UNIT_FILTER_SPRING_MASS 0x02067147 /* damped spring and mass driven by Input */
#define ZORV_UNIT_LAG_EXPONENTIAL 0x05829f02 /* exponential approach to Input, by HalfLife */
#define ZORV_UNIT_LAG_LINEAR 0x01f25aee /* straight ramp to each new target, in RampTime */
#define ZORV_UNIT_FOLLOWER_PEAK 0x05f2d79e /* peak magnitude of Input, decaying by HalfLife */
#define ZORV_UNIT_GATE_LATCH 0x01687906 /* follows Input while Gate > 0, else holds */
#define ZORV_UNIT_GATE_SCHMITT 0x05a5ef32 /* trigger with hysteresis between SetLevel and ResetLevel */
#define ZORV_UNIT_ENV_PARABOLIC 0x0583ae2b /* parabolic arch started by each trigger */
#define ZORV_UNIT_PLAYER_ENVELOPE 0x057bbdb7 /* plays queued envelope frames as straight segments */
#define ZORV_UNIT_PLAYER_SAMPLE_MONO 0x042426d3 /* plays a queued mono sample */
#define ZORV_UNIT_PLAYER_SAMPLE_STEREO 0x042426d7 /* plays a queued stereo sample */
#define ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE 0x04a426d3 /* plays a queued mono sample at Rate frames a second */
#define ZORV_UNIT_RECORDER_SAMPLE_MONO 0x03a5f221 /* records Input into a queued mono sample */
#define ZORV_UNIT_RECORDER_SAMPLE_STEREO 0x03a5f241 /* records stereo Input into a queued stereo sample */
#define ZORV_UNIT_DELAY_FIXED 0x0141b8de /* delay by the creation argument in frames */
#define ZORV_UNIT_DELAY_VARIABLE 0x053e880c /* delay by DelayTime seconds, interpolated */

/* ---- Port ids ------------------------------------------------------------ */
/* Which kinds have which port, and what a set value means there: docs/units.md. */
#define ZORV_PORT_OUTPUT 0x004250f7 /* main output */
#define ZORV_PORT_INPUT 0x000849b9 /* main input (a variable, the target, in LagLinear) */
#define ZORV_PORT_INPUT_A 0x0028c9b9 /* first operand */
#define ZORV_PORT_INPUT_B 0x002949b9 /* second operand */
#define ZORV_PORT_INPUT_C 0x0029c9b9 /* addend */
#define ZORV_PORT_FREQUENCY 0x01f2d76c /* frequency in Hz */
#define ZORV_PORT_AMPLITUDE 0x02158ec1 /* output scale, 32767/32768 by default */
#define ZORV_PORT_PHASE 0x000751d0 /* oscillator phase -1..+1, the unit's state */
#define ZORV_PORT_WIDTH 0x0007849f /* pulse width as a phase threshold -1..+1 */
#define ZORV_PORT_TABLE 0x000743dc /* the attached table */
#define ZORV_PORT_FADE 0x0000e64e /* crossfade position -1..+1 */
#define ZORV_PORT_PAN 0x00001ed8 /* pan position -1 (left)..+1 (right) */
#define ZORV_PORT_SELECT 0x0041187b /* picks InputB where > 0 */
#define ZORV_PORT_A0 0x000001c1 /* filter coefficient of x[n] */
#define ZORV_PORT_A1 0x000001c9 /* filter coefficient of x[n-1] */
#define ZORV_PORT_A2 0x000001d1 /* filter coefficient of x[n-2] */
#define ZORV_PORT_B1 0x000001ca /* filter coefficient of y[n-1], subtracted */
#define ZORV_PORT_B2 0x000001d2 /* filter coefficient of y[n-2], subtracted */
#define ZORV_PORT_DAMPING 0x01f06550 /* 1/Q of the state-variable filter */
#define ZORV_PORT_LOWPASS 0x020c5184 /* lowpass output */
#define ZORV_PORT_BANDPASS 0x020267b0 /* bandpass output */
#define ZORV_PORT_HIGHPASS 0x02026e36 /* highpass output */
#define ZORV_PORT_STIFFNESS 0x01d25249 /* spring constant */
#define ZORV_PORT_FRICTION 0x01da8e8c /* velocity lost a frame, as a fraction */
#define ZORV_PORT_HALF_LIFE 0x01d22b1a /* half-life in seconds, stored as a per-frame coefficient */
#define ZORV_PORT_CURRENT_VALUE 0x020e546b /* a lag's or follower's current output, its state */
#define ZORV_PORT_RAMP_TIME 0x0000e8dc /* ramp duration in seconds, stored as a per-frame increment */
#define ZORV_PORT_GATE 0x0000ea4f /* follow while > 0, hold otherwise */
#define ZORV_PORT_SET_LEVEL 0x01d60953 /* upper threshold */
#define ZORV_PORT_RESET_LEVEL 0x01c26776 /* lower threshold */
#define ZORV_PORT_TRIGGERED 0x01842621 /* one-frame pulse when the trigger goes high */
#define ZORV_PORT_TRIGGER_ACCEPTED 0x02867e12 /* one-frame pulse when a trigger starts an arch */
#define ZORV_PORT_TRIGGER_IGNORED 0x0203e854 /* the raw Input while an arch runs */
#define ZORV_PORT_DATA_QUEUE 0x0000e24c /* queued sample or envelope data */
#define ZORV_PORT_RATE 0x0000ea5a /* playback speed (factor, or frames a second) */
#define ZORV_PORT_DELAY_TIME 0x0008706c /* delay in seconds */
#define ZORV_PORT_BUS_IN 0x02139392 /* the sum bus writers add into */
#define ZORV_PORT_BUS_OUT 0x020216d4 /* connects to one BusIn */

/* ---- Signal types (Zorv_SetPortSignalType; docs/units.md, "Signal types") -- */
#define ZORV_SIGNAL_SIGNED 0 /* clipped to -1..+1 when set */
#define ZORV_SIGNAL_UNSIGNED 1 /* clipped to 0..2 when set */
#define ZORV_SIGNAL_FREQUENCY 2 /* Hz, stored as set */
#define ZORV_SIGNAL_SAMPLE_RATE 3 /* frames per second, stored as set */
#define ZORV_SIGNAL_HALF_LIFE 4 /* seconds of half-life, stored as 1 - 0.5^(1/(t*rate)) */
#define ZORV_SIGNAL_RAMP_TIME 5 /* seconds of ramp, stored as 1/(t*rate) */
#define ZORV_SIGNAL_FILTER_FREQUENCY 6 /* Hz, stored as 2*sin(pi*f/rate) */
#define ZORV_SIGNAL_RAW 7 /* stored as set */

/* ---- Engine constants ----------------------------------------------------- */
#define ZORV_FRAMES_PER_TICK 64
#define ZORV_FRAMES_PER_BLOCK 8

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
/* The real-time audio stream stopped: its server or device went away, or it
 * computed no tick for the stall bound (the longer of a second and 100
 * ticks' time). Returned by Zorv_SleepUntilTick and Zorv_CheckEngineErrors;
 * a post that waited for room in the full command queue meanwhile gives up
 * with -80. A stalled stream that resumes goes on; one that went away stays
 * stopped: Zorv_Stop, then Zorv_Start once the server answers again. */
#define ZORV_ERR_STREAM_STOPPED (-63)

/* ---- Life cycle and trace level ------------------------------------------- */

/* Creates the engine, or counts a nested initialisation; -89 when the host
 * record cannot be allocated. Not concurrently with another life-cycle call;
 * not from inside the audio callback. */
ZORV_API int32_t Zorv_Initialize(void);
/* Fixes the frame rate (44100 when rate <= 1) and starts the audio stream, or
 * with ZORV_START_NON_REAL_TIME only marks the engine started. A second start
 * with the same flags joins in shared mode (-78 with other flags); -83 when
 * the stream cannot be opened or started, or before initialisation. Takes no
 * lock: not concurrently with another life-cycle call; not from inside the
 * audio callback. */
ZORV_API int32_t Zorv_Start(int32_t flags, double frameRate);
/* Zorv_Initialize, then Zorv_Start when that succeeded. Not concurrently
 * with another life-cycle call; not from inside the audio callback. */
ZORV_API int32_t Zorv_StartEngine(int32_t flags, double frameRate);
/* Undoes one Zorv_Start; the last one closes the stream, after leaving the
 * host mutex. A stream that stopped or stalls is given up within the stall
 * bound, and no callback of it reaches the engine afterwards. Any thread, not concurrently with Zorv_Start; not from inside
 * the audio callback. */
ZORV_API int32_t Zorv_Stop(void);
/* Undoes one Zorv_Initialize. The last one deletes everything and returns
 * the number of allocations still live (0 when nothing leaked). A nested
 * one takes the host mutex; the last one frees it with everything else, so
 * no other thread may be calling then. Not from inside the audio callback. */
ZORV_API int32_t Zorv_Terminate(void);
/* Exactly Zorv_Terminate, with its thread rule. */
ZORV_API int32_t Zorv_StopEngine(void);
/* Stores the trace level and returns it; no checks, no lock.
 * Any thread, also the audio callback. */
ZORV_API int32_t Zorv_SetTrace(int32_t level);
/* Returns the trace level; no checks, no lock.
 * Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetTrace(void);

/* ---- Time, waiting and debugging ------------------------------------------ */

/* The queries of time read one word without a lock and need no
 * initialisation; a count may be read before or after a tick in progress. */
/* The ZORV_VERSION of this header. Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetVersion(void);
/* Frames computed since initialisation. Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetFrameCount(void);
/* Ticks computed since initialisation. Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetTickCount(void);
/* 64. Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetFramesPerTick(void);
/* Frames a second, fixed by the first Zorv_Start (0.0 before one).
 * Any thread, also the audio callback. */
ZORV_API double Zorv_GetFrameRate(void);
/* Ticks a second: the frame rate / 64. Any thread, also the audio callback. */
ZORV_API double Zorv_GetTickRate(void);
/* Waits until the engine reaches the tick. In non-real-time mode it computes
 * the ticks in the calling thread (two at a time) under the host mutex; in
 * real time it sleeps without a lock, returns -65 when the engine is not
 * started (or is stopped meanwhile), and ZORV_ERR_STREAM_STOPPED when the
 * stream has stopped or stalls for the stall bound. Any thread; not from
 * inside the audio callback. */
ZORV_API int32_t Zorv_SleepUntilTick(int32_t tick);
/* Zorv_SleepUntilTick(Zorv_GetTickCount() + ticks).
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_SleepForTicks(int32_t ticks);
/* Pull mode, non-real-time only: computes exactly `ticks` ticks in the
 * calling thread under the host mutex, as Zorv_SleepUntilTick does (the
 * commands due at each tick run first), and writes their 64 * ticks
 * interleaved stereo frames, left first, to output: the very frames the
 * audio callback would give the sound card for the same calls. input holds
 * 64 * ticks stereo frames for LineIn units, or is NULL for silence. Returns
 * ticks, or -73 before initialisation, -65 when not started, -74 in
 * real-time mode, -84 for a negative count or a NULL output with ticks > 0.
 * Any thread, a program's own audio thread included, which then waits while
 * another call holds the host mutex; not from inside the engine's callback. */
ZORV_API int32_t Zorv_RenderTicks(int32_t ticks, const int16_t* input, int16_t* output);
/* Zorv_RenderTicks with single-precision frames: the stereo mix before its
 * 16-bit conversion (not clipped), and an input in -1..+1 taken as it is.
 * The thread rule of Zorv_RenderTicks. */
ZORV_API int32_t Zorv_RenderTicksFloat(int32_t ticks, const float* input, float* output);
/* Returns a pending error of the synthesis side once; else, in real time,
 * ZORV_ERR_STREAM_STOPPED for as long as the stream is stopped or stalled;
 * else 0. Frees what the synthesis side has handed back, as most calls that
 * change things do first. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_CheckEngineErrors(void);
/* 1: print the debug dump and the running-unit count; 2: the calling
 * thread's id; 3, 4: 0; 5: the live allocation count; others: -1. -73
 * before initialisation. Selector 1 enters the host mutex and prints, the
 * others take no lock. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_Debug(int32_t selector, int32_t argument);
/* The audio library's load of the running stream, 0.0 without a stream.
 * Takes no lock. Any thread, also the audio callback. */
ZORV_API double Zorv_GetUsage(void);
/* 1 when a real-time Zorv_Start with these flags finds the default devices
 * it needs on the host API it would use (ZORV_HOST_API, a running JACK
 * server, or the default), 0 when not (then a start would fail); 1 for
 * ZORV_START_NON_REAL_TIME. The probe prints nothing, so a program can say in
 * its own words that there is no sound card. -73 before initialisation.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_HasAudioDevices(int32_t flags);
/* Names the engine's client on a JACK server, as its ports are listed
 * ("name:out_0", "name:out_1"): "zorv" until a program names it, usually
 * after itself; NULL gives "zorv" back. The server renames a client whose
 * name another client holds already. The name is asked for when a real-time start
 * (or the device probe) initialises the audio library, so it is set before
 * Zorv_Start; after a lost stream the library stays initialised under the
 * name it had. Returns 0, or -84 for an empty name, one of 64 bytes or
 * more, or one with a ':'. No engine needed: any time, any thread; not from
 * inside the audio callback. */
ZORV_API int32_t Zorv_SetAudioClientName(const char* name);

/* ---- Things --------------------------------------------------------------- */

/* Deletes a unit, sample, envelope or table. The token is invalid at once;
 * the record is freed when the synthesis side has let go of it. -98 for a
 * token that names nothing. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_Delete(int32_t token);

/* ---- Units, ports and connections ---------------------------------------- */

/* Creates a unit of a kind (ZORV_UNIT_...) at audio rate (rate 0); param goes
 * to the kind's init operation (a delay line's length). Returns its token;
 * -100 for an unknown kind, -97 for another rate, -88 when the token table is
 * full. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_CreateUnit(int32_t typeId, int32_t rate, int32_t param);
/* Sets an input or variable part at a tick; the value is converted by the
 * part's signal type when the tick comes. 100 when the input is connected;
 * -98, -87, -99 or -96 for a bad unit, port id, port kind or part.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_SetPortAt(int32_t time, int32_t unit, int32_t portId, int32_t part, double value);
/* Zorv_SetPortAt at the current tick count.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_SetPort(int32_t unit, int32_t portId, int32_t part, double value);
/* The value of an input, output or variable part; on error the error code
 * minus 1000000.0 (-98 reads -1000098.0).
 * Any thread; not from inside the audio callback. */
ZORV_API double Zorv_GetPort(int32_t unit, int32_t portId, int32_t part);
/* Changes a part's signal type within the family of its declared type: -94
 * outside 0..7, -93 across the signed and unsigned families.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_SetPortSignalType(int32_t unit, int32_t portId, int32_t part, int32_t signalType);
/* A part's current signal type 0..7. No initialised check and no lock, so
 * the caller keeps the unit from being deleted meanwhile.
 * Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetPortSignalType(int32_t unit, int32_t portId, int32_t part);
/* Output to input, or bus output to bus input; 100 when it replaced an
 * earlier connection (the input's source, or the bus output's bus input);
 * -92 for a bus port joined to a plain one.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ConnectUnits(int32_t sourceUnit, int32_t sourcePort, int32_t sourcePart,
                                   int32_t destUnit, int32_t destPort, int32_t destPart);
/* Breaks the connections of one part; -82 when it has none.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_DisconnectUnits(int32_t unit, int32_t portId, int32_t part);

/* ---- Running units, priorities and circuits ------------------------------- */

/* Starts a unit at a tick: it computes from then on, in the run list of its
 * priority. A member of a circuit is started by its circuit: 0, nothing done.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_StartUnitAt(int32_t time, int32_t unit);
/* Zorv_StartUnitAt at the current tick count.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_StartUnit(int32_t unit);
/* Stops a unit at a tick; its outputs hold their last values.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_StopUnitAt(int32_t time, int32_t unit);
/* Zorv_StopUnitAt at the current tick count.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_StopUnit(int32_t unit);
/* Priority 0..2; higher numbers compute first in every block. Takes effect
 * at the unit's next start; -95 outside 0..2.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_SetPriority(int32_t unit, int32_t priority);
/* The unit's priority 0..2. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_GetPriority(int32_t unit);
/* Groups stopped, independent units into a circuit computed in array order;
 * returns the circuit's token. -64 for no units, -91 for flags other than 0
 * (both before any other check), -68 for a running unit, -76 for a member.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_CreateCircuit(const int32_t* units, uint32_t count, int32_t flags);

/* ---- Samples, envelopes and tables ----------------------------------------- */

/* A sample of 16-bit frames of one or two channels (interleaved, left
 * first), all 0; returns its token. -84 for no frames or a channel count
 * outside 1..2. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_CreateSample(int32_t frames, int32_t channelsPerFrame);
/* Copies frames into the sample from its first frame on; -84 past its end.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteSample(int32_t sample, int32_t firstFrame, const int16_t* source, int32_t frames);
/* Copies frames out of the sample; -84 past its end.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ReadSample(int32_t sample, int32_t firstFrame, int16_t* destination, int32_t frames);
/* Envelope frames are pairs of doubles: duration in seconds, value to reach.
 * Returns the envelope's token; -84 for no frames.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_CreateEnvelope(int32_t frames);
/* Copies envelope frames in; -84 past its end.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteEnvelope(int32_t envelope, int32_t firstFrame, const double* source, int32_t frames);
/* Copies envelope frames out; -84 past its end.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ReadEnvelope(int32_t envelope, int32_t firstFrame, double* destination, int32_t frames);
/* A table of values, all 0; returns its token, -84 for no values.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_CreateTable(int32_t values);
/* Stores 16-bit values as value / 32768; -84 past the table's end.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteTable(int32_t table, int32_t firstIndex, const int16_t* source, int32_t count);
/* Attaches a table to a unit's table port (table 0 detaches); -84 for a
 * part other than 0. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_UseTable(int32_t unit, int32_t portId, int32_t part, int32_t table);

/* ---- Data queues ---------------------------------------------------------- */

/* Queues frames [first, first + frames) of a sample or envelope on a unit's
 * queue port at a tick; flags: ZORV_QUEUE_LOOP, ZORV_QUEUE_AUTO_STOP. -66
 * for a sample of the wrong channel count, -84 for an empty or outside range.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_QueueDataAt(int32_t time, int32_t unit, uint32_t portId, int32_t data, int32_t firstFrame,
                                  int32_t frames, int32_t flags);
/* Zorv_QueueDataAt at the current tick count.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_QueueData(int32_t unit, uint32_t portId, int32_t data, int32_t firstFrame, int32_t frames,
                                int32_t flags);
/* Empties a queue port at a tick: waiting segments are dropped, play stops.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ClearDataQueueAt(int32_t time, int32_t unit, uint32_t portId);
/* Zorv_ClearDataQueueAt at the current tick count.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ClearDataQueue(int32_t unit, uint32_t portId);

/* ---- Queries of units and things ------------------------------------------ */

/* The number of parts of a unit's port (1 or more), or an error. Enters the
 * host mutex. Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_GetNumParts(int32_t unit, int32_t portId);
/* The frames a data-queue port has stepped through since the unit was
 * created (never reset), or an error. Enters the host mutex.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_GetPortFrames(int32_t unit, int32_t portId, int32_t part);
/* The number of units, samples, envelopes and tables not yet freed; 0 before
 * initialisation. Reads one word without a lock.
 * Any thread, also the audio callback. */
ZORV_API int32_t Zorv_GetObjectCount(void);

/* ---- Errors --------------------------------------------------------------- */

/* The constant text of a status code; never NULL. No checks, no lock.
 * Any thread, also the audio callback. */
ZORV_API const char* Zorv_ErrorCodeToText(int32_t code);

/* ---- Array variants for the Java bindings ---------------------------------- */
/*
 * The data and error-text calls in the form the JNI entry points use: the
 * elements of a Java array with its offset and length, checked against the
 * space the array has from that offset (ZORV_ERR_OUT_OF_RANGE when they do
 * not fit). Zorv_WriteTableDoublesJava writes table values given as doubles
 * (clipped to -1..+1). C and C++ callers use the calls above and need none
 * of these. Each enters the host mutex, as its plain form does:
 * any thread; not from inside the audio callback.
 */

/* Zorv_WriteSample from array + offset; length: the array's values.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteSampleJava(int32_t sample, int32_t firstFrame, int32_t frames, const int16_t* array,
                                      int32_t offset, int32_t length);
/* Zorv_ReadSample into array + offset; length: the array's values.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ReadSampleJava(int32_t sample, int32_t firstFrame, int32_t frames, int16_t* array,
                                     int32_t offset, int32_t length);
/* Zorv_WriteEnvelope from frame offset of the array; length: its doubles.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteEnvelopeJava(int32_t envelope, int32_t firstFrame, int32_t frames, const double* array,
                                        int32_t offset, int32_t length);
/* Zorv_ReadEnvelope into frame offset of the array; length: its doubles.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_ReadEnvelopeJava(int32_t envelope, int32_t firstFrame, int32_t frames, double* array,
                                       int32_t offset, int32_t length);
/* Zorv_WriteTable from array + offset; length: the array's values.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteTableJava(int32_t table, int32_t firstIndex, int32_t count, const int16_t* array,
                                     int32_t offset, int32_t length);
/* Table values as doubles, clipped to -1..+1, from array + offset.
 * Any thread; not from inside the audio callback. */
ZORV_API int32_t Zorv_WriteTableDoublesJava(int32_t table, int32_t firstIndex, int32_t count, const double* array,
                                            int32_t offset, int32_t length);
/* Copies at most size - 1 characters of the text, without a terminating NUL,
 * and returns the number copied. No checks, no lock.
 * Any thread, also the audio callback. */
ZORV_API int32_t Zorv_ErrorCodeToTextJava(int32_t code, char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif /* ZORV_H */
