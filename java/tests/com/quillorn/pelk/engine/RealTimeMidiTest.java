package com.quillorn.pelk.engine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.quillorn.pelk.Synth;
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.TimeUnit;
import javax.sound.midi.MidiEvent;
import javax.sound.midi.MidiMessage;
import javax.sound.midi.MidiSystem;
import javax.sound.midi.Receiver;
import javax.sound.midi.Sequence;
import javax.sound.midi.Sequencer;
import javax.sound.midi.ShortMessage;
import javax.sound.midi.Track;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/**
 * A Sequencer playing live through the MIDI receiver into a real-time
 * engine, on the tests' JACK dummy server (paced like a sound card; its name
 * and the tests' ALSA configuration come from the environment CTest sets).
 * The instrument's bus is recorded inside the engine, so each note's onset
 * is found to the frame.
 */
public class RealTimeMidiTest {
    private static final double RATE = 44100.0;
    private static final String CLIENT = "zorv-midi-test";
    private static final int NOTES = 6;
    private static final double SPACING = 0.25;  // seconds from note to note
    private Engine engine;

    @Before
    public void start() {
        engine = Engine.startRealTime(RATE, CLIENT);
    }

    @After
    public void stop() {
        engine.close();
        assertEquals("allocations left live", 0, engine.leakedAllocations());
    }

    /** The ports the tests' JACK server lists, within 10 seconds. */
    private static String listedPorts() throws Exception {
        Process lsp = new ProcessBuilder("jack_lsp").redirectErrorStream(true).start();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try (InputStream in = lsp.getInputStream()) {
            in.transferTo(out);
        }
        if (!lsp.waitFor(10, TimeUnit.SECONDS)) {
            lsp.destroyForcibly();
            fail("jack_lsp did not answer within 10 s");
        }
        return out.toString(java.nio.charset.StandardCharsets.UTF_8);
    }

    /**
     * The engine's tick count before and after each note-on reached the
     * receiver, and the wall clock then.
     */
    private static final class Timed implements Receiver {
        final Receiver into;
        final Engine engine;
        final List<int[]> noteOns = new ArrayList<>();  // {tick before, tick after}
        final List<Long> sentAt = new ArrayList<>();     // System.nanoTime()

        Timed(Receiver into, Engine engine) {
            this.into = into;
            this.engine = engine;
        }

        @Override
        public void send(MidiMessage message, long timeStamp) {
            boolean noteOn = message instanceof ShortMessage && ((ShortMessage) message).getCommand() == ShortMessage.NOTE_ON
                && ((ShortMessage) message).getData2() > 0;
            int before = engine.tickCount();
            into.send(message, timeStamp);
            int after = engine.tickCount();
            if (noteOn) {
                synchronized (noteOns) {
                    noteOns.add(new int[] {before, after});
                    sentAt.add(System.nanoTime());
                }
            }
        }

        @Override
        public void close() {}
    }

    /** NOTES notes of 0.125 s, 0.25 s apart: at 120 a minute and 480 pulses a quarter, 240 pulses apart. */
    private static Sequence sequence() throws Exception {
        Sequence sequence = new Sequence(Sequence.PPQ, 480);
        Track notes = sequence.createTrack();
        for (int i = 0; i < NOTES; i++) {
            notes.add(new MidiEvent(new ShortMessage(ShortMessage.NOTE_ON, 0, 60 + i, 100), 240L * i));
            notes.add(new MidiEvent(new ShortMessage(ShortMessage.NOTE_OFF, 0, 60 + i, 0), 240L * i + 120));
        }
        return sequence;
    }

    /** An instrument on a bus of its own, whose left side a recorder takes from a tick on. */
    private final class Recorded {
        final Bus bus = engine.bus();
        final Midi midi = new Midi(engine).channel(0, engine.instrument(2, bus, v -> v.envelope(new Adsr(0, 0, 1, 0))));
        final int frames = (int) (RATE * (NOTES * SPACING + 1.5));
        final Sample recording = engine.sample(frames, 1);
        final int origin = engine.tickCount() + engine.tickAt(0.1);

        Recorded() {
            Unit recorder = engine.unit(Kind.RECORDER_SAMPLE_MONO);
            bus.reader(0).connect(recorder, Port.INPUT);
            recorder.queueAt(origin, recording, Synth.QUEUE_AUTO_STOP).startAt(origin);
        }

        /** Waits for the whole recording; the engine frames at which sound starts after silence. */
        List<Integer> onsets() {
            engine.sleepUntilTick(origin + (frames + 63) / 64 + 4);
            short[] left = recording.read(0, frames);
            List<Integer> onsets = new ArrayList<>();
            for (int i = 0; i < left.length; i++) {
                // A recording's frame i is the engine's frame origin * 64 + 1 + i.
                if (left[i] != 0 && (i == 0 || left[i - 1] == 0)) onsets.add(origin * 64 + 1 + i);
            }
            return onsets;
        }
    }

