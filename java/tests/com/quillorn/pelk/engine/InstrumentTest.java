package com.quillorn.pelk.engine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.quillorn.pelk.Render;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** Instruments on rendered frames: envelopes restarted at a note's tick, voices stolen oldest first, no cap. */
public class InstrumentTest {
    private static final double RATE = 44100.0;
    /** A full-scale envelope at velocity 127 reaches the left channel at half (pan 0) times the bus's 32767/32768. */
    private static final double FULL = 0.5 * 32767.0 / 32768.0;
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

    /** A voice whose sound is its envelope itself, so the frames show the envelope. */
    private Instrument envelopeOnly(int voices, Adsr shape) {
        return engine.instrument(voices, voice -> voice.envelope(shape));
    }

    /** A sine voice at the note's pitch, with an envelope on its amplitude. */
    private Instrument sines(int voices, Adsr shape) {
        return engine.instrument(voices, voice -> {
            Unit sine = voice.unit(Kind.WAVE_SINE);
            voice.pitch(sine, Port.FREQUENCY);
            voice.envelope(shape).connect(sine, Port.AMPLITUDE);
            return sine;
        });
    }

    private float[] renderLeft(int ticks) {
        float[] stereo = new float[ticks * Render.SAMPLES_PER_TICK];
        engine.renderFloat(ticks, null, stereo);
        float[] left = new float[ticks * Render.FRAMES_PER_TICK];
        for (int i = 0; i < left.length; i++) left[i] = stereo[2 * i];
        return left;
    }

    private static int firstSounding(float[] left, int from) {
        for (int i = from; i < left.length; i++) {
            if (left[i] != 0.0f) return i;
        }
        return -1;
    }

    /** The amplitude of a frequency in a stretch of frames, Hann-windowed so that its neighbours do not leak in. */
    private static double amplitudeAt(float[] left, int from, int frames, double hz) {
        double re = 0.0;
        double im = 0.0;
        double sum = 0.0;
        for (int i = 0; i < frames; i++) {
            double window = 0.5 - 0.5 * Math.cos(2.0 * Math.PI * i / (frames - 1));
            double w = 2.0 * Math.PI * hz * i / RATE;
            re += window * left[from + i] * Math.cos(w);
            im += window * left[from + i] * Math.sin(w);
            sum += window;
        }
        return 2.0 * Math.hypot(re, im) / sum;
    }

    @Test
    public void aRetriggeredNoteRestartsItsEnvelopeAtItsTick() {
        Instrument lead = envelopeOnly(1, new Adsr(0.05, 0.0, 1.0, 1.0));
        lead.noteOn(10, 60, 127);
        lead.noteOff(60, 60);   // a release of 1 s: still sounding at tick 80
        lead.noteOn(80, 62, 127);
        float[] left = renderLeft(140);

        assertEquals("silent before the first note's tick", 10 * 64, firstSounding(left, 0) / 8 * 8);
        assertEquals("the attack has reached 1 before the release", FULL, left[60 * 64 - 1], 1e-6);
        int retrigger = 80 * 64;
        assertTrue("falling in the release up to the new note", left[retrigger - 1] < left[retrigger - 2]);
        assertEquals("the new attack starts from the level reached", left[retrigger - 1], left[retrigger], 1e-4);
        assertTrue("and rises from the note's first frame on", left[retrigger + 1] > left[retrigger]);
        int attackEnd = retrigger + (int) Math.round(0.05 * RATE);
        assertEquals("it reaches 1 within the attack time", FULL, left[attackEnd + 8], 1e-6);
    }

    /** Notes on a two-voice instrument, and which of their pitches still sound at tick 40. */
    private static final Object[][] STEALING = {
        // {case, notes as {on, off or -1, pitch}, the pitches heard at tick 40, the pitch gone}
        {"all held: the oldest note is stolen", new int[][] {{0, -1, 60}, {10, -1, 64}, {20, -1, 67}},
         new int[] {64, 67}, 60},
        {"a releasing voice before a held one, though it is newer", new int[][] {{0, -1, 60}, {10, 15, 64}, {20, -1, 67}},
         new int[] {60, 67}, 64},
        {"of two releasing voices, the one released first", new int[][] {{0, 16, 60}, {10, 15, 64}, {20, -1, 67}},
         new int[] {60, 67}, 64},
    };

