package com.quillorn.pelk;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * The native methods of the Zorv synthesizer engine, one for each entry point
 * of libzorv, and the numbers they take and return.
 *
 * <p>Every method returns the engine's status unchanged: a negative error code
 * (the {@code ERR_} constants; {@link #ErrorCodeToText} gives its text), 0,
 * a token, a count, or the warning {@link #WARN_PORT_ALREADY_CONNECTED}.
 * Tokens, port ids, type ids, times (in ticks of 64 frames) and status codes
 * are ints; port values and rates are doubles.
 *
 * <p>Any thread may call; calls that change the engine are serialised by the
 * engine's own lock.
 *
 * <p>The library is loaded when the class is first used: when the system
 * property {@code zorv.library.path} names a folder (for example a build
 * folder: {@code -Dzorv.library.path=build}), from the file {@code libzorv.so}
 * in that folder; otherwise from the library path with
 * {@code System.loadLibrary("zorv")}; and where neither has one, from the copy
 * that the library jar {@code zorv.jar} carries for linux-x86_64, written to a
 * temporary file that is deleted when the JVM exits. So
 * {@code java -cp zorv.jar:app.jar App} needs nothing installed but the jar
 * and the system's PortAudio library.
 */
public final class Synth {
    /** The system property that names the folder holding libzorv.so. */
    public static final String LIBRARY_PATH_PROPERTY = "zorv.library.path";

    /** Where the library jar keeps libzorv.so for linux-x86_64. */
    private static final String BUNDLED_LIBRARY = "/com/quillorn/pelk/native/linux-x86_64/libzorv.so";

    static {
        String folder = System.getProperty(LIBRARY_PATH_PROPERTY);
        if (folder != null && !folder.isEmpty()) {
            System.load(new File(folder, System.mapLibraryName("zorv")).getAbsolutePath());
        } else {
            try {
                System.loadLibrary("zorv");
            } catch (UnsatisfiedLinkError notOnPath) {
                loadBundled(notOnPath);
            }
        }
    }

    /** Loads the jar's own copy of the library, or throws what the library path reported. */
    private static void loadBundled(UnsatisfiedLinkError notOnPath) {
        String arch = System.getProperty("os.arch", "");
        boolean linux64 = System.getProperty("os.name", "").startsWith("Linux")
                && (arch.equals("amd64") || arch.equals("x86_64"));
        try (InputStream bundled = linux64 ? Synth.class.getResourceAsStream(BUNDLED_LIBRARY) : null) {
            if (bundled == null) {
                throw notOnPath;
            }
            Path copy = Files.createTempFile("libzorv", ".so");
            copy.toFile().deleteOnExit();
            Files.copy(bundled, copy, StandardCopyOption.REPLACE_EXISTING);
            System.load(copy.toAbsolutePath().toString());
        } catch (IOException e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError("libzorv.so could not be unpacked from the jar: " + e);
            error.addSuppressed(notOnPath);
            throw error;
        }
    }

    private Synth() {}

    // ---- Start flags of Start and StartEngine ----
    public static final int START_SAMPLE_TRACE = 0x02; // print every output frame; implies START_NON_REAL_TIME
    public static final int START_NON_REAL_TIME = 0x04; // no audio stream; ticks run in SleepUntilTick
    public static final int START_INPUT = 0x20; // open the audio stream with two input channels
    public static final int START_NO_OUTPUT = 0x40; // open the audio stream without output channels

    // ---- Segment flags of QueueData and QueueDataAt ----
    public static final int QUEUE_LOOP = 0x08; // repeat the segment until another one is queued
    public static final int QUEUE_AUTO_STOP = 0x10; // stop the unit when the segment is finished

    // ---- Unit type ids (CreateUnit) ----
    /** Sine, sin(pi*phase)*Amplitude; ports in docs/units.md#wavesine. */
    public static final int UNIT_WAVE_SINE = 0x01f28b71;
    /** Rising sawtooth, not band-limited; ports in docs/units.md#wavesawtooth. */
    public static final int UNIT_WAVE_SAWTOOTH = 0x022199ff;
    /** Square, not band-limited; ports in docs/units.md#wavesquare. */
    public static final int UNIT_WAVE_SQUARE = 0x0212c509;
    /** Triangle starting at 0 and rising, not band-limited; ports in docs/units.md#wavetriangle. */
    public static final int UNIT_WAVE_TRIANGLE = 0x01f1a5c9;
    /** Pulse of phase threshold Width, not band-limited; ports in docs/units.md#wavepulse. */
    public static final int UNIT_WAVE_PULSE = 0x01f061dd;
    /** One frame of Amplitude each period; ports in docs/units.md#waveimpulse. */
    public static final int UNIT_WAVE_IMPULSE = 0x01fdbfd1;
    /** Reads the attached table once a period; ports in docs/units.md#wavetable. */
    public static final int UNIT_WAVE_TABLE = 0x01bea1cf;
    /** Maps Input -1..+1 onto the attached table; ports in docs/units.md#tablelookup. */
    public static final int UNIT_TABLE_LOOKUP = 0x0176d52a;
    /** White noise -1..+1; ports in docs/units.md#noisewhite. */
    public static final int UNIT_NOISE_WHITE = 0x0194a966;
    /** Random values joined by straight lines, one a period; ports in docs/units.md#noiseinterpolated. */
    public static final int UNIT_NOISE_INTERPOLATED = 0x017edb10;
    /** Band-limited rising sawtooth; ports in docs/units.md#wavebandsawtooth. */
    public static final int UNIT_WAVE_BAND_SAWTOOTH = 0x04c399ff;
    /** Band-limited square; ports in docs/units.md#wavebandsquare. */
    public static final int UNIT_WAVE_BAND_SQUARE = 0x021d4d09;
    /** Band-limited pulse of width Width; ports in docs/units.md#wavebandpulse. */
    public static final int UNIT_WAVE_BAND_PULSE = 0x01f1b2dd;
    /** Band-limited impulse train; ports in docs/units.md#wavebandimpulse. */
    public static final int UNIT_WAVE_BAND_IMPULSE = 0x0251ffd1;
    /** Band-limited triangle; ports in docs/units.md#wavebandtriangle. */
    public static final int UNIT_WAVE_BAND_TRIANGLE = 0x0493a5c9;
    /** A + B; ports in docs/units.md#mathadd. */
    public static final int UNIT_MATH_ADD = 0x01b7611d;
    /** A + B clipped to 0..2; ports in docs/units.md#mathaddunsigned. */
    public static final int UNIT_MATH_ADD_UNSIGNED = 0x059d9781;
    /** A - B; ports in docs/units.md#mathsubtract. */
    public static final int UNIT_MATH_SUBTRACT = 0x02868559;
    /** A * B; ports in docs/units.md#mathmultiply. */
    public static final int UNIT_MATH_MULTIPLY = 0x0289dced;
    /** A * B clipped to 0..2; ports in docs/units.md#mathmultiplyunsigned. */
    public static final int UNIT_MATH_MULTIPLY_UNSIGNED = 0x061b0e69;
    /** A * B + C; ports in docs/units.md#mathmultiplyadd. */
    public static final int UNIT_MATH_MULTIPLY_ADD = 0x0491eafd;
    /** A * B + C clipped to 0..2; ports in docs/units.md#mathmultiplyaddunsigned. */
    public static final int UNIT_MATH_MULTIPLY_ADD_UNSIGNED = 0x05855514;
    /** A / B, a zero divisor taken as 1e-7; ports in docs/units.md#mathdivide. */
    public static final int UNIT_MATH_DIVIDE = 0x01ceadd1;
    /** The larger of A and B; ports in docs/units.md#mathmaximum. */
    public static final int UNIT_MATH_MAXIMUM = 0x01c11255;
    /** The smaller of A and B; ports in docs/units.md#mathminimum. */
    public static final int UNIT_MATH_MINIMUM = 0x01e11241;
    /** 1 where A &gt; B, else 0; ports in docs/units.md#mathcompare. */
    public static final int UNIT_MATH_COMPARE = 0x01b7a332;
    /** B where Select &gt; 0, else A; ports in docs/units.md#mathselect. */
    public static final int UNIT_MATH_SELECT = 0x0192e58e;
    /** Linear crossfade of two inputs by Fade; ports in docs/units.md#mixcrossfade. */
    public static final int UNIT_MIX_CROSS_FADE = 0x0589d9e3;
    /** Crossfade of four inputs by two Fade parts; ports in docs/units.md#mixcrossfade2d. */
    public static final int UNIT_MIX_CROSS_FADE_2D = 0x0544c60f;
    /** Linear pan of Input onto a stereo Output; ports in docs/units.md#mixpan. */
    public static final int UNIT_MIX_PAN = 0x01b2e131;
    /** The two linear pan gains of Pan; ports in docs/units.md#mixpangains. */
    public static final int UNIT_MIX_PAN_GAINS = 0x05ad5691;
    /** Outputs the sum its bus writers added, then clears it; ports in docs/units.md#busreader. */
    public static final int UNIT_BUS_READER = 0x01bc7f72;
    /** Adds Input into the bus reader it is connected to; ports in docs/units.md#buswriter. */
    public static final int UNIT_BUS_WRITER = 0x01e355e2;
    /** The stereo line input; ports in docs/units.md#linein. */
    public static final int UNIT_LINE_IN = 0x01e35914;
    /** Adds its stereo Input into the output mix; ports in docs/units.md#lineout. */
    public static final int UNIT_LINE_OUT = 0x020259fc;
    /** Biquad with doubled coefficients: set half the textbook values; ports in docs/units.md#filterbiquad. */
    public static final int UNIT_FILTER_BIQUAD = 0x023e76e2;
    /** One-pole filter, coefficients at audio rate; ports in docs/units.md#filteronepole. */
    public static final int UNIT_FILTER_ONE_POLE = 0x01be3660;
    /** One-pole one-zero filter; ports in docs/units.md#filteronepoleonezero. */
    public static final int UNIT_FILTER_ONE_POLE_ONE_ZERO = 0x023e5660;
    /** One-zero filter, coefficients at audio rate; ports in docs/units.md#filteronezero. */
    public static final int UNIT_FILTER_ONE_ZERO = 0x01be5e60;
    /** Two-pole filter; ports in docs/units.md#filtertwopole. */
    public static final int UNIT_FILTER_TWO_POLE = 0x01be36e2;
    /** State-variable filter: lowpass, bandpass, highpass; ports in docs/units.md#filterstatevariable. */
    public static final int UNIT_FILTER_STATE_VARIABLE = 0x06117edc;
    /** Damped spring and mass driven by Input; ports in docs/units.md#filterspringmass. */
    public static final int UNIT_FILTER_SPRING_MASS = 0x02067147;
    /** Exponential approach to Input, by HalfLife; ports in docs/units.md#lagexponential. */
    public static final int UNIT_LAG_EXPONENTIAL = 0x05829f02;
    /** Straight ramp to each new target, in RampTime; ports in docs/units.md#laglinear. */
    public static final int UNIT_LAG_LINEAR = 0x01f25aee;
    /** Peak magnitude of Input, decaying by HalfLife; ports in docs/units.md#followerpeak. */
    public static final int UNIT_FOLLOWER_PEAK = 0x05f2d79e;
    /** Follows Input while Gate &gt; 0, else holds; ports in docs/units.md#gatelatch. */
    public static final int UNIT_GATE_LATCH = 0x01687906;
    /** Trigger with hysteresis between SetLevel and ResetLevel; ports in docs/units.md#gateschmitt. */
    public static final int UNIT_GATE_SCHMITT = 0x05a5ef32;
    /** Parabolic arch started by each trigger; ports in docs/units.md#envparabolic. */
    public static final int UNIT_ENV_PARABOLIC = 0x0583ae2b;
    /** Plays queued envelope frames as straight segments; ports in docs/units.md#playerenvelope. */
    public static final int UNIT_PLAYER_ENVELOPE = 0x057bbdb7;
    /** Plays a queued mono sample; ports in docs/units.md#playersamplemono. */
    public static final int UNIT_PLAYER_SAMPLE_MONO = 0x042426d3;
    /** Plays a queued stereo sample; ports in docs/units.md#playersamplestereo. */
    public static final int UNIT_PLAYER_SAMPLE_STEREO = 0x042426d7;
    /** Plays a queued mono sample at Rate frames a second; ports in docs/units.md#playersamplevarrate. */
    public static final int UNIT_PLAYER_SAMPLE_VAR_RATE = 0x04a426d3;
    /** Records Input into a queued mono sample; ports in docs/units.md#recordersamplemono. */
    public static final int UNIT_RECORDER_SAMPLE_MONO = 0x03a5f221;
    /** Records stereo Input into a queued stereo sample; ports in docs/units.md#recordersamplestereo. */
    public static final int UNIT_RECORDER_SAMPLE_STEREO = 0x03a5f241;
    /** Delay by the creation argument in frames; ports in docs/units.md#delayfixed. */
    public static final int UNIT_DELAY_FIXED = 0x0141b8de;
    /** Delay by DelayTime seconds, interpolated; ports in docs/units.md#delayvariable. */
    public static final int UNIT_DELAY_VARIABLE = 0x053e880c;

    // ---- Port ids ----
    /** Main output; see docs/units.md. */
    public static final int PORT_OUTPUT = 0x004250f7;
    /** Main input (a variable, the target, in LagLinear); see docs/units.md. */
    public static final int PORT_INPUT = 0x000849b9;
    /** First operand; see docs/units.md. */
    public static final int PORT_INPUT_A = 0x0028c9b9;
    /** Second operand; see docs/units.md. */
    public static final int PORT_INPUT_B = 0x002949b9;
    /** Addend; see docs/units.md. */
    public static final int PORT_INPUT_C = 0x0029c9b9;
    /** Frequency in Hz; see docs/units.md. */
    public static final int PORT_FREQUENCY = 0x01f2d76c;
    /** Output scale, 32767/32768 by default; see docs/units.md. */
    public static final int PORT_AMPLITUDE = 0x02158ec1;
    /** Oscillator phase -1..+1, the unit's state; see docs/units.md. */
    public static final int PORT_PHASE = 0x000751d0;
    /** Pulse width as a phase threshold -1..+1; see docs/units.md. */
    public static final int PORT_WIDTH = 0x0007849f;
    /** The attached table; see docs/units.md. */
    public static final int PORT_TABLE = 0x000743dc;
    /** Crossfade position -1..+1; see docs/units.md. */
    public static final int PORT_FADE = 0x0000e64e;
    /** Pan position -1 (left)..+1 (right); see docs/units.md. */
    public static final int PORT_PAN = 0x00001ed8;
    /** Picks InputB where &gt; 0; see docs/units.md. */
    public static final int PORT_SELECT = 0x0041187b;
    /** Filter coefficient of x[n]; see docs/units.md. */
    public static final int PORT_A0 = 0x000001c1;
    /** Filter coefficient of x[n-1]; see docs/units.md. */
    public static final int PORT_A1 = 0x000001c9;
    /** Filter coefficient of x[n-2]; see docs/units.md. */
    public static final int PORT_A2 = 0x000001d1;
    /** Filter coefficient of y[n-1], subtracted; see docs/units.md. */
    public static final int PORT_B1 = 0x000001ca;
    /** Filter coefficient of y[n-2], subtracted; see docs/units.md. */
    public static final int PORT_B2 = 0x000001d2;
    /** 1/Q of the state-variable filter; see docs/units.md. */
    public static final int PORT_DAMPING = 0x01f06550;
    /** Lowpass output; see docs/units.md. */
    public static final int PORT_LOWPASS = 0x020c5184;
    /** Bandpass output; see docs/units.md. */
    public static final int PORT_BANDPASS = 0x020267b0;
    /** Highpass output; see docs/units.md. */
    public static final int PORT_HIGHPASS = 0x02026e36;
    /** Spring constant; see docs/units.md. */
    public static final int PORT_STIFFNESS = 0x01d25249;
    /** Velocity lost a frame, as a fraction; see docs/units.md. */
    public static final int PORT_FRICTION = 0x01da8e8c;
    /** Half-life in seconds, stored as a per-frame coefficient; see docs/units.md. */
    public static final int PORT_HALF_LIFE = 0x01d22b1a;
    /** A lag's or follower's current output, its state; see docs/units.md. */
    public static final int PORT_CURRENT_VALUE = 0x020e546b;
    /** Ramp duration in seconds, stored as a per-frame increment; see docs/units.md. */
    public static final int PORT_RAMP_TIME = 0x0000e8dc;
    /** Follow while &gt; 0, hold otherwise; see docs/units.md. */
    public static final int PORT_GATE = 0x0000ea4f;
    /** Upper threshold; see docs/units.md. */
    public static final int PORT_SET_LEVEL = 0x01d60953;
    /** Lower threshold; see docs/units.md. */
    public static final int PORT_RESET_LEVEL = 0x01c26776;
    /** One-frame pulse when the trigger goes high; see docs/units.md. */
    public static final int PORT_TRIGGERED = 0x01842621;
    /** One-frame pulse when a trigger starts an arch; see docs/units.md. */
    public static final int PORT_TRIGGER_ACCEPTED = 0x02867e12;
    /** The raw Input while an arch runs; see docs/units.md. */
    public static final int PORT_TRIGGER_IGNORED = 0x0203e854;
    /** Queued sample or envelope data; see docs/units.md. */
    public static final int PORT_DATA_QUEUE = 0x0000e24c;
    /** Playback speed (factor, or frames a second); see docs/units.md. */
    public static final int PORT_RATE = 0x0000ea5a;
    /** Delay in seconds; see docs/units.md. */
    public static final int PORT_DELAY_TIME = 0x0008706c;
    /** The sum bus writers add into; see docs/units.md. */
    public static final int PORT_BUS_IN = 0x02139392;
    /** Connects to one BusIn; see docs/units.md. */
    public static final int PORT_BUS_OUT = 0x020216d4;

    // ---- Status codes: 0 success, 100 a warning, negative an error ----
    public static final int OK = 0;
    public static final int WARN_PORT_ALREADY_CONNECTED = 100;
    public static final int ERR_INVALID_UNIT_TYPE = -100;
    public static final int ERR_INVALID_PORT_TYPE = -99;
    public static final int ERR_INVALID_TOKEN = -98;
    public static final int ERR_INVALID_RATE = -97;
    public static final int ERR_INVALID_PARTNUM = -96;
    public static final int ERR_INVALID_PRIORITY = -95;
    public static final int ERR_INVALID_SIGNAL_TYPE = -94;
    public static final int ERR_SIGNED_UNSIGNED_SWITCH = -93;
    public static final int ERR_INCOMPATIBLE_PORTS = -92;
    public static final int ERR_INVALID_FLAG = -91;
    public static final int ERR_INVALID_DATA_TYPE = -90;
    public static final int ERR_MEMORY = -89;
    public static final int ERR_TOO_MANY_TOKENS = -88;
    public static final int ERR_NOT_FOUND = -87;
    public static final int ERR_PORT_NOT_SETTABLE = -86;
    public static final int ERR_OUTPUT_FILE = -85;
    public static final int ERR_OUT_OF_RANGE = -84;
    public static final int ERR_HOST_INIT = -83;
    public static final int ERR_NOT_CONNECTED = -82;
    public static final int ERR_BAD_CONNECTION = -81;
    public static final int ERR_HOST_MUTEX = -80;
    public static final int ERR_INTERNAL = -79;
    public static final int ERR_DOUBLE_START = -78;
    public static final int ERR_NOT_INDEPENDENT = -76;
    public static final int ERR_RATE_MISMATCH = -75;
    public static final int ERR_NOT_SUPPORTED = -74;
    public static final int ERR_NOT_INITIALIZED = -73;
    public static final int ERR_PORT_INDEX = -72;
    public static final int ERR_FIFO_FULL = -71;
    public static final int ERR_F2B_FIFO = -70;
    public static final int ERR_B2F_FIFO = -69;
    public static final int ERR_ALREADY_STARTED = -68;
    public static final int ERR_LINKED_LIST = -67;
    public static final int ERR_CHANNELS_MISMATCH = -66;
    public static final int ERR_NOT_STARTED = -65;
    public static final int ERR_EMPTY_CIRCUIT = -64;

    // ---- Life cycle and trace level ----

    /** Initialize, then Start when that succeeded. */
    public static native int StartEngine(int flags, double frameRate);
    /** Exactly Terminate. */
    public static native int StopEngine();
    /** Fixes the frame rate (44100 when frameRate is not above 1) and starts the engine. */
    public static native int Start(int flags, double frameRate);
    /** Undoes one Start. */
    public static native int Stop();
    /** Creates the engine, or counts a nested initialisation. */
    public static native int Initialize();
    /** Undoes one Initialize; the last returns the number of allocations still live. */
    public static native int Terminate();
    /** Stores the trace level and returns it. */
    public static native int SetTrace(int level);
    public static native int GetTrace();

    // ---- Time, waiting and debugging (the queries need no initialised engine) ----

    public static native int getVersion();
    /** The number of live units, samples, envelopes and tables. */
    public static native int getObjectCount();
    public static native int getFrameCount();
    public static native int getTickCount();
    public static native int getFramesPerTick();
    public static native double getFrameRate();
    /** Ticks per second. */
    public static native double getTickRate();
    /** Waits until the engine reaches the tick; in non-real-time mode computes the ticks. */
    public static native int SleepUntilTick(int tick);
    /** A pending error of the synthesis side, once; else 0. */
    public static native int CheckEngineErrors();
    /**
     * 1: print the debug dump; 2: the calling thread's id; 3, 4: 0; 5: the
     * live allocation count; others: -1.
     */
    public static native int debug(int selector, int argument);
    /** {@code debug(selector, 0)}. */
    public static int debug(int selector) {
        return debug(selector, 0);
    }
    /** The load of the running audio stream, 0.0 without one. */
    public static native double getUsage();

    // ---- Things, units, ports and connections ----

    /** Deletes a unit, sample, envelope or table; the token is invalid at once. */
    public static native int Delete(int token);
    /** Creates a unit of a kind ({@code UNIT_} constants) at rate 0; returns its token. */
    public static native int CreateUnit(int typeId, int rate, int param);
    public static native int SetPort(int unit, int portId, int part, double value);
    public static native int SetPortAt(int time, int unit, int portId, int part, double value);
    /** The value of a part; on error the error code minus 1000000.0. */
    public static native double GetPort(int unit, int portId, int part);
    /** The number of frames a data-queue port has read; -1 on any error. */
    public static native int GetPortFrames(int unit, int portId, int part);
    public static native int GetNumParts(int unit, int portId);
    public static native int SetPortSignalType(int unit, int portId, int part, int signalType);
    public static native int GetPortSignalType(int unit, int portId, int part);
    public static native int ConnectUnits(int srcUnit, int srcPortId, int srcPart,
                                          int dstUnit, int dstPortId, int dstPart);
    public static native int DisconnectUnits(int unit, int portId, int part);

    // ---- Running units, priorities and circuits ----

    public static native int StartUnit(int unit);
    public static native int StopUnit(int unit);
    public static native int StartUnitAt(int time, int unit);
    public static native int StopUnitAt(int time, int unit);
    /** Priority 0..2; higher computes first. */
    public static native int SetPriority(int unit, int priority);
    public static native int GetPriority(int unit);
    /**
     * Groups the first {@code count} units into a circuit; ERR_OUT_OF_RANGE
     * when count is negative or above the array's length (or units is null).
     */
    public static native int CreateCircuit(int[] units, int count, int flags);

    // ---- Samples, envelopes, tables and data queues ----
    // The array methods return ERR_INTERNAL, and touch neither the array nor
    // the engine, when length is not the array's length (or data is null).
    // All eight array methods return ERR_MEMORY, without calling the engine,
    // when the JVM cannot provide the array's elements.

    public static native int CreateSample(int numFrames, int samplesPerFrame);
    /** Frames of 16-bit samples, interleaved; offset and length count array elements. */
    public static native int ReadSample(int sample, int startFrame, int numFrames,
                                        short[] data, int offset, int length);
    public static native int WriteSample(int sample, int startFrame, int numFrames,
                                         short[] data, int offset, int length);
    /** Envelope frames are pairs (duration in seconds, value). */
    public static native int CreateEnvelope(int numFrames);
    /** The envelope's offset counts frames (pairs of doubles), its length doubles. */
    public static native int ReadEnvelope(int envelope, int startFrame, int numFrames,
                                          double[] data, int offset, int length);
    public static native int WriteEnvelope(int envelope, int startFrame, int numFrames,
                                           double[] data, int offset, int length);
    public static native int CreateTable(int numValues);
    /** Table values as 16-bit samples; offset and length count array elements. */
    public static native int WriteTable(int table, int startIndex, int numValues,
                                        short[] data, int offset, int length);
    public static native int WriteTableDoubles(int table, int startIndex, int numValues,
                                               double[] data, int offset, int length);
    /** Attaches a table to a unit's table port (table 0 detaches). */
    public static native int UseTable(int unit, int portId, int part, int table);
    /** Queues frames of a sample or envelope on a unit's data-queue port ({@code QUEUE_} flags). */
    public static native int QueueData(int unit, int portId, int data, int startFrame, int numFrames, int flags);
    public static native int QueueDataAt(int time, int unit, int portId, int data, int startFrame,
                                         int numFrames, int flags);
    public static native int ClearDataQueue(int unit, int portId);
    public static native int ClearDataQueueAt(int time, int unit, int portId);

    // ---- Errors ----

    /**
     * Copies the text of a status code into {@code text}, without a terminating
     * zero and at most {@code text.length - 1} characters, and returns the
     * number copied; ERR_OUT_OF_RANGE when size is above the array's length
     * (or text is null).
     */
    public static native int ErrorCodeToText(int code, byte[] text, int size);
}
