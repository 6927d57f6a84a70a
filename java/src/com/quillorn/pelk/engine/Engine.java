package com.quillorn.pelk.engine;

import com.quillorn.pelk.Audio;
import com.quillorn.pelk.Render;
import com.quillorn.pelk.Synth;
import java.io.IOException;
import java.nio.file.Path;

/**
 * The engine, started for as long as this object is open: it makes units,
 * circuits, samples, envelopes and tables, converts seconds to ticks, and renders
 * ticks into the caller's arrays.
 *
 * <pre>{@code
 * try (Engine engine = Engine.startNonRealTime(44100.0)) {
 *     Unit sine = engine.unit(Kind.WAVE_SINE).set(Port.FREQUENCY, Pitch.hz(69));
 *     Unit out = engine.unit(Kind.LINE_OUT);
 *     sine.connect(Port.OUTPUT, 0, out, Port.INPUT, 0);
 *     sine.start();
 *     out.start();
 *     Wav.write(Path.of("a.wav"), engine.render(engine.tickAt(1.0)), 2, 44100.0f);
 * }
 * }</pre>
 *
 * <p>The library holds one engine: one {@code Engine} may be open at a time.
 * Closing it stops the engine and deletes everything still in it. The
 * methods may be called from any thread; the engine serialises them.
 */
public final class Engine implements AutoCloseable {
    private static final Object LOCK = new Object();
    private static Engine current;

    /**
     * How far ahead of the engine's tick a real-time engine posts the notes
     * of its instruments: 0.2 seconds.
     */
    public static final double LOOKAHEAD_SECONDS = 0.2;

    /** The words a failed real-time start adds to its exception. */
    static final String NO_DEVICE_ADVICE =
        "No audio device could be opened: start JACK or PulseAudio/PipeWire, or use Engine.startNonRealTime.";

    private final boolean nonRealTime;
    private volatile boolean open = true;
    private int leaked;
    private final Schedule schedule = new Schedule();
    private Bus mainBus;

    private Engine(boolean nonRealTime) {
        this.nonRealTime = nonRealTime;
    }

    private static Engine start(int flags, double frameRate) {
        synchronized (LOCK) {
            if (current != null) throw new IllegalStateException("an engine is open already");
            int status = Synth.StartEngine(flags, frameRate);
            if (status < 0) {
                Synth.Terminate();  // the engine was initialised before the start failed
                if (status == Synth.ERR_HOST_INIT && (flags & Synth.START_NON_REAL_TIME) == 0) {
                    throw new ZorvException(status, "StartEngine", null, null, NO_DEVICE_ADVICE);
                }
                throw new ZorvException(status, "StartEngine", null, null);
            }
            current = new Engine((flags & Synth.START_NON_REAL_TIME) != 0);
            return current;
        }
    }

    /**
     * Starts the engine without an audio stream: ticks are computed when the
     * program asks, by {@link #render} or {@link #sleepUntilTick}, as fast as
     * it can.
     *
     * @param frameRate frames per second, such as 44100.0
     * @return the open engine
     * @throws ZorvException when the engine cannot start
     * @throws IllegalStateException when an engine is open already
     */
    public static Engine startNonRealTime(double frameRate) {
        return start(Synth.START_NON_REAL_TIME, frameRate);
    }

    /**
     * Tells, without opening a stream or printing anything, whether
     * {@link #startRealTime} would find an audio output device.
     *
     * @return true when the default output device of the host API the
     *     engine would use is there
     * @throws ZorvException when the engine cannot be initialised
     */
    public static boolean hasAudioDevices() {
        synchronized (LOCK) {
            ZorvException.check(Synth.Initialize(), "Initialize");  // counted: an open engine stays open
            try {
                return ZorvException.check(Audio.HasAudioDevices(0), "HasAudioDevices") == 1;
            } finally {
                Synth.Terminate();
            }
        }
    }

