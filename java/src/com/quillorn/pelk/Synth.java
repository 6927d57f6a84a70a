package com.quillorn.pelk;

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
 * <p>Threads. Every method says from where it may be called. "Any thread;
 * not from inside the audio callback": the method enters the engine's host
 * mutex, which serialises such calls; it may wait while another thread is
 * inside (a non-real-time wait or a render holds the mutex for every tick it
 * computes) and may allocate, so it is not for a real-time audio thread.
 * "Any thread, also the audio callback": the method takes no lock, waits for
 * nothing and allocates nothing, so a real-time audio thread may call it too.
 * The life-cycle methods ({@link #Initialize},
 * {@link #Start}, {@link #Stop}, {@link #Terminate} and their combinations)
 * count without the lock: call them from one thread at a time, and the final
 * {@link #Terminate} only after every other thread has stopped calling.
 * Every method that needs the engine returns {@link #ERR_NOT_INITIALIZED}
 * before {@link #Initialize} and after the final {@link #Terminate}; most
 * methods that enter the host mutex first return, once, an error the
 * synthesis side has left pending (see {@link #CheckEngineErrors}).
 *
 * <p>The library is loaded when the class is first used: when the system
 * property {@code zorv.library.path} names a folder (for example a build
 * folder: {@code -Dzorv.library.path=build}), from the file {@code libzorv.so}
 * in that folder; otherwise from the library path with
 * {@code System.loadLibrary("zorv")}; and where neither has one, from the copy
 * that the library jar {@code zorv.jar} carries for the processor the JVM runs
 * on (linux-x86_64 and linux-aarch64, chosen by {@code os.arch}), written to a
 * temporary file that is deleted when the JVM exits. So
 * {@code java -cp zorv.jar:app.jar App} needs nothing installed but the jar
 * and the system's PortAudio library.
 */
public final class Synth {
    /** The system property that names the folder holding libzorv.so. */
    public static final String LIBRARY_PATH_PROPERTY = "zorv.library.path";

    static {
        NativeLibrary.load();
    }

    private Synth() {}

    // ---- Start flags of Start and StartEngine ----
    /** Start flag: print every output frame; implies {@link #START_NON_REAL_TIME}. */
    public static final int START_SAMPLE_TRACE = 0x02; // print every output frame; implies START_NON_REAL_TIME
    /** Start flag: no audio stream; ticks run in {@link #SleepUntilTick} and in pull-mode renders. */
    public static final int START_NON_REAL_TIME = 0x04; // no audio stream; ticks run in SleepUntilTick
    /** Start flag: open the audio stream with two input channels, for {@link #UNIT_LINE_IN}. */
    public static final int START_INPUT = 0x20; // open the audio stream with two input channels
    /** Start flag: open the audio stream without output channels. */
    public static final int START_NO_OUTPUT = 0x40; // open the audio stream without output channels

    // ---- Segment flags of QueueData and QueueDataAt ----
    /** Segment flag: repeat the segment until another one is queued. */
    public static final int QUEUE_LOOP = 0x08; // repeat the segment until another one is queued
    /** Segment flag: stop the unit when the segment is finished. */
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
    /** Success: {@code "No error."} */
    public static final int OK = 0;
    /** Warning, not an error: {@code "Port already connected."} A value set on a connected input is kept, and read once the input is disconnected; a connection replaced the destination's old one. */
    public static final int WARN_PORT_ALREADY_CONNECTED = 100;
    /** {@code "Invalid unit type."}: no kind has this type id ({@link #CreateUnit}). */
    public static final int ERR_INVALID_UNIT_TYPE = -100;
    /** {@code "Invalid port type."}: the port is of a kind the call does not take (an output given to {@link #SetPort}, for example). */
    public static final int ERR_INVALID_PORT_TYPE = -99;
    /** {@code "Invalid token."}: the token names no live thing of the kind the call needs. */
    public static final int ERR_INVALID_TOKEN = -98;
    /** {@code "Invalid rate."}: a unit rate other than 0 ({@link #CreateUnit}). */
    public static final int ERR_INVALID_RATE = -97;
    /** {@code "Invalid partnum."}: the part index is outside 0..parts-1 of the port. */
    public static final int ERR_INVALID_PARTNUM = -96;
    /** {@code "Invalid priority."}: a priority outside 0..2. */
    public static final int ERR_INVALID_PRIORITY = -95;
    /** {@code "Invalid signal type."}: a signal type outside 0..7. */
    public static final int ERR_INVALID_SIGNAL_TYPE = -94;
    /** {@code "Attempt to switch signal signed <-> unsigned."}: a signal type of the other family ({@link SignalTypes}). */
    public static final int ERR_SIGNED_UNSIGNED_SWITCH = -93;
    /** {@code "Attempt to connect incompatible ports."}: an output joined to a bus input, or a bus output to an input. */
    public static final int ERR_INCOMPATIBLE_PORTS = -92;
    /** {@code "Invalid flag."}: circuit flags other than 0. */
    public static final int ERR_INVALID_FLAG = -91;
    /** {@code "Invalid data type."} */
    public static final int ERR_INVALID_DATA_TYPE = -90;
    /** {@code "Memory allocation failed."}; also what the array methods return when the JVM cannot provide an array's elements. */
    public static final int ERR_MEMORY = -89;
    /** {@code "Too many tokens. Table size exceeded."}: 1024 things are live already. */
    public static final int ERR_TOO_MANY_TOKENS = -88;
    /** {@code "Named thing not found."}: the unit's kind has no port with this id. */
    public static final int ERR_NOT_FOUND = -87;
    /** {@code "Port not settable."} */
    public static final int ERR_PORT_NOT_SETTABLE = -86;
    /** {@code "Output file i/o error."} */
    public static final int ERR_OUTPUT_FILE = -85;
    /** {@code "Parameter out of range."}: a size, range, offset, count or part outside what the thing or array has. */
    public static final int ERR_OUT_OF_RANGE = -84;
    /** {@code "Host initialization failed."}: no host record (before {@link #Initialize}), or the audio stream could not be opened or started. */
    public static final int ERR_HOST_INIT = -83;
    /** {@code "Ports not connected."}: {@link #DisconnectUnits} on a part without a connection. */
    public static final int ERR_NOT_CONNECTED = -82;
    /** {@code "Bad connection."}: a connection list found inconsistent while disconnecting. */
    public static final int ERR_BAD_CONNECTION = -81;
    /**
     * {@code "Host mutex failed."}: the calling thread is already inside the
     * host mutex; or, in real time, a call found the queue of commands to the
     * synthesis side full and the audio stream computed no tick within the
     * stall bound of {@link #ERR_STREAM_STOPPED}, so nothing was posted.
     */
    public static final int ERR_HOST_MUTEX = -80;
    /** {@code "Internal error #1. Please notify the Zorv project maintainers."}; also what the array methods return when {@code length} is not the array's length. */
    public static final int ERR_INTERNAL = -79;
    /** {@code "Engine double started with different parameters."}: a second {@link #Start} with other flags. */
    public static final int ERR_DOUBLE_START = -78;
    /** {@code "Unit in Circuit. Not independant."}: the unit is already a member of a circuit. */
    public static final int ERR_NOT_INDEPENDENT = -76;
    /** {@code "Control versus Audio rate mismatch."} */
    public static final int ERR_RATE_MISMATCH = -75;
    /** {@code "Feature not supported by this object."}: for example a pull-mode render in real-time mode. */
    public static final int ERR_NOT_SUPPORTED = -74;
    /** {@code "Zorv or Pelk not initialized."}: the engine is not initialised. */
    public static final int ERR_NOT_INITIALIZED = -73;
    /** {@code "Port index out of range."} */
    public static final int ERR_PORT_INDEX = -72;
    /** {@code "Front To Back FIFO Full."}: the queue of commands to the synthesis side stayed full; nothing was posted. */
    public static final int ERR_FIFO_FULL = -71;
    /** {@code "Internal F2B FIFO error."}: the synthesis side received a message it does not know. */
    public static final int ERR_F2B_FIFO = -70;
    /** {@code "Internal B2F FIFO error."}: a record came back from the synthesis side with an unknown kind. */
    public static final int ERR_B2F_FIFO = -69;
    /** {@code "Unit already started. Can't be used in  circuit."}: a running unit given to {@link #CreateCircuit}. */
    public static final int ERR_ALREADY_STARTED = -68;
    /** {@code "Internal linked list error."} */
    public static final int ERR_LINKED_LIST = -67;
    /** {@code "ChannelsPerFrame mismatch."}: a sample of another channel count than the queue port takes. */
    public static final int ERR_CHANNELS_MISMATCH = -66;
    /** {@code "Synthesis Engine NOT started."}: a real-time wait, or a render, without a started engine. */
    public static final int ERR_NOT_STARTED = -65;
    /** {@code "Circuit cannot have zero subunits."}: {@link #CreateCircuit} with a count of 0. */
    public static final int ERR_EMPTY_CIRCUIT = -64;
    /**
     * {@code "Audio stream stopped."}: the real-time audio stream went away
     * (its server stopped or the device was lost), or it computed no tick for
     * the stall bound, the longer of a second and 100 ticks' time. Returned
     * by {@link #SleepUntilTick} and {@link #CheckEngineErrors}. A stalled
     * stream that resumes goes on where it stopped; after a loss, {@link #Stop}
     * and, once the server answers again, {@link #Start}.
     */
    public static final int ERR_STREAM_STOPPED = -63;

    // ---- Life cycle and trace level ----

    /**
     * Initialize, then Start when that succeeded.
     *
     * <p>Not concurrently with another life-cycle method; not from inside the
     * audio callback.
     *
     * @param flags start flags ({@code START_} constants), as for {@link #Start}
     * @param frameRate frames a second; 44100 when not above 1
     * @return 0, or the error of {@link #Initialize} or of {@link #Start}
     */
    public static native int StartEngine(int flags, double frameRate);
    /**
     * Exactly Terminate.
     *
     * <p>The thread rule of {@link #Terminate}.
     *
     * @return what {@link #Terminate} returns
     */
    public static native int StopEngine();
    /**
     * Fixes the frame rate (44100 when frameRate is not above 1) and starts the engine.
     * In real time it opens and starts the audio stream; with
     * {@link #START_NON_REAL_TIME} it only marks the engine started, and ticks
     * are computed by {@link #SleepUntilTick} or a render in the caller's
     * thread. A start while started, with the same flags, joins in shared
     * mode and only counts (its rate is ignored).
     *
     * <p>Takes no lock: not concurrently with another life-cycle method; not
     * from inside the audio callback.
     *
     * @param flags start flags ({@code START_} constants, or 0 for real time
     *     with output only); {@link #START_SAMPLE_TRACE} adds
     *     {@link #START_NON_REAL_TIME}
     * @param frameRate frames a second
     * @return 0; {@link #ERR_DOUBLE_START} for a shared start with other
     *     flags; {@link #ERR_HOST_INIT} before {@link #Initialize} or when the
     *     audio stream cannot be opened or started
     */
    public static native int Start(int flags, double frameRate);
    /**
     * Undoes one Start. The last one closes the audio stream; the engine then
     * no longer counts as started.
     *
     * <p>Any thread, not concurrently with {@link #Start}; not from inside
     * the audio callback.
     *
     * @return 0, or the error of entering the engine
     */
    public static native int Stop();
    /**
     * Creates the engine, or counts a nested initialisation. A trace level
     * above 0 prints the banner, and the first call resets the trace level.
     *
     * <p>Not concurrently with another life-cycle method; not from inside the
     * audio callback.
     *
     * @return 0, or {@link #ERR_MEMORY} when the host record cannot be allocated
     */
    public static native int Initialize();
    /**
     * Undoes one Initialize; the last returns the number of allocations still live.
     * The last one also stops the engine and deletes every thing, so tokens
     * held by any thread are invalid afterwards.
     *
     * <p>A nested one enters the host mutex; the last one frees it, so no
     * other thread may be calling then. Not from inside the audio callback.
     *
     * @return 0 for a nested call; after the final one the number of
     *     allocations still live (0 when nothing leaked); or an error
     */
    public static native int Terminate();
    /**
     * Stores the trace level and returns it.
     * 0 prints nothing; 1 and above the banner and the latency line of the
     * audio stream; 2 and above also the shared-mode line of {@link #Start}.
     * No checks; the first {@link #Initialize} resets the level to 0.
     *
     * <p>Any thread, also the audio callback.
     *
     * @param level the new trace level
     * @return {@code level}
     */
    public static native int SetTrace(int level);
    /**
     * The trace level; no checks.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the level last stored by {@link #SetTrace}
     */
    public static native int GetTrace();

    // ---- Time, waiting and debugging (the queries need no initialised engine) ----

    /**
     * The engine's version number, major * 10 + minor (141 for 14.1).
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the version number
     */
    public static native int getVersion();
    /**
     * The number of live units, samples, envelopes and tables.
     * Things deleted but not yet let go by the synthesis side still count;
     * 0 before {@link #Initialize}.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the number of things not yet freed
     */
    public static native int getObjectCount();
    /**
     * Frames computed since initialisation; read without a lock, so before or
     * after a tick in progress.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the frame count
     */
    public static native int getFrameCount();
    /**
     * Ticks computed since initialisation: the engine time that the timed
     * methods take. Ticks compare by signed 32-bit difference.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the tick count
     */
    public static native int getTickCount();
    /**
     * Frames in a tick.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return 64
     */
    public static native int getFramesPerTick();
    /**
     * Frames a second, as fixed by the first {@link #Start}.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the frame rate; 0.0 before the first start
     */
    public static native double getFrameRate();
    /**
     * Ticks per second.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the frame rate divided by 64 (689.0625 at 44100)
     */
    public static native double getTickRate();
    /**
     * Waits until the engine reaches the tick; in non-real-time mode computes the ticks.
     * In non-real-time mode the ticks are computed two at a time in the
     * calling thread, inside the host mutex, and at least two always are; in
     * real time the call sleeps without a lock while the audio stream
     * advances the tick count, and returns at once for a tick already passed.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param tick the tick to reach
     * @return 0; {@link #ERR_NOT_STARTED} in real time without a started
     *     engine; {@link #ERR_STREAM_STOPPED} when the real-time stream stopped
     *     or stalled for the stall bound; or the error of entering the engine
     */
    public static native int SleepUntilTick(int tick);
    /**
     * A pending error of the synthesis side, once; else a lost audio stream; else 0.
     * Also frees what the synthesis side has handed back, as most methods
     * that change things do first.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @return the pending error (returned only once); else, in real time,
     *     {@link #ERR_STREAM_STOPPED} for as long as the audio stream is stopped
     *     or stalled; 0 when none; or the error of entering the engine
     */
    public static native int CheckEngineErrors();
    /**
     * 1: print the debug dump; 2: the calling thread's id; 3, 4: 0; 5: the
     * live allocation count; others: -1.
     * Selector 1 prints the counts of things and, from the synthesis side, of
     * running units, to standard output.
     *
     * <p>Any thread; not from inside the audio callback (selector 1 enters the
     * host mutex, the others take no lock).
     *
     * @param selector what to do or return
     * @param argument not used
     * @return as above, or {@link #ERR_NOT_INITIALIZED} for every selector
     *     before {@link #Initialize}
     */
    public static native int debug(int selector, int argument);
    /**
     * {@code debug(selector, 0)}.
     *
     * <p>The thread rule of {@link #debug(int, int)}.
     *
     * @param selector what to do or return
     * @return what {@link #debug(int, int)} returns
     */
    public static int debug(int selector) {
        return debug(selector, 0);
    }
    /**
     * The load of the running audio stream, 0.0 without one.
     * As the audio library measures it, 1.0 being all the time a buffer
     * lasts; at 0.9 and above the engine skips the units of a tick.
     *
     * <p>Any thread, also the audio callback.
     *
     * @return the load, 0.0 in non-real-time mode or without a stream
     */
    public static native double getUsage();

    // ---- Things, units, ports and connections ----

    /**
     * Deletes a unit, sample, envelope or table; the token is invalid at once.
     * The record is freed once the synthesis side has let go of it; a deleted
     * unit's connections are broken then.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param token the thing's token
     * @return 0; {@link #ERR_INVALID_TOKEN} when the token names nothing; or
     *     {@link #ERR_HOST_MUTEX} when the release could not be posted (the
     *     real-time stream stalled with the command queue full; the token stays
     *     valid)
     */
    public static native int Delete(int token);
    /**
     * Creates a unit of a kind ({@code UNIT_} constants) at rate 0; returns its token.
     * The unit starts stopped, with its ports at their defaults
     * (docs/units.md).
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param typeId the kind's type id
     * @param rate 0, audio rate; the only rate there is
     * @param param the kind's creation argument: a fixed delay's length in
     *     frames; ignored by the other kinds
     * @return the unit's token (above 0); {@link #ERR_INVALID_UNIT_TYPE},
     *     {@link #ERR_INVALID_RATE}, {@link #ERR_TOO_MANY_TOKENS},
     *     {@link #ERR_MEMORY}, or {@link #ERR_OUT_OF_RANGE} for a delay
     *     length not above 0
     */
    public static native int CreateUnit(int typeId, int rate, int param);
    /**
     * Sets a part of an input or variable port now: {@link #SetPortAt} at the
     * current tick count.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId the port ({@code PORT_} constants)
     * @param part the part index, 0 for a one-part port
     * @param value the value, in the units of the part's signal type
     * @return what {@link #SetPortAt} returns
     */
    public static native int SetPort(int unit, int portId, int part, double value);
    /**
     * Sets a part of an input or variable port at a tick. The value is
     * rounded to single precision, converted by the part's signal type
     * ({@link SignalTypes}) when the tick comes, and stored before any unit
     * computes in that tick.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param time the tick at which the value takes effect
     * @param unit the unit's token
     * @param portId the port ({@code PORT_} constants)
     * @param part the part index
     * @param value the value, in the units of the part's signal type
     * @return 0; {@link #WARN_PORT_ALREADY_CONNECTED} when the input is
     *     connected (the value is kept for when it is disconnected);
     *     {@link #ERR_INVALID_TOKEN}, {@link #ERR_NOT_FOUND},
     *     {@link #ERR_INVALID_PORT_TYPE} (not an input or variable),
     *     {@link #ERR_INVALID_PARTNUM}, {@link #ERR_MEMORY} or
     *     {@link #ERR_HOST_MUTEX} (the real-time stream stalled
     *     with the command queue full; nothing was posted)
     */
    public static native int SetPortAt(int time, int unit, int portId, int part, double value);
    /**
     * The value of a part; on error the error code minus 1000000.0.
     * The stored, converted value of an input (the source's latest frame
     * while connected), the first frame of an output's last block, or a
     * variable's value; docs/units.md says what each port reads back.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId the port: an input, output or variable
     * @param part the part index
     * @return the value; an error shows as the code minus 1000000.0 (a bad
     *     token reads -1000098.0): a value at or below -1000000.0 is one
     */
    public static native double GetPort(int unit, int portId, int part);
    /**
     * The number of frames a data-queue port has read; -1 on any error.
     * The count runs from the unit's creation and is never reset.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId the data-queue port ({@link #PORT_DATA_QUEUE})
     * @param part the part index, 0
     * @return the frame count, or -1 on any error
     */
    public static native int GetPortFrames(int unit, int portId, int part);
    /**
     * The number of parts of a unit's port, of any kind.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId the port
     * @return 1 or more; {@link #ERR_INVALID_TOKEN} or {@link #ERR_NOT_FOUND}
     */
    public static native int GetNumParts(int unit, int portId);
    /**
     * Changes a part's signal type within the family of its declared type
     * ({@link SignalTypes}); values set from then on are converted by it.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId an input, variable or data-queue port
     * @param part the part index
     * @param signalType the new type, 0..7
     * @return 0; {@link #ERR_INVALID_SIGNAL_TYPE} outside 0..7 (tested
     *     first), {@link #ERR_SIGNED_UNSIGNED_SWITCH} across the families,
     *     {@link #ERR_INVALID_TOKEN}, {@link #ERR_NOT_FOUND},
     *     {@link #ERR_INVALID_PORT_TYPE} or {@link #ERR_INVALID_PARTNUM}
     */
    public static native int SetPortSignalType(int unit, int portId, int part, int signalType);
    /**
     * A part's current signal type. No initialised check: before
     * {@link #Initialize} it returns {@link #ERR_INVALID_TOKEN}.
     *
     * <p>Any thread, also the audio callback: it takes no lock, so the caller
     * keeps the unit from being deleted meanwhile.
     *
     * @param unit the unit's token
     * @param portId an input, variable or data-queue port
     * @param part the part index
     * @return the type 0..7 ({@link SignalTypes}); {@link #ERR_INVALID_TOKEN},
     *     {@link #ERR_NOT_FOUND}, {@link #ERR_INVALID_PORT_TYPE} or
     *     {@link #ERR_INVALID_PARTNUM}
     */
    public static native int GetPortSignalType(int unit, int portId, int part);
    /**
     * Connects an output part to an input part, or a bus output to a bus
     * input. An input has one source and a bus output one bus input: a new
     * connection replaces the old one. An output may feed any number of
     * inputs, and any number of bus outputs may add into one bus input.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param srcUnit the source unit's token
     * @param srcPortId an output or bus-output port of the source
     * @param srcPart the source part index
     * @param dstUnit the destination unit's token
     * @param dstPortId an input or bus-input port of the destination
     * @param dstPart the destination part index
     * @return 0; {@link #WARN_PORT_ALREADY_CONNECTED} when it replaced an
     *     earlier connection (the input's source, or the bus output's bus
     *     input); {@link #ERR_INVALID_TOKEN},
     *     {@link #ERR_NOT_FOUND}, {@link #ERR_INVALID_PORT_TYPE},
     *     {@link #ERR_INVALID_PARTNUM} or {@link #ERR_INCOMPATIBLE_PORTS};
     *     a failed call changes nothing
     */
    public static native int ConnectUnits(int srcUnit, int srcPortId, int srcPart,
                                          int dstUnit, int dstPortId, int dstPart);
    /**
     * Breaks the connections of one part: an input from its source, an
     * output from every input it feeds, a bus input from every bus output
     * adding into it, a bus output from its bus input. An input then reads
     * the value last set on it.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId an input, output, bus-input or bus-output port
     * @param part the part index
     * @return 0; {@link #ERR_NOT_CONNECTED} when the part has no connection;
     *     {@link #ERR_INVALID_TOKEN}, {@link #ERR_NOT_FOUND},
     *     {@link #ERR_INVALID_PORT_TYPE}, {@link #ERR_INVALID_PARTNUM} or
     *     {@link #ERR_BAD_CONNECTION}
     */
    public static native int DisconnectUnits(int unit, int portId, int part);

    // ---- Running units, priorities and circuits ----

    /**
     * Starts a unit now: {@link #StartUnitAt} at the current tick count.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @return what {@link #StartUnitAt} returns
     */
    public static native int StartUnit(int unit);
    /**
     * Stops a unit now: {@link #StopUnitAt} at the current tick count.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @return what {@link #StopUnitAt} returns
     */
    public static native int StopUnit(int unit);
    /**
     * Starts a unit at a tick: from then on it computes in every block, after
     * the units of higher priority and after those of its priority started
     * before it. Starting a running unit changes nothing; a member of a
     * circuit is computed by its circuit, and starting it posts nothing.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param time the tick at which the unit starts
     * @param unit the unit's token
     * @return 0; {@link #ERR_INVALID_TOKEN}, {@link #ERR_MEMORY} or
     *     {@link #ERR_HOST_MUTEX} (the real-time stream stalled
     *     with the command queue full; nothing was posted)
     */
    public static native int StartUnitAt(int time, int unit);
    /**
     * Stops a unit at a tick. A stopped unit holds its last output values.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param time the tick at which the unit stops
     * @param unit the unit's token
     * @return 0; {@link #ERR_INVALID_TOKEN}, {@link #ERR_MEMORY} or
     *     {@link #ERR_HOST_MUTEX} (the real-time stream stalled
     *     with the command queue full; nothing was posted)
     */
    public static native int StopUnitAt(int time, int unit);
    /**
     * Priority 0..2; higher computes first.
     * A running unit keeps its place until it is stopped and started again.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param priority 0, 1 or 2
     * @return 0; {@link #ERR_INVALID_TOKEN} (tested first) or
     *     {@link #ERR_INVALID_PRIORITY}
     */
    public static native int SetPriority(int unit, int priority);
    /**
     * A unit's priority.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @return the priority 0..2, or {@link #ERR_INVALID_TOKEN}
     */
    public static native int GetPriority(int unit);
    /**
     * Groups the first {@code count} units into a circuit; ERR_OUT_OF_RANGE
     * when count is negative or above the array's length (or units is null).
     * The circuit is a unit without ports that computes its members in array
     * order when it runs; start it as any unit.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param units the member units' tokens
     * @param count how many of them, from the start of the array
     * @param flags 0
     * @return the circuit's token; {@link #ERR_OUT_OF_RANGE},
     *     {@link #ERR_EMPTY_CIRCUIT} for a count of 0 and
     *     {@link #ERR_INVALID_FLAG} for other flags (both even before
     *     {@link #Initialize}), {@link #ERR_INVALID_TOKEN},
     *     {@link #ERR_ALREADY_STARTED} for a running member,
     *     {@link #ERR_NOT_INDEPENDENT} for a member of another circuit, or
     *     {@link #ERR_MEMORY}
     */
    public static native int CreateCircuit(int[] units, int count, int flags);

    // ---- Samples, envelopes, tables and data queues ----
    // The array methods return ERR_INTERNAL, and touch neither the array nor
    // the engine, when length is not the array's length (or data is null).
    // All eight array methods return ERR_MEMORY, without calling the engine,
    // when the JVM cannot provide the array's elements.

    /**
     * Creates a sample of 16-bit frames, all 0.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param numFrames frames, above 0
     * @param samplesPerFrame channels, 1 (mono) or 2 (stereo, left first)
     * @return the sample's token; {@link #ERR_OUT_OF_RANGE} for a bad size or
     *     channel count, {@link #ERR_MEMORY} or {@link #ERR_TOO_MANY_TOKENS}
     */
    public static native int CreateSample(int numFrames, int samplesPerFrame);
    /**
     * Frames of 16-bit samples, interleaved; offset and length count array elements.
     * Copies frames of the sample into the array from element {@code offset} on.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param sample the sample's token
     * @param startFrame the first frame to copy
     * @param numFrames the number of frames
     * @param data the array that receives the values
     * @param offset the first element of {@code data} written
     * @param length {@code data.length}
     * @return 0; {@link #ERR_INTERNAL} when {@code length} is not the array's
     *     length; {@link #ERR_OUT_OF_RANGE} when the frames go past the
     *     sample or do not fit in the array after {@code offset};
     *     {@link #ERR_INVALID_TOKEN}; {@link #ERR_MEMORY}
     */
    public static native int ReadSample(int sample, int startFrame, int numFrames,
                                        short[] data, int offset, int length);
    /**
     * Copies frames from the array, from element {@code offset} on, into the
     * sample; interleaved 16-bit values, offset and length in array elements.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param sample the sample's token
     * @param startFrame the first frame written
     * @param numFrames the number of frames
     * @param data the values to copy
     * @param offset the first element of {@code data} read
     * @param length {@code data.length}
     * @return 0; {@link #ERR_INTERNAL} when {@code length} is not the array's
     *     length; {@link #ERR_OUT_OF_RANGE} when the frames go past the
     *     sample or past the array; {@link #ERR_INVALID_TOKEN};
     *     {@link #ERR_MEMORY}
     */
    public static native int WriteSample(int sample, int startFrame, int numFrames,
                                         short[] data, int offset, int length);
    /**
     * Envelope frames are pairs (duration in seconds, value).
     * Creates an envelope of {@code numFrames} such frames, all 0; an
     * envelope player moves to each value in a straight line over its
     * duration.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param numFrames frames, above 0
     * @return the envelope's token; {@link #ERR_OUT_OF_RANGE} for 0 frames,
     *     {@link #ERR_MEMORY} or {@link #ERR_TOO_MANY_TOKENS}
     */
    public static native int CreateEnvelope(int numFrames);
    /**
     * The envelope's offset counts frames (pairs of doubles), its length doubles.
     * Copies envelope frames into the array.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param envelope the envelope's token
     * @param startFrame the first frame to copy
     * @param numFrames the number of frames
     * @param data the array that receives duration and value pairs
     * @param offset the first frame of {@code data} written (element 2 * offset)
     * @param length {@code data.length}
     * @return 0; {@link #ERR_INTERNAL} when {@code length} is not the array's
     *     length; {@link #ERR_OUT_OF_RANGE} when the frames go past the
     *     envelope or do not fit in the array; {@link #ERR_INVALID_TOKEN};
     *     {@link #ERR_MEMORY}
     */
    public static native int ReadEnvelope(int envelope, int startFrame, int numFrames,
                                          double[] data, int offset, int length);
    /**
     * Copies envelope frames, pairs of (duration in seconds, value), from the
     * array into the envelope; offset counts frames, length doubles.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param envelope the envelope's token
     * @param startFrame the first frame written
     * @param numFrames the number of frames
     * @param data duration and value pairs
     * @param offset the first frame of {@code data} read (element 2 * offset)
     * @param length {@code data.length}
     * @return 0; {@link #ERR_INTERNAL} when {@code length} is not the array's
     *     length; {@link #ERR_OUT_OF_RANGE} when the frames go past the
     *     envelope or past the array; {@link #ERR_INVALID_TOKEN};
     *     {@link #ERR_MEMORY}
     */
    public static native int WriteEnvelope(int envelope, int startFrame, int numFrames,
                                           double[] data, int offset, int length);
    /**
     * Creates a table of values, all 0, for {@link #UseTable}.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param numValues values, above 0
     * @return the table's token; {@link #ERR_OUT_OF_RANGE} for no values,
     *     {@link #ERR_MEMORY} or {@link #ERR_TOO_MANY_TOKENS}
     */
    public static native int CreateTable(int numValues);
    /**
     * Table values as 16-bit samples; offset and length count array elements.
     * Each is stored as value / 32768, so -32768 is -1.0.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param table the table's token
     * @param startIndex the first value written
     * @param numValues the number of values
     * @param data the values
     * @param offset the first element of {@code data} read
     * @param length {@code data.length}
     * @return 0; {@link #ERR_INTERNAL} when {@code length} is not the array's
     *     length; {@link #ERR_OUT_OF_RANGE} when the values go past the table
     *     or past the array; {@link #ERR_INVALID_TOKEN}; {@link #ERR_MEMORY}
     */
    public static native int WriteTable(int table, int startIndex, int numValues,
                                        short[] data, int offset, int length);
    /**
     * Table values as doubles, each clipped to -1..+1 (a NaN becomes -1.0);
     * offset and length count array elements.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param table the table's token
     * @param startIndex the first value written
     * @param numValues the number of values
     * @param data the values
     * @param offset the first element of {@code data} read
     * @param length {@code data.length}
     * @return 0; {@link #ERR_INTERNAL} when {@code length} is not the array's
     *     length; {@link #ERR_OUT_OF_RANGE} when the values go past the table
     *     or past the array; {@link #ERR_INVALID_TOKEN}; {@link #ERR_MEMORY}
     */
    public static native int WriteTableDoubles(int table, int startIndex, int numValues,
                                               double[] data, int offset, int length);
    /**
     * Attaches a table to a unit's table port (table 0 detaches).
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the unit's token
     * @param portId the table port ({@link #PORT_TABLE})
     * @param part 0
     * @param table the table's token, or 0
     * @return 0; {@link #ERR_INVALID_TOKEN}, {@link #ERR_NOT_FOUND},
     *     {@link #ERR_INVALID_PORT_TYPE} for a port that is not a table port,
     *     or {@link #ERR_OUT_OF_RANGE} for a part other than 0
     */
    public static native int UseTable(int unit, int portId, int part, int table);
    /**
     * Queues frames of a sample or envelope on a unit's data-queue port ({@code QUEUE_} flags).
     * {@link #QueueDataAt} at the current tick count.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the player's or recorder's token
     * @param portId the data-queue port ({@link #PORT_DATA_QUEUE})
     * @param data the sample's or envelope's token
     * @param startFrame the first frame of the segment
     * @param numFrames the frames in the segment, above 0
     * @param flags {@link #QUEUE_LOOP}, {@link #QUEUE_AUTO_STOP}, or 0
     * @return what {@link #QueueDataAt} returns
     */
    public static native int QueueData(int unit, int portId, int data, int startFrame, int numFrames, int flags);
    /**
     * Queues frames [startFrame, startFrame + numFrames) of a sample or
     * envelope on a unit's data-queue port at a tick; the segment plays after
     * those queued before it (a looping one ends its loop when another is
     * queued).
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param time the tick at which the segment is queued
     * @param unit the player's or recorder's token
     * @param portId the data-queue port ({@link #PORT_DATA_QUEUE})
     * @param data the sample's or envelope's token
     * @param startFrame the first frame of the segment
     * @param numFrames the frames in the segment, above 0
     * @param flags {@link #QUEUE_LOOP}, {@link #QUEUE_AUTO_STOP}, or 0
     * @return 0; {@link #ERR_INVALID_TOKEN} (also for data that is neither a
     *     sample nor an envelope), {@link #ERR_NOT_FOUND},
     *     {@link #ERR_INVALID_PORT_TYPE}, {@link #ERR_CHANNELS_MISMATCH},
     *     {@link #ERR_OUT_OF_RANGE} for an empty range or one past the data,
     *     {@link #ERR_MEMORY} or {@link #ERR_HOST_MUTEX} (the real-time stream stalled
     *     with the command queue full; nothing was posted)
     */
    public static native int QueueDataAt(int time, int unit, int portId, int data, int startFrame,
                                         int numFrames, int flags);
    /**
     * Empties a data-queue port now: {@link #ClearDataQueueAt} at the current
     * tick count.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param unit the player's or recorder's token
     * @param portId the data-queue port
     * @return what {@link #ClearDataQueueAt} returns
     */
    public static native int ClearDataQueue(int unit, int portId);
    /**
     * Empties a data-queue port at a tick: the waiting segments are dropped
     * and the segment being read stops.
     *
     * <p>Any thread; not from inside the audio callback.
     *
     * @param time the tick at which the queue is emptied
     * @param unit the player's or recorder's token
     * @param portId the data-queue port
     * @return 0; {@link #ERR_INVALID_TOKEN}, {@link #ERR_NOT_FOUND},
     *     {@link #ERR_INVALID_PORT_TYPE}, {@link #ERR_MEMORY} or
     *     {@link #ERR_HOST_MUTEX} (the real-time stream stalled
     *     with the command queue full; nothing was posted)
     */
    public static native int ClearDataQueueAt(int time, int unit, int portId);

    // ---- Errors ----

    /**
     * Copies the text of a status code into {@code text}, without a terminating
     * zero and at most {@code text.length - 1} characters, and returns the
     * number copied; ERR_OUT_OF_RANGE when size is above the array's length
     * (or text is null).
     * A code without a text gives {@code "Warning - Error Code out of range."}.
     * Needs no initialised engine.
     *
     * <p>Any thread; it takes no lock.
     *
     * @param code a status code
     * @param text the array that receives the text's characters
     * @param size at most {@code text.length}; the capacity used is the
     *     array's length
     * @return the number of characters copied, or {@link #ERR_OUT_OF_RANGE}
     */
    public static native int ErrorCodeToText(int code, byte[] text, int size);
}
