package com.quillorn.pelk;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.util.Arrays;
import org.junit.Test;

/** A short render in non-real-time mode, read back through ReadSample. */
public class RenderTest extends EngineCase {
    private static final int FRAMES = 1000;

    /** A ramp of distinct values over the whole 16-bit range, and its two extremes. */
    private static short[] testSignal(int frames) {
        short[] signal = new short[frames];
        for (int i = 0; i < frames; i++) signal[i] = (short) (i * 61 - 30000);
        signal[frames / 2] = Short.MAX_VALUE;
        signal[frames / 2 + 1] = Short.MIN_VALUE;
        return signal;
    }

    /**
     * A recorder writes before it steps, so the first input after its data is
     * queued is not recorded: the recording is the played sample from its
     * second frame on.
     */
    @Test
    public void aPlayedSampleIsRecordedFrameForFrame() {
        short[] signal = testSignal(FRAMES + 1);
        int source = Synth.CreateSample(FRAMES + 1, 1);
        int recording = Synth.CreateSample(FRAMES, 1);
        assertEquals(0, Synth.WriteSample(source, 0, FRAMES + 1, signal, 0, signal.length));

        int player = unit(Synth.UNIT_PLAYER_SAMPLE_MONO);
        int recorder = unit(Synth.UNIT_RECORDER_SAMPLE_MONO);
        int lineOut = unit(Synth.UNIT_LINE_OUT);
        assertEquals(0, Synth.SetPort(player, Synth.PORT_AMPLITUDE, 0, 1.0));
        assertEquals(0, Synth.ConnectUnits(player, Synth.PORT_OUTPUT, 0, recorder, Synth.PORT_INPUT, 0));
        assertEquals(0, Synth.ConnectUnits(player, Synth.PORT_OUTPUT, 0, lineOut, Synth.PORT_INPUT, 0));
        assertEquals(0, Synth.SetPriority(player, 2));  // computes before the recorder in every block

        int start = Synth.getTickCount() + 4;
        assertEquals(0, Synth.QueueDataAt(start, player, Synth.PORT_DATA_QUEUE, source, 0, FRAMES + 1,
                                          Synth.QUEUE_AUTO_STOP));
        assertEquals(0, Synth.QueueDataAt(start, recorder, Synth.PORT_DATA_QUEUE, recording, 0, FRAMES,
                                          Synth.QUEUE_AUTO_STOP));
        assertEquals(0, Synth.StartUnitAt(start, player));
        assertEquals(0, Synth.StartUnitAt(start, recorder));
        assertEquals(0, Synth.StartUnitAt(start, lineOut));
        int ticks = (FRAMES + 1 + 63) / 64;
        assertEquals(0, Synth.SleepUntilTick(start + ticks + 2));
        assertEquals(0, Synth.CheckEngineErrors());

        short[] recorded = new short[FRAMES];
        assertEquals(0, Synth.ReadSample(recording, 0, FRAMES, recorded, 0, FRAMES));
        assertArrayEquals(Arrays.copyOfRange(signal, 1, FRAMES + 1), recorded);
        assertEquals("one pass counts its steps after the first", FRAMES - 1,
                     Synth.GetPortFrames(recorder, Synth.PORT_DATA_QUEUE, 0));
        assertTrue(Synth.getFrameCount() >= 64 * (start + ticks));
    }

    @Test
    public void aSineIsRecordedInStereoThroughAPan() {
        int sine = unit(Synth.UNIT_WAVE_SINE);
        int pan = unit(Synth.UNIT_MIX_PAN);
        int recorder = unit(Synth.UNIT_RECORDER_SAMPLE_STEREO);
        int recording = Synth.CreateSample(640, 2);
        assertEquals(0, Synth.SetPort(sine, Synth.PORT_AMPLITUDE, 0, 0.5));
        assertEquals(0, Synth.SetPort(pan, Synth.PORT_PAN, 0, -1.0));  // all left
        assertEquals(0, Synth.ConnectUnits(sine, Synth.PORT_OUTPUT, 0, pan, Synth.PORT_INPUT, 0));
        for (int part = 0; part < 2; part++) {
            assertEquals(0, Synth.ConnectUnits(pan, Synth.PORT_OUTPUT, part, recorder, Synth.PORT_INPUT, part));
        }
        int[] members = {sine, pan, recorder};
        int circuit = Synth.CreateCircuit(members, members.length, 0);
        assertTrue(circuit > 0);
        assertEquals(0, Synth.QueueData(recorder, Synth.PORT_DATA_QUEUE, recording, 0, 640, 0));
        assertEquals(0, Synth.StartUnit(circuit));
        runTicks(12);

        short[] frames = new short[1280];
        assertEquals(0, Synth.ReadSample(recording, 0, 640, frames, 0, frames.length));
        int peak = 0;
        int crossings = 0;
        for (int i = 0; i < 640; i++) {
            assertEquals("right is silent at frame " + i, 0, frames[2 * i + 1]);
            peak = Math.max(peak, Math.abs(frames[2 * i]));
            if (i > 0 && (frames[2 * i - 2] < 0) != (frames[2 * i] < 0)) crossings++;
        }
        assertTrue("half scale: " + peak, peak > 16000 && peak <= 16384);
        // 440 Hz over 640 frames at 44100 is 6.4 periods: 12 or 13 sign changes.
        assertTrue("crossings: " + crossings, crossings >= 12 && crossings <= 13);
    }
}