    /**
     * Starts the engine on the default audio output device: the sound card
     * computes the ticks as it plays them.
     *
     * @param frameRate frames per second, such as 44100.0
     * @return the open engine
     * @throws ZorvException with {@link Synth#ERR_HOST_INIT} when no audio
     *     device could be opened; its message then says what to start
     * @throws IllegalStateException when an engine is open already
     */
    public static Engine startRealTime(double frameRate) {
        return start(0, frameRate);
    }

    /**
     * Starts the engine on the default audio output device, as
     * {@link #startRealTime(double)} does, under a name of the program's on
     * a JACK server: its ports are listed as {@code clientName:out_0} and
     * {@code clientName:out_1}. The name stays for later starts;
     * {@link #startRealTime(double)} alone plays as {@code "zorv"} until a
     * program names its client ({@link Audio#SetClientName}).
     *
     * @param frameRate frames per second, such as 44100.0
     * @param clientName the name, such as the program's, 1 to 63 bytes in UTF-8, without a {@code ':'}
     * @return the open engine
     * @throws IllegalArgumentException for a name JACK cannot take
     * @throws ZorvException with {@link Synth#ERR_HOST_INIT} when no audio
     *     device could be opened; its message then says what to start
     * @throws IllegalStateException when an engine is open already
     */
    public static Engine startRealTime(double frameRate, String clientName) {
        synchronized (LOCK) {
            if (current != null) throw new IllegalStateException("an engine is open already");
            if (clientName == null || Audio.SetClientName(clientName) != 0) {
                throw new IllegalArgumentException("Engine.startRealTime: client name \"" + clientName
                                                   + "\" is not 1..63 bytes without ':'");
            }
            return start(0, frameRate);
        }
    }

    /**
     * Stops the engine and deletes everything still in it. A second close does
     * nothing.
     *
     * @throws ZorvException when the engine refuses to stop
     */
    @Override
    public void close() {
        synchronized (LOCK) {
            if (!open) return;
            open = false;
            current = null;
            schedule.clear();
            leaked = ZorvException.check(Synth.StopEngine(), "StopEngine");
        }
    }

    /**
     * Whether the engine is still open.
     *
     * @return false once {@link #close} has run
     */
    public boolean isOpen() {
        return open;
    }

    /**
     * What the engine's stop found still allocated: 0 unless the engine
     * leaked memory.
     *
     * @return the allocations left live at {@link #close}, 0 before it
     */
    public int leakedAllocations() {
        return leaked;
    }

    /**
     * Whether the engine computes ticks on request (or in real time).
     *
     * @return true when started by {@link #startNonRealTime}
     */
    public boolean isNonRealTime() {
        return nonRealTime;
    }

    /**
     * Frames per second.
     *
     * @return the rate the engine was started at
     */
    public double frameRate() {
        return Synth.getFrameRate();
    }

    /**
     * Ticks per second: the frame rate over {@link Render#FRAMES_PER_TICK}.
     *
     * @return the tick rate
     */
    public double tickRate() {
        return Synth.getTickRate();
    }

    /**
     * The engine's current tick: the next one to be computed.
     *
     * @return the tick count since the start
     */
    public int tickCount() {
        return Synth.getTickCount();
    }

    /**
     * The tick nearest to a time after the engine's start.
     *
     * @param seconds the time in seconds from tick 0
     * @return the tick, {@code round(seconds * frameRate / 64)}
     */
    public int tickAt(double seconds) {
        return (int) Math.round(seconds * frameRate() / Render.FRAMES_PER_TICK);
    }

    /**
     * The time of a tick.
     *
     * @param ticks a tick count
     * @return its time in seconds from tick 0
     */
    public double seconds(int ticks) {
        return ticks * (double) Render.FRAMES_PER_TICK / frameRate();
    }

