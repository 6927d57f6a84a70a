package com.quillorn.pelk;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.util.Arrays;
import org.junit.Test;

/**
 * Samples, envelopes and tables through the array methods: offsets, lengths,
 * and the length check that refuses a mismatch before anything is touched.
 */
public class DataArraysTest extends EngineCase {
    private static final short SHORT_SENTINEL = 0x5a5a;
    private static final double DOUBLE_SENTINEL = -12345.5;

    private static short[] shorts(int n, short fill) {
        short[] a = new short[n];
        Arrays.fill(a, fill);
        return a;
    }

    private static double[] doubles(int n, double fill) {
        double[] a = new double[n];
        Arrays.fill(a, fill);
        return a;
    }

    @Test
    public void samplesRoundTripWithOffsets() {
        int sample = Synth.CreateSample(6, 2);
        assertTrue(sample > 0);
        short[] source = {99, 99, 1, -2, 300, -400, 32767, -32768, 7, 8};
        assertEquals(0, Synth.WriteSample(sample, 1, 4, source, 2, source.length));

        short[] whole = shorts(16, SHORT_SENTINEL);
        assertEquals(0, Synth.ReadSample(sample, 0, 6, whole, 4, whole.length));
        short[] expected = shorts(16, SHORT_SENTINEL);
        short[] frames = {0, 0, 1, -2, 300, -400, 32767, -32768, 7, 8, 0, 0};
        System.arraycopy(frames, 0, expected, 4, frames.length);
        assertArrayEquals(expected, whole);

        assertEquals("beyond the sample", Synth.ERR_OUT_OF_RANGE, Synth.ReadSample(sample, 4, 3, whole, 0, 16));
        assertEquals("beyond the array", Synth.ERR_OUT_OF_RANGE, Synth.ReadSample(sample, 0, 6, whole, 8, 16));
        assertEquals("an envelope is no sample", Synth.ERR_INVALID_TOKEN,
                     Synth.ReadSample(Synth.CreateEnvelope(8), 0, 1, whole, 0, 16));
    }

    @Test
    public void envelopeOffsetsCountFramesAndLengthsCountDoubles() {
        int envelope = Synth.CreateEnvelope(4);
        assertTrue(envelope > 0);
        double[] source = {9, 9, 0.5, 1.0, 0.25, -1.0, 9, 9};
        assertEquals(0, Synth.WriteEnvelope(envelope, 1, 2, source, 1, source.length));

        double[] read = doubles(10, DOUBLE_SENTINEL);
        assertEquals(0, Synth.ReadEnvelope(envelope, 0, 4, read, 1, read.length));
        double s = DOUBLE_SENTINEL;
        assertArrayEquals(new double[] {s, s, 0, 0, 0.5, 1.0, 0.25, -1.0, 0, 0}, read, 0.0);
        assertEquals("two frames do not fit after frame offset 4", Synth.ERR_OUT_OF_RANGE,
                     Synth.ReadEnvelope(envelope, 0, 2, read, 4, read.length));
    }

    @Test
    public void aLengthOtherThanTheArraysIsRefusedAndNothingIsTouched() {
        int sample = Synth.CreateSample(4, 1);
        int envelope = Synth.CreateEnvelope(2);
        int table = Synth.CreateTable(4);
        short[] ones = shorts(4, (short) 1);
        double[] halves = doubles(4, 0.5);
        for (int wrong : new int[] {3, 5, 0, -4}) {
            String label = "length " + wrong + " for an array of 4";
            assertEquals(label, Synth.ERR_INTERNAL, Synth.WriteSample(sample, 0, 4, ones, 0, wrong));
            assertEquals(label, Synth.ERR_INTERNAL, Synth.WriteEnvelope(envelope, 0, 2, halves, 0, wrong));
            assertEquals(label, Synth.ERR_INTERNAL, Synth.WriteTable(table, 0, 4, ones, 0, wrong));
            assertEquals(label, Synth.ERR_INTERNAL, Synth.WriteTableDoubles(table, 0, 4, halves, 0, wrong));
            // A bad token would be the engine's answer: the engine was not asked.
            assertEquals(label, Synth.ERR_INTERNAL, Synth.WriteTable(0x12345, 0, 4, ones, 0, wrong));
            assertEquals(label, Synth.ERR_INTERNAL, Synth.WriteTableDoubles(0x12345, 0, 4, halves, 0, wrong));

            short[] shortsRead = shorts(4, SHORT_SENTINEL);
            assertEquals(label, Synth.ERR_INTERNAL, Synth.ReadSample(sample, 0, 4, shortsRead, 0, wrong));
            assertArrayEquals(label, shorts(4, SHORT_SENTINEL), shortsRead);
            double[] doublesRead = doubles(4, DOUBLE_SENTINEL);
            assertEquals(label, Synth.ERR_INTERNAL, Synth.ReadEnvelope(envelope, 0, 2, doublesRead, 0, wrong));
            assertArrayEquals(label, doubles(4, DOUBLE_SENTINEL), doublesRead, 0.0);
        }
        short[] sampleNow = shorts(4, SHORT_SENTINEL);
        assertEquals(0, Synth.ReadSample(sample, 0, 4, sampleNow, 0, 4));
        assertArrayEquals("nothing was written", new short[4], sampleNow);
        double[] envelopeNow = doubles(4, DOUBLE_SENTINEL);
        assertEquals(0, Synth.ReadEnvelope(envelope, 0, 2, envelopeNow, 0, 4));
        assertArrayEquals("nothing was written", new double[4], envelopeNow, 0.0);

        assertEquals(Synth.ERR_INTERNAL, Synth.WriteSample(sample, 0, 0, null, 0, 0));
        assertEquals(Synth.ERR_INTERNAL, Synth.ReadEnvelope(envelope, 0, 0, null, 0, 0));
        assertEquals(Synth.ERR_INTERNAL, Synth.WriteTableDoubles(table, 0, 0, null, 0, 0));
    }

    @Test
    public void emptyArraysReachTheEngine() {
        int sample = Synth.CreateSample(4, 1);
        assertEquals(0, Synth.WriteSample(sample, 0, 0, new short[0], 0, 0));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Synth.ReadSample(sample, 0, 1, new short[0], 0, 0));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.WriteTable(0x12345, 0, 0, new short[0], 0, 0));
    }
}
