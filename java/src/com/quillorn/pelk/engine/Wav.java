package com.quillorn.pelk.engine;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * 16-bit WAV files, written and read with {@code javax.sound.sampled}: a
 * render written as a file, a file read to load into a {@link Sample}.
 */
public final class Wav {
    private Wav() {}

    /** Interleaved 16-bit samples with their channel count and frame rate. */
    public static final class Audio {
        private final short[] samples;
        private final int channels;
        private final float frameRate;

        Audio(short[] samples, int channels, float frameRate) {
            this.samples = samples;
            this.channels = channels;
            this.frameRate = frameRate;
        }

        /**
         * The samples.
         *
         * @return interleaved samples, {@link #channels} per frame
         */
        public short[] samples() {
            return samples;
        }

        /**
         * The number of channels.
         *
         * @return channels per frame
         */
        public int channels() {
            return channels;
        }

        /**
         * The frame rate.
         *
         * @return frames per second
         */
        public float frameRate() {
            return frameRate;
        }

        /**
         * The number of frames.
         *
         * @return samples over channels
         */
        public int frames() {
            return samples.length / channels;
        }
    }

    private static AudioFormat format(int channels, float frameRate) {
        return new AudioFormat(AudioFormat.Encoding.PCM_SIGNED, frameRate, 16, channels, 2 * channels, frameRate,
                               false);
    }

    /**
     * Writes samples as a 16-bit PCM WAV file, replacing the file.
     *
     * @param path the file
     * @param samples interleaved samples, such as a render's stereo frames
     * @param channels channels per frame, 2 for a render
     * @param frameRate frames per second
     * @throws IOException when the file cannot be written
     */
    public static void write(Path path, short[] samples, int channels, float frameRate) throws IOException {
        ByteBuffer bytes = ByteBuffer.allocate(2 * samples.length).order(ByteOrder.LITTLE_ENDIAN);
        bytes.asShortBuffer().put(samples);
        try (AudioInputStream stream = new AudioInputStream(new ByteArrayInputStream(bytes.array()),
                                                            format(channels, frameRate), samples.length / channels)) {
            AudioSystem.write(stream, AudioFileFormat.Type.WAVE, path.toFile());
        }
    }

    /** Ticks rendered at a time by {@link #stream}: about 0.37 s at 44100 frames a second. */
    private static final int TICKS_PER_CHUNK = 256;

    /**
     * A render as an audio stream: 16-bit stereo frames at the engine's rate,
     * computed a chunk of ticks at a time as the stream is read, so that a
     * long piece never has to fit in one array. Only for an engine started
     * by {@link Engine#startNonRealTime}.
     *
     * @param engine the engine, rendered from its current tick on as the stream is read
     * @param ticks the ticks the stream holds, 0 or more
     * @return the stream, of {@code ticks * 64} frames
     * @throws IllegalArgumentException for a negative count
     */
    public static AudioInputStream stream(Engine engine, int ticks) {
        if (ticks < 0) throw new IllegalArgumentException("Wav.stream: " + ticks + " ticks is outside 0..");
        InputStream chunks = new InputStream() {
            private final short[] samples = new short[TICKS_PER_CHUNK * com.quillorn.pelk.Render.SAMPLES_PER_TICK];
            private final ByteBuffer bytes = ByteBuffer.allocate(2 * samples.length).order(ByteOrder.LITTLE_ENDIAN);
            private int left = ticks;

            {
                bytes.limit(0);
            }

            private boolean fill() {
                if (bytes.hasRemaining()) return true;
                if (left == 0) return false;
                int count = Math.min(left, TICKS_PER_CHUNK);
                engine.render(count, null, samples);
                left -= count;
                bytes.clear();
                bytes.asShortBuffer().put(samples, 0, count * com.quillorn.pelk.Render.SAMPLES_PER_TICK);
                bytes.limit(2 * count * com.quillorn.pelk.Render.SAMPLES_PER_TICK);
                return true;
            }

            @Override
            public int read() {
                return fill() ? bytes.get() & 0xFF : -1;
            }

            @Override
            public int read(byte[] into, int offset, int length) {
                if (length == 0) return 0;
                if (!fill()) return -1;
                int n = Math.min(length, bytes.remaining());
                bytes.get(into, offset, n);
                return n;
            }
        };
        return new AudioInputStream(chunks, format(2, (float) engine.frameRate()),
                                    (long) ticks * com.quillorn.pelk.Render.FRAMES_PER_TICK);
    }

    /**
     * Renders ticks into a 16-bit stereo WAV file, a chunk at a time.
     *
     * @param path the file, replaced
     * @param engine a non-real-time engine, rendered from its current tick on
     * @param ticks the ticks to render, 0 or more
     * @throws IOException when the file cannot be written
     * @throws ZorvException when the engine refuses to render
     */
    public static void render(Path path, Engine engine, int ticks) throws IOException {
        try (AudioInputStream stream = stream(engine, ticks)) {
            AudioSystem.write(stream, AudioFileFormat.Type.WAVE, path.toFile());
        }
    }

    /**
     * Reads an audio file (16-bit WAV, or any PCM file Java can convert to
     * it) as 16-bit samples.
     *
     * @param path the file
     * @return its samples, channels and frame rate
     * @throws IOException when the file cannot be read or is not audio Java converts to 16-bit PCM
     */
    public static Audio read(Path path) throws IOException {
        try (InputStream file = Files.newInputStream(path);
             AudioInputStream source = AudioSystem.getAudioInputStream(new java.io.BufferedInputStream(file))) {
            AudioFormat from = source.getFormat();
            AudioFormat to = format(from.getChannels(), from.getFrameRate());
            try (AudioInputStream pcm = from.matches(to) ? source : AudioSystem.getAudioInputStream(to, source)) {
                byte[] bytes = pcm.readAllBytes();
                short[] samples = new short[bytes.length / 2];
                ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN).asShortBuffer().get(samples);
                return new Audio(samples, to.getChannels(), to.getFrameRate());
            }
        } catch (UnsupportedAudioFileException | IllegalArgumentException e) {
            throw new IOException("not audio that converts to 16-bit PCM: " + path, e);
        }
    }
}