    /**
     * Makes a unit.
     *
     * @param kind what it computes
     * @return the unit, stopped, with its ports at their defaults
     * @throws ZorvException when the engine cannot make it
     */
    public Unit unit(Kind kind) {
        return unit(kind, 0);
    }

    /**
     * Makes a unit with a creation argument: the length in frames of a delay line.
     *
     * @param kind what it computes
     * @param argument the kind's creation argument
     * @return the unit, stopped, with its ports at their defaults
     * @throws ZorvException when the engine cannot make it
     */
    public Unit unit(Kind kind, int argument) {
        int token = ZorvException.check(Synth.CreateUnit(kind.typeId(), 0, argument), "CreateUnit(" + kind + ")",
                                        kind, null);
        return new Unit(this, token, kind);
    }

    /**
     * Groups stopped units into a circuit that computes them in the order given.
     *
     * @param members the units, none of them started or in another circuit
     * @return the circuit
     * @throws ZorvException when the engine refuses
     */
    public Circuit circuit(Unit... members) {
        int[] tokens = new int[members.length];
        for (int i = 0; i < members.length; i++) tokens[i] = members[i].token();
        return new Circuit(this, ZorvException.check(Synth.CreateCircuit(tokens, tokens.length, 0), "CreateCircuit"));
    }

    /**
     * Makes a silent sample.
     *
     * @param frames its length in frames
     * @param channels 1 or 2
     * @return the sample
     * @throws ZorvException when the engine cannot make it
     */
    public Sample sample(int frames, int channels) {
        int token = ZorvException.check(Synth.CreateSample(frames, channels), "CreateSample");
        return new Sample(this, token, frames, channels);
    }

    /**
     * Makes a sample holding frames.
     *
     * @param samples interleaved 16-bit samples
     * @param channels 1 or 2
     * @return the sample
     * @throws ZorvException when the engine cannot make it
     */
    public Sample sample(short[] samples, int channels) {
        Sample sample = sample(samples.length / channels, channels);
        sample.write(0, samples);
        return sample;
    }

    /**
     * Loads a WAV file (or another audio file Java reads) into a sample.
     *
     * @param path the file, of one or two channels
     * @return the sample, of the file's channels
     * @throws IOException when the file cannot be read as audio
     * @throws ZorvException when the engine cannot make the sample
     */
    public Sample loadSample(Path path) throws IOException {
        Wav.Audio audio = Wav.read(path);
        return sample(audio.samples(), audio.channels());
    }

    /**
     * Makes an envelope.
     *
     * @param segments pairs of a duration in seconds and the value reached at its end
     * @return the envelope, of {@code segments.length / 2} frames
     * @throws IllegalArgumentException when the values do not come in pairs, for
     *     a negative, infinite or NaN duration, or an infinite or NaN value
     * @throws ZorvException when the engine cannot make it
     */
    public Envelope envelope(double... segments) {
        if (segments.length % 2 != 0) {
            throw new IllegalArgumentException("Engine.envelope: " + segments.length
                                               + " values; they come in pairs of a duration and a value");
        }
        for (int i = 0; i < segments.length; i += 2) {
            Checks.atLeastZero("Engine.envelope", "duration of segment " + i / 2, segments[i]);
            Checks.finite("Engine.envelope", "value of segment " + i / 2, segments[i + 1]);
        }
        int frames = segments.length / 2;
        int token = ZorvException.check(Synth.CreateEnvelope(frames), "CreateEnvelope");
        Envelope envelope = new Envelope(this, token, frames);
        ZorvException.check(Synth.WriteEnvelope(token, 0, frames, segments, 0, segments.length), "WriteEnvelope");
        return envelope;
    }

