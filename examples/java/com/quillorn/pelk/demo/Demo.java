package com.quillorn.pelk.demo;

import static com.quillorn.pelk.demo.Engine.check;

import com.quillorn.pelk.Synth;
import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * The demo piece through the Java bindings: rendered in non-real-time mode
 * and written as a 16-bit stereo WAV file, then, with --play, played in real
 * time when the engine can open an audio stream.
 *
 * <p>Four voices, each a circuit of an envelope player shaping an oscillator,
 * a pan, and two bus writers into a stereo pair of buses. The bus readers
 * feed the line output and, with the very same signal, a stereo recorder
 * that writes into a sample queued in segments. Notes start and stop at exact
 * ticks. The recorded sample is read back and written to the file. The piece
 * is the C example's, call for call, so the two files are identical.
 */
public final class Demo {
    private static final double FRAME_RATE = 44100.0;
    private static final int FRAMES_PER_TICK = 64;
    private static final double LENGTH_SECONDS = 4.5;
    private static final String USAGE = "usage: zorv-java-demo [--output FILE.wav] [--play]";

    /** Attack, decay and release of every note, and a little silence. */
    private static final double ENVELOPE_TAIL = 0.02 + 0.15 + 0.35 + 0.03;

    private static final class Note {
        final double start;     // seconds
        final double length;    // seconds, until the release begins
        final double frequency; // Hz
        final double pan;       // -1 left .. +1 right
        final int voice;

        Note(double start, double length, double frequency, double pan, int voice) {
            this.start = start;
            this.length = length;
            this.frequency = frequency;
            this.pan = pan;
            this.voice = voice;
        }
    }

    /** A voice's units, in the order they compute inside its circuit. */
    private static final class Voice {
        int envelope;
        int oscillator;
        int pan;
        int left;
        int right;
        int circuit;
    }

    private static final Note[] NOTES = {
        new Note(0.00, 0.45, 261.63, -0.6, 0), new Note(0.50, 0.45, 329.63, 0.6, 1),
        new Note(1.00, 0.45, 392.00, -0.2, 0), new Note(1.50, 0.80, 523.25, 0.3, 1),
        new Note(2.00, 0.60, 220.00, 0.0, 2),  new Note(3.00, 0.60, 196.00, -0.4, 0),
        new Note(3.00, 0.60, 293.66, 0.4, 1),  new Note(3.00, 0.60, 392.00, 0.0, 3),
    };
    private static final int[] WAVES = {
        Synth.UNIT_WAVE_TRIANGLE, Synth.UNIT_WAVE_SINE, Synth.UNIT_WAVE_SAWTOOTH, Synth.UNIT_WAVE_SINE,
    };

    private Demo() {}

    private static int tickAt(double seconds) {
        return (int) Math.round(seconds * FRAME_RATE / FRAMES_PER_TICK);
    }

    private static int framesOf(double seconds) {
        return (int) (seconds * FRAME_RATE);
    }

    private static int create(int typeId, String what) {
        return check(Synth.CreateUnit(typeId, 0, 0), "create " + what);
    }

    private static void connect(int source, int sourcePort, int sourcePart, int dest, int destPort, int destPart) {
        check(Synth.ConnectUnits(source, sourcePort, sourcePart, dest, destPort, destPart), "connect");
    }

