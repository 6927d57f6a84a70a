package com.quillorn.pelk.demo;

import com.quillorn.pelk.Render;
import com.quillorn.pelk.Synth;
import com.quillorn.pelk.engine.Circuit;
import com.quillorn.pelk.engine.Engine;
import com.quillorn.pelk.engine.Envelope;
import com.quillorn.pelk.engine.Kind;
import com.quillorn.pelk.engine.Pitch;
import com.quillorn.pelk.engine.Port;
import com.quillorn.pelk.engine.Tempo;
import com.quillorn.pelk.engine.Unit;
import com.quillorn.pelk.engine.Wav;
import com.quillorn.pelk.engine.ZorvException;
import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * The demo piece, rendered in non-real-time mode into the program's own array
 * and written as a 16-bit stereo WAV file; with {@code --picture} also drawn as
 * a spectrogram, with {@code --play} then played in real time.
 *
 * <p>An eight-note melody on two voices, each a band-limited sawtooth
 * through a state-variable filter whose frequency one linear lag sweeps up
 * over the melody and down again; a bass line on a band-limited triangle.
 * Every note has its own envelope. The voices are panned onto a stereo pair
 * of buses, and each side of the mix runs through an echo on a delay line
 * before the line output. The piece is the C example's, call for call, so
 * the two files are identical.
 */
public final class Demo {
    private static final double FRAME_RATE = 44100.0;
    private static final Tempo TEMPO = new Tempo(120.0);
    private static final double LENGTH_SECONDS = 6.0;
    private static final int TICKS_PER_RENDER = 256;  // one pull-mode call: about 0.37 s
    private static final double MASTER_LEVEL = 0.776;  // the bus readers' level: a peak of about -1 dBFS
    private static final String USAGE = "usage: zorv-java-demo [--output FILE.wav] [--picture FILE.png] [--play]";
    private static final String NO_DEVICE =
        "No audio device could be opened: start JACK or PulseAudio/PipeWire, or run without --play.";

    /** A note: when it starts and how long it is held, in beats, its note number and pan. */
    private static final class Note {
        final double beat;
        final double beats;
        final int pitch;
        final double pan;

        Note(double beat, double beats, int pitch, double pan) {
            this.beat = beat;
            this.beats = beats;
            this.pitch = pitch;
            this.pan = pan;
        }
    }

    /** The melody alternates between two lead voices; the bass has one of its own. */
    private static final Note[] MELODY = {
        new Note(0.0, 0.75, 69, -0.3), new Note(1.0, 0.5, 72, 0.3), new Note(1.5, 0.5, 76, -0.2),
        new Note(2.0, 1.0, 74, 0.2), new Note(3.0, 0.5, 72, -0.3), new Note(3.5, 0.5, 71, 0.3),
        new Note(4.0, 0.5, 67, -0.1), new Note(4.5, 1.5, 69, 0.0),
    };
    private static final Note[] BASS = {
        new Note(0.0, 1.75, 45, 0.0), new Note(2.0, 1.75, 41, 0.0), new Note(4.0, 2.0, 45, 0.0),
    };

    /** Envelopes: (seconds, level reached) pairs before the hold, and the release. */
    private static final double[] LEAD_ATTACK = {0.01, 0.5, 0.2, 0.3};
    private static final double[] LEAD_RELEASE = {0.3, 0.0};
    private static final double[] BASS_ATTACK = {0.05, 0.45, 0.3, 0.35};
    private static final double[] BASS_RELEASE = {0.4, 0.0};

    /** The sweep as state-variable coefficients 2 sin(pi f / rate): about 280, 3550 and 420 Hz. */
    private static final double SWEEP_START = 0.04;
    private static final double SWEEP_TOP = 0.5;
    private static final double SWEEP_END = 0.06;
    private static final double DAMPING = 0.25;

    /** Each side's echo: delay in frames, feedback and level; the feedback ends before the piece. */
    private static final int[] ECHO_FRAMES = {16538, 22050};
    private static final double FEEDBACK = 0.4;
    private static final double WET = 0.45;
    private static final double FEEDBACK_ENDS = 4.8;

    private Demo() {}

    /** A voice: the envelope player, the oscillator, the pan, and the circuit of them all. */
    private static final class Voice {
        Unit envelope;
        Unit oscillator;
        Unit pan;
        Circuit circuit;
    }