    @Test
    public void aSequencerPlaysOnTheRealTimeEngineLatencyTicksAfterEachMessage() throws Exception {
        assertTrue("the engine plays as " + CLIENT, listedPorts().contains(CLIENT + ":out_0\n"));

        // One JACK period of 512 frames is 8 ticks: a message never misses its tick.
        int latency = 8;
        Recorded recorded = new Recorded();
        engine.sleepUntilTick(recorded.origin);
        Timed timed = new Timed(recorded.midi.receiver(latency), engine);
        // When each tick was computed, as a thread watching the tick count
        // every 0.2 ms sees it: {nanoTime, tick count}.
        List<long[]> computed = new ArrayList<>();
        Thread watch = new Thread(() -> {
            for (int last = -1; !Thread.currentThread().isInterrupted();) {
                int now = engine.tickCount();
                if (now != last) computed.add(new long[] {System.nanoTime(), now});
                last = now;
                java.util.concurrent.locks.LockSupport.parkNanos(200_000);
            }
        });
        watch.start();
        try (Sequencer sequencer = MidiSystem.getSequencer(false)) {
            sequencer.open();
            sequencer.getTransmitter().setReceiver(timed);
            sequencer.setSequence(sequence());
            sequencer.start();
            long deadline = System.nanoTime() + 10_000_000_000L;
            while (sequencer.isRunning() && System.nanoTime() < deadline) Thread.sleep(20);
            assertTrue("the sequence ended within 10 s", !sequencer.isRunning());
        } finally {
            watch.interrupt();
            watch.join();
        }

        List<Integer> onsets = recorded.onsets();
        assertEquals("every note sounded, once", NOTES, onsets.size());
        assertEquals(NOTES, timed.noteOns.size());
        StringBuilder spacing = new StringBuilder();
        StringBuilder delays = new StringBuilder();
        for (int i = 0; i < NOTES; i++) {
            int onset = onsets.get(i) / 64;
            int[] sent = timed.noteOns.get(i);
            for (long[] seen : computed) {
                if (seen[1] > onset) {  // the onset's tick has been computed, its frames handed to the server
                    delays.append(String.format(Locale.ROOT, " %.1f", (seen[0] - timed.sentAt.get(i)) / 1e6));
                    break;
                }
            }
            // As offline: a note's envelope gives its start level, 0, for the
            // tick's first frame and the note's level from the second on.
            assertEquals("note " + i + " sounds from its tick's second frame", 1, onsets.get(i) % 64);
            assertTrue("note " + i + " at tick " + onset + ", sent between ticks " + sent[0] + " and " + sent[1],
                       onset >= sent[0] + latency && onset <= sent[1] + latency);
            if (i > 0) {
                double error = (onsets.get(i) - onsets.get(0)) / RATE - SPACING * i;
                spacing.append(String.format(Locale.ROOT, " %+.1f", 1000 * error));
                // The sequencer's clock against the server's, and the stream's
                // period of 8 ticks by which the engine's tick count moves.
                assertTrue("note " + i + " " + error + " s from its place", Math.abs(error) < 0.05);
            }
        }
        System.out.printf(Locale.ROOT, "each message played %d ticks (%.1f ms) after the engine's tick at its arrival;"
                          + " from the message to its tick's frames computed (ms):%s; note spacing against the"
                          + " sequence (ms):%s%n", latency, latency * 64 * 1000 / RATE, delays, spacing);
    }

    /**
     * A file scheduled on a real-time engine, its notes posted by the layer
     * as the engine's sleep reaches them, plays on the ticks its tempo map
     * gives, as offline.
     */
    @Test
    public void aFilePlaysOnTheRealTimeEngineExactlyOnItsTicks() throws Exception {
        Path file = Files.createTempFile("zorv", ".mid");
        try {
            MidiSystem.write(sequence(), 1, file.toFile());
            Recorded recorded = new Recorded();
            int start = recorded.origin + engine.tickAt(0.1);
            recorded.midi.play(file, start);
            List<Integer> onsets = recorded.onsets();
            assertEquals("every note sounded, once", NOTES, onsets.size());
            for (int i = 0; i < NOTES; i++) {
                assertEquals("note " + i, (start + engine.tickAt(SPACING * i)) * 64 + 1, (int) onsets.get(i));
            }
        } finally {
            Files.delete(file);
        }
    }

    @Test
    public void aClientNameJackCannotTakeIsRefusedWhereItIsGiven() {
        engine.close();
        for (String name : new String[] {"", "a:b", "n".repeat(64), null}) {
            try {
                Engine.startRealTime(RATE, name).close();
                fail("accepted the client name " + name);
            } catch (IllegalArgumentException e) {
                assertTrue(e.getMessage(), e.getMessage().startsWith("Engine.startRealTime: client name"));
            }
        }
        engine = Engine.startRealTime(RATE, CLIENT);  // for the check after the test
    }
}
