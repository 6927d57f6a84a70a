package com.quillorn.pelk.engine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.quillorn.pelk.Render;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.sound.midi.MetaMessage;
import javax.sound.midi.MidiEvent;
import javax.sound.midi.MidiMessage;
import javax.sound.midi.MidiSystem;
import javax.sound.midi.Sequence;
import javax.sound.midi.Sequencer;
import javax.sound.midi.ShortMessage;
import javax.sound.midi.Track;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** MIDI files written with javax.sound.midi and played through instruments; a Sequencer as live input. */
public class MidiTest {
    private static final double RATE = 44100.0;
    private static final double FULL = 0.5 * 32767.0 / 32768.0;  // see InstrumentTest
    private Engine engine;

    @Before
    public void start() {
        engine = Engine.startNonRealTime(RATE);
    }

    @After
    public void stop() {
        engine.close();
        assertEquals("allocations left live", 0, engine.leakedAllocations());
    }

    private Instrument envelopeOnly(double sustain) {
        return engine.instrument(2, voice -> voice.envelope(new Adsr(0.0, 0.0, sustain, 0.0)));
    }

    private static MidiEvent event(long tick, MidiMessage message) {
        return new MidiEvent(message, tick);
    }

    private static MidiEvent shortMessage(long tick, int command, int data1, int data2) throws Exception {
        return event(tick, new ShortMessage(command, 0, data1, data2));
    }

    private static MidiEvent tempo(long tick, int microsPerQuarter) throws Exception {
        byte[] data = {(byte) (microsPerQuarter >> 16), (byte) (microsPerQuarter >> 8), (byte) microsPerQuarter};
        return event(tick, new MetaMessage(0x51, data, 3));
    }

    private float[] renderLeft(int ticks) {
        float[] stereo = new float[ticks * Render.SAMPLES_PER_TICK];
        engine.renderFloat(ticks, null, stereo);
        float[] left = new float[ticks * Render.FRAMES_PER_TICK];
        for (int i = 0; i < left.length; i++) left[i] = stereo[2 * i];
        return left;
    }

    /** The frames at which sound starts after silence. */
    private static List<Integer> onsets(float[] left) {
        List<Integer> onsets = new ArrayList<>();
        for (int i = 0; i < left.length; i++) {
            if (left[i] != 0.0f && (i == 0 || left[i - 1] == 0.0f)) onsets.add(i);
        }
        return onsets;
    }

    @Test
    public void aFileWithATempoChangePlaysOnTheRightTicksAndLevels() throws Exception {
        // Two tracks at 480 pulses a quarter: the tempo map (120, then 60 from beat 2) and the notes.
        Sequence sequence = new Sequence(Sequence.PPQ, 480);
        Track map = sequence.createTrack();
        map.add(tempo(0, 500000));
        map.add(tempo(960, 1000000));
        Track notes = sequence.createTrack();
        int[][] played = {{0, 100}, {480, 50}, {960, 100}, {1440, 100}};  // {pulse, velocity}
        for (int[] n : played) {
            notes.add(shortMessage(n[0], ShortMessage.NOTE_ON, 60, n[1]));
            notes.add(shortMessage(n[0] + 240, ShortMessage.NOTE_ON, 60, 0));  // velocity 0: note off
        }
        notes.add(shortMessage(900, ShortMessage.CONTROL_CHANGE, 7, 64));
        notes.add(shortMessage(1400, ShortMessage.PROGRAM_CHANGE, 5, 0));
        Path file = Files.createTempFile("zorv", ".mid");
        try {
            MidiSystem.write(sequence, 1, file.toFile());
            Instrument full = envelopeOnly(1.0);
            Instrument half = envelopeOnly(0.5);
            Midi midi = new Midi(engine).channel(0, full).program(5, half);
            int last = midi.play(file, 10);
            // Seconds 0, 0.5, 1 and 2 (beat 3 at 60 a minute), the note off of beat 3 at 2.5.
            assertEquals(10 + Math.round(2.5 * RATE / 64), last);
            float[] left = renderLeft(last + 20);
            List<Integer> onsets = onsets(left);
            double[] seconds = {0.0, 0.5, 1.0, 2.0};
            assertEquals("four notes", 4, onsets.size());
            for (int i = 0; i < 4; i++) {
                assertEquals("note " + i + " starts in its tick", 10 + Math.round(seconds[i] * RATE / 64),
                             onsets.get(i) / 64);
            }
            double volume = (64 / 127.0) * (64 / 127.0);
            double[] levels = {FULL * 100 / 127, FULL * 50 / 127, FULL * 100 / 127 * volume, FULL * 100 / 127 * 0.5};
            for (int i = 0; i < 4; i++) assertEquals("level of note " + i, levels[i], left[onsets.get(i) + 100], 1e-6);
        } finally {
            Files.delete(file);
        }
    }

    @Test
    public void aSequencerPlaysLiveThroughTheReceiver() throws Exception {
        Sequence sequence = new Sequence(Sequence.PPQ, 480);  // 120 a minute: a quarter is 0.5 s
        Track notes = sequence.createTrack();
        for (int i = 0; i < 4; i++) {
            notes.add(shortMessage(240 * i, ShortMessage.NOTE_ON, 60 + i, 100));
            notes.add(shortMessage(240 * i + 120, ShortMessage.NOTE_OFF, 60 + i, 0));
        }
        Midi midi = new Midi(engine).channel(0, envelopeOnly(1.0));
        try (Sequencer sequencer = MidiSystem.getSequencer(false)) {
            sequencer.open();
            sequencer.getTransmitter().setReceiver(midi.receiver(2));
            sequencer.setSequence(sequence);
            sequencer.start();
            long deadline = System.nanoTime() + 10_000_000_000L;
            while (sequencer.isRunning() && System.nanoTime() < deadline) Thread.sleep(20);
        }
        float[] left = renderLeft(engine.tickAt(12.0));
        List<Integer> onsets = onsets(left);
        assertEquals("four notes", 4, onsets.size());
        StringBuilder late = new StringBuilder();
        for (int i = 1; i < 4; i++) {
            double error = (onsets.get(i) - onsets.get(0)) / RATE - 0.25 * i;
            late.append(String.format(java.util.Locale.ROOT, " %+.1f ms", 1000 * error));
            // The sequencer's own timing on a busy machine: a loose bound, the figure printed.
            assertTrue("note " + i + " " + error + " s from its place", Math.abs(error) < 0.1);
        }
        System.out.println("live notes against the sequence, after the first:" + late);
    }
}