    private static Voice makeVoice(Engine engine, Kind wave, Unit sweep, Unit[] buses) {
        Voice v = new Voice();
        v.envelope = engine.unit(Kind.PLAYER_ENVELOPE);
        v.oscillator = engine.unit(wave);
        v.pan = engine.unit(Kind.MIX_PAN);
        Unit[] writers = {engine.unit(Kind.BUS_WRITER), engine.unit(Kind.BUS_WRITER)};
        v.envelope.connect(v.oscillator, Port.AMPLITUDE);
        List<Unit> members = new ArrayList<>(List.of(v.envelope, v.oscillator));
        Unit sound = v.oscillator;
        if (sweep != null) {
            Unit filter = engine.unit(Kind.FILTER_STATE_VARIABLE).set(Port.DAMPING, DAMPING);
            v.oscillator.connect(filter, Port.INPUT);
            sweep.connect(filter, Port.FREQUENCY);
            members.add(filter);
            sound = filter;
        }
        sound.connect(v.pan, Port.INPUT);
        members.add(v.pan);
        for (int side = 0; side < 2; side++) {
            v.pan.connect(Port.OUTPUT, side, writers[side], Port.INPUT, 0);
            writers[side].connect(Port.BUS_OUT, 0, buses[side], Port.BUS_IN, 0);
            members.add(writers[side]);
        }
        v.circuit = engine.circuit(members.toArray(new Unit[0]));
        v.circuit.setPriority(2);  // before the buses are read
        return v;
    }

    /** One envelope per note: attack, a hold as long as the note, release. */
    private static void playNote(Engine engine, Voice voice, Note note, double[] attack, double[] release) {
        int on = engine.tickAt(TEMPO.seconds(note.beat));
        Envelope envelope = engine.envelope(attack[0], attack[1], attack[2], attack[3],
                                            TEMPO.seconds(note.beats), attack[3], release[0], release[1]);
        voice.oscillator.setAt(on, Port.FREQUENCY, Pitch.hz(note.pitch));
        voice.pan.setAt(on, Port.PAN, note.pan);
        voice.envelope.queueAt(on, envelope, 0);
        envelope.close();  // the queue keeps it until it has played
    }

    /** The sweep: a linear lag whose output is the filters' coefficient. */
    private static Unit makeSweep(Engine engine) {
        Unit sweep = engine.unit(Kind.LAG_LINEAR).set(Port.RAMP_TIME, 0.01).set(Port.INPUT, SWEEP_START);
        int up = engine.tickAt(0.02);
        int down = engine.tickAt(TEMPO.seconds(6.0));
        sweep.setAt(up, Port.RAMP_TIME, TEMPO.seconds(6.0) - 0.02).setAt(up, Port.INPUT, SWEEP_TOP);
        sweep.setAt(down, Port.RAMP_TIME, 2.0).setAt(down, Port.INPUT, SWEEP_END);
        sweep.setPriority(2);
        return sweep;
    }

    /** One side's echo: feedback = delay * FEEDBACK + dry into the delay; out = delay * WET + dry. */
    private static void makeEcho(Engine engine, Unit bus, int delayFrames, Unit lineOut, int side, List<Unit> order) {
        Unit feedback = engine.unit(Kind.MATH_MULTIPLY_ADD);
        Unit delay = engine.unit(Kind.DELAY_FIXED, delayFrames);
        Unit out = engine.unit(Kind.MATH_MULTIPLY_ADD);
        delay.connect(feedback, Port.INPUT_A);
        feedback.set(Port.INPUT_B, FEEDBACK);
        bus.connect(feedback, Port.INPUT_C);
        feedback.connect(delay, Port.INPUT);
        delay.connect(out, Port.INPUT_A);
        out.set(Port.INPUT_B, WET);
        bus.connect(out, Port.INPUT_C);
        out.connect(Port.OUTPUT, 0, lineOut, Port.INPUT, side);
        feedback.setAt(engine.tickAt(FEEDBACK_ENDS), Port.INPUT_B, 0.0);
        order.addAll(List.of(feedback, delay, out));
    }

    /** Builds the piece on a non-real-time engine and renders it, a batch of ticks per call. */
    static short[] render(Engine engine) {
        Unit[] buses = {engine.unit(Kind.BUS_READER), engine.unit(Kind.BUS_READER)};
        Unit lineOut = engine.unit(Kind.LINE_OUT);
        List<Unit> order = new ArrayList<>();  // units of priority 0, in the order they compute
        for (int side = 0; side < 2; side++) {
            buses[side].set(Port.AMPLITUDE, MASTER_LEVEL);
            buses[side].setPriority(1);  // after the voices, before the echoes
            makeEcho(engine, buses[side], ECHO_FRAMES[side], lineOut, side, order);
        }
        order.add(lineOut);

        Unit sweep = makeSweep(engine);
        Voice[] leads = {makeVoice(engine, Kind.WAVE_BAND_SAWTOOTH, sweep, buses),
                         makeVoice(engine, Kind.WAVE_BAND_SAWTOOTH, sweep, buses)};
        Voice bass = makeVoice(engine, Kind.WAVE_BAND_TRIANGLE, null, buses);
        int index = 0;
        for (Note note : MELODY) playNote(engine, leads[index++ % 2], note, LEAD_ATTACK, LEAD_RELEASE);
        for (Note note : BASS) playNote(engine, bass, note, BASS_ATTACK, BASS_RELEASE);

        // Everything runs from tick 0: a voice whose envelope has ended is silent.
        sweep.startAt(0);
        for (Voice voice : new Voice[] {leads[0], leads[1], bass}) voice.circuit.startAt(0);
        for (Unit bus : buses) bus.startAt(0);
        for (Unit unit : order) unit.startAt(0);

        int ticks = engine.tickAt(LENGTH_SECONDS);
        short[] samples = new short[ticks * Render.SAMPLES_PER_TICK];
        short[] batch = new short[TICKS_PER_RENDER * Render.SAMPLES_PER_TICK];
        for (int done = 0; done < ticks; ) {
            int count = Math.min(TICKS_PER_RENDER, ticks - done);
            engine.render(count, null, batch);
            System.arraycopy(batch, 0, samples, done * Render.SAMPLES_PER_TICK, count * Render.SAMPLES_PER_TICK);
            done += count;
        }
        return samples;
    }