    /**
     * Makes a table of values.
     *
     * @param values the values, in -1..+1
     * @return the table
     * @throws IllegalArgumentException for a value outside -1..+1 (or NaN)
     * @throws ZorvException when the engine cannot make it
     */
    public Table table(double... values) {
        for (int i = 0; i < values.length; i++) Checks.within("Engine.table", "value " + i, values[i], -1.0, 1.0);
        int token = ZorvException.check(Synth.CreateTable(values.length), "CreateTable");
        Table table = new Table(this, token, values.length);
        ZorvException.check(Synth.WriteTableDoubles(token, 0, values.length, values, 0, values.length),
                            "WriteTableDoubles");
        return table;
    }

    /**
     * Renders ticks into a new array of 16-bit frames.
     *
     * @param ticks the number of ticks
     * @return {@code ticks * 64} stereo frames, interleaved, left first
     * @throws ZorvException in real-time mode, or for a negative count
     * @throws ArithmeticException when the frames would not fit in one array
     */
    public short[] render(int ticks) {
        short[] output = new short[Math.multiplyExact(Math.max(ticks, 0), Render.SAMPLES_PER_TICK)];
        render(ticks, null, output);
        return output;
    }

    /**
     * Renders ticks into the caller's arrays, as the sound card would get
     * them: the commands due at each tick run first. The instruments' notes
     * are posted to the engine on the way, a few hundred calls at a time.
     *
     * @param ticks the number of ticks
     * @param input line input for {@code LineIn} units, {@code ticks * 128}
     *     samples or more, or null for silence
     * @param output receives {@code ticks * 128} samples: stereo frames, left first
     * @throws ZorvException in real-time mode, for a negative count or for arrays too short
     */
    public void render(int ticks, short[] input, short[] output) {
        if (schedule.isEmpty() || ticks <= 0) {
            ZorvException.check(Render.RenderTicks(ticks, input, output), "RenderTicks");
            return;
        }
        int start = tickCount();
        int end = Math.addExact(start, ticks);
        checkLength("RenderTicks", "input", input, ticks);
        checkLength("RenderTicks", "output", output, ticks);
        for (int done = 0; done < ticks; ) {
            int count = schedule.post(start + done, end) - (start + done);
            int offset = done * Render.SAMPLES_PER_TICK;
            int length = count * Render.SAMPLES_PER_TICK;
            short[] in = input == null ? null : java.util.Arrays.copyOfRange(input, offset, offset + length);
            short[] out = count == ticks ? output : new short[length];
            ZorvException.check(Render.RenderTicks(count, in, out), "RenderTicks");
            if (out != output) System.arraycopy(out, 0, output, offset, length);
            done += count;
        }
    }

    /** An array too short for a render is refused before any note is posted, as the engine would refuse it. */
    private static void checkLength(String call, String name, Object array, int ticks) {
        if (array == null) {
            if (name.equals("input")) return;
            throw new ZorvException(Synth.ERR_OUT_OF_RANGE, call, null, null);
        }
        if (java.lang.reflect.Array.getLength(array) < (long) ticks * Render.SAMPLES_PER_TICK) {
            throw new ZorvException(Synth.ERR_OUT_OF_RANGE, call, null, null);
        }
    }

    /**
     * Renders ticks into the caller's arrays as single-precision values: the
     * stereo mix before its 16-bit conversion, not clipped.
     *
     * @param ticks the number of ticks
     * @param input line input in -1..+1, {@code ticks * 128} values or more, or null for silence
     * @param output receives {@code ticks * 128} values: stereo frames, left first
     * @throws ZorvException in real-time mode, for a negative count or for arrays too short
     */
    public void renderFloat(int ticks, float[] input, float[] output) {
        if (schedule.isEmpty() || ticks <= 0) {
            ZorvException.check(Render.RenderTicksFloat(ticks, input, output), "RenderTicksFloat");
            return;
        }
        int start = tickCount();
        int end = Math.addExact(start, ticks);
        checkLength("RenderTicksFloat", "input", input, ticks);
        checkLength("RenderTicksFloat", "output", output, ticks);
        for (int done = 0; done < ticks; ) {
            int count = schedule.post(start + done, end) - (start + done);
            int offset = done * Render.SAMPLES_PER_TICK;
            int length = count * Render.SAMPLES_PER_TICK;
            float[] in = input == null ? null : java.util.Arrays.copyOfRange(input, offset, offset + length);
            float[] out = count == ticks ? output : new float[length];
            ZorvException.check(Render.RenderTicksFloat(count, in, out), "RenderTicksFloat");
            if (out != output) System.arraycopy(out, 0, output, offset, length);
            done += count;
        }
    }