    private static Voice makeVoice(int wave, int busLeft, int busRight) {
        Voice v = new Voice();
        v.envelope = create(Synth.UNIT_PLAYER_ENVELOPE, "envelope player");
        v.oscillator = create(wave, "oscillator");
        v.pan = create(Synth.UNIT_MIX_PAN, "pan");
        v.left = create(Synth.UNIT_BUS_WRITER, "bus writer");
        v.right = create(Synth.UNIT_BUS_WRITER, "bus writer");
        connect(v.envelope, Synth.PORT_OUTPUT, 0, v.oscillator, Synth.PORT_AMPLITUDE, 0);
        connect(v.oscillator, Synth.PORT_OUTPUT, 0, v.pan, Synth.PORT_INPUT, 0);
        connect(v.pan, Synth.PORT_OUTPUT, 0, v.left, Synth.PORT_INPUT, 0);
        connect(v.pan, Synth.PORT_OUTPUT, 1, v.right, Synth.PORT_INPUT, 0);
        connect(v.left, Synth.PORT_BUS_OUT, 0, busLeft, Synth.PORT_BUS_IN, 0);
        connect(v.right, Synth.PORT_BUS_OUT, 0, busRight, Synth.PORT_BUS_IN, 0);
        int[] members = {v.envelope, v.oscillator, v.pan, v.left, v.right};
        v.circuit = check(Synth.CreateCircuit(members, members.length, 0), "create voice circuit");
        check(Synth.SetPriority(v.circuit, 2), "set voice priority");  // before the bus readers
        return v;
    }

    /** Attack, decay to a sustain level, hold, release: (duration, level) pairs. */
    private static int makeEnvelope(double length) {
        double[] frames = {0.02, 0.25, 0.15, 0.12, length, 0.12, 0.35, 0.0};
        int envelope = check(Synth.CreateEnvelope(4), "create envelope");
        check(Synth.WriteEnvelope(envelope, 0, 4, frames, 0, frames.length), "write envelope");
        return envelope;
    }

    private static void playNote(Voice voice, Note note, int envelope) {
        int on = tickAt(note.start);
        int off = tickAt(note.start + note.length + ENVELOPE_TAIL);
        check(Synth.SetPortAt(on, voice.oscillator, Synth.PORT_FREQUENCY, 0, note.frequency), "set frequency");
        check(Synth.SetPortAt(on, voice.pan, Synth.PORT_PAN, 0, note.pan), "set pan");
        check(Synth.QueueDataAt(on, voice.envelope, Synth.PORT_DATA_QUEUE, envelope, 0, 4, 0), "queue envelope");
        check(Synth.Delete(envelope), "delete envelope");  // the queue keeps it until it has played
        check(Synth.StartUnitAt(on, voice.circuit), "start voice");
        check(Synth.StopUnitAt(off, voice.circuit), "stop voice");
    }

    /** Renders the piece on a started engine and returns its interleaved stereo frames. */
    static short[] render() {
        int frames = framesOf(LENGTH_SECONDS);
        int busLeft = create(Synth.UNIT_BUS_READER, "bus reader");
        int busRight = create(Synth.UNIT_BUS_READER, "bus reader");
        int lineOut = create(Synth.UNIT_LINE_OUT, "line out");
        int recorder = create(Synth.UNIT_RECORDER_SAMPLE_STEREO, "recorder");
        check(Synth.SetPort(busLeft, Synth.PORT_AMPLITUDE, 0, 0.8), "set level");
        check(Synth.SetPort(busRight, Synth.PORT_AMPLITUDE, 0, 0.8), "set level");
        for (int part = 0; part < 2; part++) {
            int bus = part == 0 ? busLeft : busRight;
            connect(bus, Synth.PORT_OUTPUT, 0, lineOut, Synth.PORT_INPUT, part);
            connect(bus, Synth.PORT_OUTPUT, 0, recorder, Synth.PORT_INPUT, part);
        }

        List<Voice> voices = new ArrayList<>();
        for (int wave : WAVES) voices.add(makeVoice(wave, busLeft, busRight));
        for (Note note : NOTES) playNote(voices.get(note.voice), note, makeEnvelope(note.length));

        // The recording: one sample, queued in four segments on the recorder.
        int sample = check(Synth.CreateSample(frames, 2), "create recording");
        int quarter = frames / 4;
        for (int s = 0; s < 4; s++) {
            int count = s < 3 ? quarter : frames - 3 * quarter;
            check(Synth.QueueDataAt(0, recorder, Synth.PORT_DATA_QUEUE, sample, s * quarter, count, 0),
                  "queue recording");
        }
        for (int unit : new int[] {busLeft, busRight, lineOut, recorder}) {
            check(Synth.StartUnitAt(0, unit), "start");
        }

        check(Synth.SleepUntilTick(tickAt(LENGTH_SECONDS) + 2), "render");
        short[] out = new short[frames * 2];
        check(Synth.ReadSample(sample, 0, frames, out, 0, out.length), "read recording");
        return out;
    }

