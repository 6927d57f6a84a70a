package com.quillorn.pelk.engine;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.quillorn.pelk.Render;
import com.quillorn.pelk.Synth;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** Rendering into the caller's arrays, and WAV files written and read back. */
public class RenderingTest {
    private static final int TICK = Render.SAMPLES_PER_TICK;
    private Engine engine;

    @Before
    public void start() {
        engine = Engine.startNonRealTime(44100.0);
    }

    @After
    public void stop() {
        engine.close();
        assertEquals("allocations left live", 0, engine.leakedAllocations());
    }

    /** A line input straight into the line output. */
    private void through() {
        Unit in = engine.unit(Kind.LINE_IN);
        Unit out = engine.unit(Kind.LINE_OUT);
        in.connect(Port.OUTPUT, 0, out, Port.INPUT, 0).connect(Port.OUTPUT, 1, out, Port.INPUT, 1);
        in.start();
        out.start();
    }

    @Test
    public void theNativesCheckTheirArraysAndTheirEngine() {
        short[] tick = new short[TICK];
        assertEquals("shorter than two ticks", Synth.ERR_OUT_OF_RANGE, Render.RenderTicks(2, null, tick));
        assertEquals("an input shorter than the output", Synth.ERR_OUT_OF_RANGE,
                     Render.RenderTicks(1, new short[TICK - 1], tick));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Render.RenderTicksFloat(1, null, new float[TICK - 2]));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Render.RenderTicks(-1, null, tick));
        assertEquals(Synth.ERR_OUT_OF_RANGE, Render.RenderTicks(1, null, null));
        assertEquals(0, Render.RenderTicks(0, null, null));
        assertEquals("nothing was computed", 0, engine.tickCount());
        assertEquals(3, Render.RenderTicks(3, null, new short[5 * TICK]));
        assertEquals(3, engine.tickCount());
        engine.close();
        assertEquals(Synth.ERR_NOT_INITIALIZED, Render.RenderTicks(1, null, tick));
        assertEquals(Synth.ERR_NOT_INITIALIZED, Render.RenderTicksFloat(1, null, new float[TICK]));
        engine = Engine.startNonRealTime(44100.0);
    }

    @Test
    public void inputPassesThroughToTheOutput() {
        through();
        short[] input = new short[3 * TICK];
        for (int i = 0; i < input.length; i++) input[i] = (short) (i * 170 - 32768);
        short[] output = new short[input.length];
        engine.render(3, input, output);
        // A 16-bit input is scaled by 1/32767 and the mix by 32768: full scale
        // gains a little, the rest within one step.
        for (int i = 0; i < input.length; i++) {
            assertEquals("sample " + i, input[i], output[i], 1.0 + Math.abs(input[i]) / 32767.0);
        }
        assertArrayEquals("no input is silence", new short[TICK], engine.render(1));

        float[] floats = new float[2 * TICK];
        for (int i = 0; i < floats.length; i++) floats[i] = (i - TICK) / 64.0f;
        float[] mix = new float[floats.length];
        engine.renderFloat(2, floats, mix);
        assertArrayEquals("the mix as it is, unclipped", floats, mix, 0.0f);
    }

    @Test
    public void theLayerRendersTheSameFramesInAnyGrouping() {
        Unit saw = engine.unit(Kind.WAVE_BAND_SAWTOOTH).set(Port.FREQUENCY, Pitch.hz(57)).set(Port.AMPLITUDE, 0.5);
        Unit out = engine.unit(Kind.LINE_OUT);
        saw.connect(out, Port.INPUT);
        saw.startAt(1);
        out.startAt(1);
        saw.setAt(5, Port.FREQUENCY, Pitch.hz(64));
        short[] whole = engine.render(10);
        engine.close();

        engine = Engine.startNonRealTime(44100.0);
        saw = engine.unit(Kind.WAVE_BAND_SAWTOOTH).set(Port.FREQUENCY, Pitch.hz(57)).set(Port.AMPLITUDE, 0.5);
        out = engine.unit(Kind.LINE_OUT);
        saw.connect(out, Port.INPUT);
        saw.startAt(1);
        out.startAt(1);
        saw.setAt(5, Port.FREQUENCY, Pitch.hz(64));
        short[] pieces = new short[10 * TICK];
        short[] part = new short[7 * TICK];
        engine.render(3, null, part);
        System.arraycopy(part, 0, pieces, 0, 3 * TICK);
        engine.render(7, null, part);
        System.arraycopy(part, 0, pieces, 3 * TICK, 7 * TICK);
        assertArrayEquals(whole, pieces);
        assertNotEquals("the saw sounds", 0, whole[2 * TICK]);
    }

    @Test
    public void aRenderWrittenAsWavReadsBackAndLoadsIntoASample() throws IOException {
        through();
        short[] input = new short[4 * TICK];
        for (int i = 0; i < input.length; i++) input[i] = (short) ((i % 2 == 0 ? 1 : -1) * i * 61);
        short[] frames = new short[input.length];
        engine.render(4, input, frames);
        Path file = Files.createTempFile("zorv", ".wav");
        try {
            Wav.write(file, frames, 2, 44100.0f);
            byte[] bytes = Files.readAllBytes(file);
            assertEquals("a 44-byte header and the frames", 44 + 2 * frames.length, bytes.length);
            Wav.Audio audio = Wav.read(file);
            assertEquals(2, audio.channels());
            assertEquals(44100.0f, audio.frameRate(), 0.0f);
            assertEquals(4 * Render.FRAMES_PER_TICK, audio.frames());
            assertArrayEquals(frames, audio.samples());
            try (Sample sample = engine.loadSample(file)) {
                assertEquals(2, sample.channels());
                assertArrayEquals(frames, sample.read(0, sample.frames()));
            }
        } finally {
            Files.delete(file);
        }
    }

    @Test
    public void aPieceRenderedToAFileInChunksHasTheFramesOfOneRender() throws IOException {
        Instrument keys = engine.instrument(2, voice -> {
            Unit saw = voice.unit(Kind.WAVE_BAND_SAWTOOTH);
            voice.pitch(saw, Port.FREQUENCY).envelope(new Adsr(0.01, 0.1, 0.5, 0.2)).connect(saw, Port.AMPLITUDE);
            return saw;
        });
        for (int i = 0; i < 12; i++) keys.note(60 * i, 50, 48 + 2 * i, 90);
        int ticks = 700;  // three chunks: 256, 256, 188
        Path file = Files.createTempFile("zorv", ".wav");
        try {
            Wav.render(file, engine, ticks);
            Wav.Audio audio = Wav.read(file);
            engine.close();
            engine = Engine.startNonRealTime(44100.0);
            keys = engine.instrument(2, voice -> {
                Unit saw = voice.unit(Kind.WAVE_BAND_SAWTOOTH);
                voice.pitch(saw, Port.FREQUENCY).envelope(new Adsr(0.01, 0.1, 0.5, 0.2)).connect(saw, Port.AMPLITUDE);
                return saw;
            });
            for (int i = 0; i < 12; i++) keys.note(60 * i, 50, 48 + 2 * i, 90);
            short[] whole = engine.render(ticks);
            assertEquals(ticks * Render.FRAMES_PER_TICK, audio.frames());
            assertArrayEquals(whole, audio.samples());
            assertNotEquals("the last note sounds", 0, whole[(660 + 20) * TICK]);
        } finally {
            Files.delete(file);
        }
    }

    @Test(expected = IOException.class)
    public void aFileThatIsNoAudioIsAnIoError() throws IOException {
        Path file = Files.createTempFile("zorv", ".wav");
        try {
            Files.write(file, Arrays.copyOf("not a sound".getBytes(java.nio.charset.StandardCharsets.US_ASCII), 64));
            Wav.read(file);
        } finally {
            Files.delete(file);
        }
    }

    @Test
    public void aRefusedRenderNamesTheCall() {
        assertTrue(engine.isNonRealTime());
        try {
            engine.render(-1);
        } catch (ZorvException e) {
            assertEquals(Synth.ERR_OUT_OF_RANGE, e.code());
            assertEquals("RenderTicks", e.call());
            return;
        }
        throw new AssertionError("no exception");
    }
}