    @Test
    public void stealingTakesTheOldestVoiceReleasingVoicesFirst() {
        double[] hz = new double[128];
        for (int p : new int[] {60, 64, 67}) hz[p] = Pitch.hz(p);
        for (Object[] c : STEALING) {
            engine.close();
            engine = Engine.startNonRealTime(RATE);
            Instrument keys = sines(2, new Adsr(0.0, 0.0, 1.0, 2.0));  // a long release: released notes still sound
            for (int[] n : (int[][]) c[1]) {
                keys.noteOn(n[0], n[2], 127);
                if (n[1] >= 0) keys.noteOff(n[1], n[2]);
            }
            float[] left = renderLeft(120);
            for (int heard : (int[]) c[2]) {
                assertTrue(c[0] + ": " + heard + " sounds", amplitudeAt(left, 40 * 64, 4410, hz[heard]) > 0.05);
            }
            int gone = (Integer) c[3];
            assertTrue(c[0] + ": " + gone + " is gone", amplitudeAt(left, 40 * 64, 4410, hz[gone]) < 0.01);
        }
    }

    /** The oscillator design is the hand-made sine voice above: the same notes give the same frames. */
    @Test
    public void theOscillatorDesignPlaysAsTheSameVoiceMadeByHand() {
        Adsr shape = new Adsr(0.01, 0.05, 0.5, 0.05);
        float[][] played = new float[2][];
        for (int take = 0; take < 2; take++) {
            try (Instrument keys = take == 0 ? sines(2, shape)
                                             : engine.instrument(2, Instrument.oscillator(Kind.WAVE_SINE, shape))) {
                int at = engine.tickCount();
                keys.note(at + 3, 40, 69, 100);
                keys.note(at + 20, 40, 76, 60);
                played[take] = renderLeft(100);
            }
        }
        assertTrue("the notes sound", firstSounding(played[0], 0) > 0);
        assertTrue("frame for frame", java.util.Arrays.equals(played[0], played[1]));
    }

    @Test
    public void aNoteOnAPitchStillHeldRetriggersItsOwnVoice() {
        Instrument keys = sines(2, new Adsr(0.0, 0.0, 1.0, 0.1));
        keys.noteOn(0, 60, 127);
        keys.noteOn(5, 64, 127);
        keys.noteOn(10, 60, 100);
        engine.render(20);
        assertEquals(0, keys.voiceHolding(60));
        assertEquals(1, keys.voiceHolding(64));
        keys.noteOff(20, 64);
        engine.render(1);
        assertEquals("released", -1, keys.voiceHolding(64));
    }

    @Test
    public void thousandsOfScheduledCallsRenderInOneCall() {
        Instrument beeps = envelopeOnly(1, new Adsr(0.0, 0.0, 1.0, 0.0));
        int notes = 600;  // 4 calls a note-on, 2 a note-off: 3600 timed calls before the render
        for (int i = 0; i < notes; i++) beeps.note(3 * i, 1, 60 + i % 12, 127);
        int last = 3 * notes + 50;
        beeps.note(last, 10, 72, 127);
        float[] left = renderLeft(last + 20);
        assertEquals("note 599 sounds at its tick", 3 * (notes - 1) * 64, firstSounding(left, 3 * (notes - 1) * 64 - 64) / 8 * 8);
        int after = 3 * (notes - 1) * 64 + 3 * 64;
        assertEquals("silence after it, then the last note at its tick", last * 64, firstSounding(left, after) / 8 * 8);
        assertEquals(FULL, left[last * 64 + 100], 1e-6);
    }

    @Test
    public void controlsSetEveryVoiceAndThePedalHoldsNotes() {
        Instrument pad = envelopeOnly(3, new Adsr(0.0, 0.0, 1.0, 0.0));
        pad.noteOn(0, 60, 127);
        pad.noteOn(0, 64, 127);
        pad.noteOn(0, 67, 127);
        pad.set(20, Instrument.VOLUME, 0.25);
        pad.set(30, Instrument.PAN, 1.0);  // all right: the left side is silent
        pad.sustain(40, true);
        pad.noteOff(45, 60);
        pad.noteOff(45, 64);
        pad.noteOff(45, 67);
        pad.sustain(60, false);
        float[] left = renderLeft(70);
        assertEquals("three voices", 3 * FULL, left[10 * 64], 1e-5);
        assertEquals("at a quarter", 0.75 * FULL, left[25 * 64], 1e-5);
        assertEquals("panned right", 0.0, left[35 * 64], 0.0);
        engine.close();

        engine = Engine.startNonRealTime(RATE);
        pad = envelopeOnly(3, new Adsr(0.0, 0.0, 1.0, 0.0));
        pad.noteOn(0, 60, 127);
        pad.sustain(10, true);
        pad.noteOff(20, 60);
        pad.sustain(40, false);
        left = renderLeft(50);
        assertEquals("held by the pedal", FULL, left[39 * 64], 1e-6);
        assertEquals("released with it", 0.0, left[41 * 64], 0.0);
        try {
            pad.set(0, "cutoff", 100.0);
            fail("an unknown control");
        } catch (IllegalArgumentException e) {
            assertEquals("Instrument.set: no control \"cutoff\"; the controls are [volume, pan]", e.getMessage());
        }
    }
}