    /**
     * Waits until the engine reaches a tick; without an audio stream the
     * ticks are computed in the calling thread, their frames discarded. The
     * instruments' notes are posted to the engine on the way.
     *
     * @param tick the tick to reach
     * @throws ZorvException when the engine is not running
     */
    public void sleepUntilTick(int tick) {
        if (nonRealTime) {
            for (int now = tickCount(); now < tick; now = tickCount()) {
                ZorvException.check(Synth.SleepUntilTick(schedule.post(now, tick)), "SleepUntilTick");
            }
            ZorvException.check(Synth.SleepUntilTick(tick), "SleepUntilTick");
            return;
        }
        int lookahead = Math.max(1, tickAt(LOOKAHEAD_SECONDS));
        for (int now = tickCount(); now < tick; now = tickCount()) {
            schedule.post(now, now + lookahead);
            ZorvException.check(Synth.SleepUntilTick(Math.min(tick, now + Math.max(1, lookahead / 4))),
                                "SleepUntilTick");
        }
        ZorvException.check(Synth.SleepUntilTick(tick), "SleepUntilTick");
    }

    /** Takes an instrument's note or change; a real-time engine posts what is due within the lookahead at once. */
    void schedule(int tick, Schedule.Action action) {
        schedule.add(tick, action);
        if (!nonRealTime) {
            int now = tickCount();
            schedule.post(now, now + Math.max(1, tickAt(LOOKAHEAD_SECONDS)));
        }
    }

    /** The lock under which notes are posted and voices chosen. */
    Object scheduleLock() {
        return schedule;
    }

    /**
     * Makes a polyphonic instrument whose voices play into the
     * {@link #mainBus}, heard at the line output.
     *
     * @param voices how many notes can sound at once, 1 or more
     * @param design builds one voice; called once per voice
     * @return the instrument, its voices running from now on
     * @throws IllegalArgumentException for fewer than 1 voice, or a design that makes no envelope
     * @throws ZorvException when the engine cannot make the units
     */
    public Instrument instrument(int voices, Instrument.Design design) {
        return instrument(voices, mainBus(), design);
    }

    /**
     * Makes a polyphonic instrument whose voices play into a bus.
     *
     * @param voices how many notes can sound at once, 1 or more
     * @param bus where the voices add their sound
     * @param design builds one voice; called once per voice
     * @return the instrument, its voices running from now on
     * @throws IllegalArgumentException for fewer than 1 voice, or a design that makes no envelope
     * @throws ZorvException when the engine cannot make the units
     */
    public Instrument instrument(int voices, Bus bus, Instrument.Design design) {
        if (voices < 1) throw new IllegalArgumentException("Engine.instrument: " + voices + " voices is outside 1..");
        synchronized (schedule) {
            return new Instrument(this, voices, bus, design);
        }
    }

    /**
     * Makes a stereo bus, for instruments to play into and effects to read.
     *
     * @return the bus, its readers running from now on
     * @throws ZorvException when the engine cannot make the units
     */
    public Bus bus() {
        return new Bus(this);
    }

    /**
     * The bus every instrument plays into unless it is given another,
     * read into the line output. Made at the first call.
     *
     * @return the engine's main bus
     * @throws ZorvException when the engine cannot make the units
     */
    public synchronized Bus mainBus() {
        if (mainBus == null) mainBus = bus().toLineOut();
        return mainBus;
    }
}