    /** Plays rendered frames through the line output on a real-time engine. */
    private static void play(short[] samples) {
        int frames = samples.length / 2;
        int sample = check(Synth.CreateSample(frames, 2), "create sample");
        check(Synth.WriteSample(sample, 0, frames, samples, 0, samples.length), "write sample");
        int player = create(Synth.UNIT_PLAYER_SAMPLE_STEREO, "player");
        int lineOut = create(Synth.UNIT_LINE_OUT, "line out");
        check(Synth.SetPort(player, Synth.PORT_AMPLITUDE, 0, 1.0), "set level");
        connect(player, Synth.PORT_OUTPUT, 0, lineOut, Synth.PORT_INPUT, 0);
        connect(player, Synth.PORT_OUTPUT, 1, lineOut, Synth.PORT_INPUT, 1);
        check(Synth.SetPriority(player, 2), "set player priority");
        int start = Synth.getTickCount() + 8;  // a little ahead, so that nothing is cut
        check(Synth.QueueDataAt(start, player, Synth.PORT_DATA_QUEUE, sample, 0, frames, Synth.QUEUE_AUTO_STOP),
              "queue sample");
        check(Synth.StartUnitAt(start, player), "start player");
        check(Synth.StartUnitAt(start, lineOut), "start line out");
        check(Synth.SleepUntilTick(start + (frames + FRAMES_PER_TICK - 1) / FRAMES_PER_TICK + 8), "play");
    }

    /**
     * Tries a real-time start and plays when the engine opened a stream; false
     * when playing failed.
     */
    private static boolean playInRealTime(short[] samples) {
        int status = Synth.StartEngine(0, FRAME_RATE);
        boolean played = true;
        if (status != 0) {
            System.out.println("Real-time output is not available: " + Engine.text(status));
        } else {
            try {
                System.out.println("Playing in real time...");
                play(samples);
            } catch (ZorvException e) {
                System.err.println("zorv-java-demo: " + e.getMessage());
                played = false;
            }
        }
        int leaked = Synth.Terminate();  // also after a failed start: the engine was initialised
        if (leaked > 0) {
            System.err.println("zorv-java-demo: " + leaked + " allocations left live");
            played = false;
        }
        return played;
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
        boolean playToo = false;
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--play")) {
                playToo = true;
            } else if (args[i].equals("--output") && i + 1 < args.length && !args[i + 1].isEmpty()) {
                output = Paths.get(args[++i]);
            } else {
                System.err.println(USAGE);
                return 2;
            }
        }

        short[] samples;
        int status = Synth.StartEngine(Synth.START_NON_REAL_TIME, FRAME_RATE);
        if (status < 0) {
            System.err.println("zorv-java-demo: start the engine failed: " + status + " " + Engine.text(status));
            return 1;
        }
        try {
            samples = render();
        } catch (ZorvException e) {
            System.err.println("zorv-java-demo: " + e.getMessage());
            Synth.Terminate();
            return 1;
        }
        int leaked = Synth.StopEngine();
        if (leaked != 0) {
            System.err.println("zorv-java-demo: " + leaked + " allocations left live");
            return 1;
        }
        try {
            WavFile.write(output, samples, (int) FRAME_RATE);
        } catch (IOException e) {
            System.err.println("zorv-java-demo: cannot write " + output + ": " + e.getMessage());
            return 1;
        }
        report(output, samples);
        if (playToo && !playInRealTime(samples)) return 1;
        return 0;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }
}