    /** Plays rendered frames through the line output of a real-time engine. */
    private static void play(Engine engine, short[] samples) {
        int frames = samples.length / 2;
        Unit player = engine.unit(Kind.PLAYER_SAMPLE_STEREO).set(Port.AMPLITUDE, 1.0);
        Unit lineOut = engine.unit(Kind.LINE_OUT);
        player.connect(Port.OUTPUT, 0, lineOut, Port.INPUT, 0).connect(Port.OUTPUT, 1, lineOut, Port.INPUT, 1);
        int start = engine.tickCount() + engine.tickAt(0.05);
        player.queueAt(start, engine.sample(samples, 2), Synth.QUEUE_AUTO_STOP);
        player.startAt(start);
        lineOut.startAt(start);
        engine.sleepUntilTick(start + engine.tickAt(frames / FRAME_RATE + 0.2));
    }

    /** Plays when an audio device opens, else says what to do; false when playing failed. */
    private static boolean playInRealTime(short[] samples) {
        Engine engine;
        try {
            if (!Engine.hasAudioDevices()) {
                System.out.println(NO_DEVICE);
                return true;
            }
            engine = Engine.startRealTime(FRAME_RATE, "zorv-java-demo");
        } catch (ZorvException e) {
            if (e.code() != Synth.ERR_HOST_INIT) {
                System.err.println("zorv-java-demo: " + e.getMessage());
                return false;
            }
            System.out.println(NO_DEVICE);
            return true;
        }
        try (Engine open = engine) {
            System.out.println("Playing in real time...");
            play(open, samples);
            return true;
        } catch (ZorvException e) {
            System.err.println("zorv-java-demo: " + e.getMessage());
            return false;
        }
    }

    private static void report(Path path, short[] samples) {
        int peak = 0;
        double sumSquares = 0.0;
        for (short s : samples) {
            peak = Math.max(peak, Math.abs((int) s));
            sumSquares += (double) s * s;
        }
        double rms = Math.sqrt(sumSquares / samples.length) / 32768.0;
        double seconds = (samples.length / 2) / FRAME_RATE;
        System.out.printf(Locale.ROOT, "Wrote %s: %.2f s of 16-bit stereo at %.0f Hz, peak %.1f dBFS, RMS %.1f dBFS.%n",
                          path, seconds, FRAME_RATE, 20.0 * Math.log10(Math.max(peak, 1) / 32768.0),
                          20.0 * Math.log10(Math.max(rms, 1e-9)));
    }

    /** Exit status 2 for bad arguments, 1 for a failure, 0 when done. */
    static int run(String[] args) {
        Path output = Paths.get("demo.wav");
        Path picture = null;
        boolean playToo = false;
        for (int i = 0; i < args.length; i++) {
            boolean hasValue = i + 1 < args.length && !args[i + 1].isEmpty();
            if (args[i].equals("--play")) {
                playToo = true;
            } else if (args[i].equals("--output") && hasValue) {
                output = Paths.get(args[++i]);
            } else if (args[i].equals("--picture") && hasValue) {
                picture = Paths.get(args[++i]);
            } else {
                System.err.println(USAGE);
                return 2;
            }
        }

        short[] samples;
        try (Engine engine = Engine.startNonRealTime(FRAME_RATE)) {
            samples = render(engine);
            engine.close();
            if (engine.leakedAllocations() != 0) {
                System.err.println("zorv-java-demo: " + engine.leakedAllocations() + " allocations left live");
                return 1;
            }
        } catch (ZorvException e) {
            System.err.println("zorv-java-demo: " + e.getMessage());
            return 1;
        }
        try {
            Wav.write(output, samples, 2, (float) FRAME_RATE);
        } catch (IOException e) {
            System.err.println("zorv-java-demo: cannot write " + output + ": " + e.getMessage());
            return 1;
        }
        report(output, samples);
        if (picture != null) {
            try {
                Spectrogram.write(picture, samples, FRAME_RATE);
            } catch (IOException e) {
                System.err.println("zorv-java-demo: cannot write " + picture + ": " + e.getMessage());
                return 1;
            }
            System.out.printf(Locale.ROOT, "Drew %s: the spectrogram, 0 to %.0f Hz.%n", picture, FRAME_RATE / 2);
        }
        if (playToo && !playInRealTime(samples)) return 1;
        return 0;
    }

    /**
     * Runs the demo.
     *
     * @param args {@code [--output FILE.wav] [--picture FILE.png] [--play]}
     */
    public static void main(String[] args) {
        System.exit(run(args));
    }
}
