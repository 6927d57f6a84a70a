package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * 16-bit frames of one or two channels, interleaved, held by the engine for
 * sample players to play and sample recorders to fill. Made by
 * {@link Engine#sample} or {@link Engine#loadSample}.
 */
public final class Sample extends Data {
    private final int channels;

    Sample(Engine engine, int token, int frames, int channels) {
        super(engine, token, frames);
        this.channels = channels;
    }

    /**
     * The number of channels.
     *
     * @return 1 or 2
     */
    public int channels() {
        return channels;
    }

    @Override
    String describe() {
        return "sample";
    }

    /**
     * Writes frames into the sample.
     *
     * @param firstFrame the first frame written
     * @param samples interleaved samples, {@link #channels} per frame
     * @throws ZorvException when the frames do not fit
     */
    public void write(int firstFrame, short[] samples) {
        ZorvException.check(Synth.WriteSample(token(), firstFrame, samples.length / channels, samples, 0,
                                              samples.length), "WriteSample(sample)");
    }

    /**
     * Reads frames of the sample.
     *
     * @param firstFrame the first frame read
     * @param count the number of frames
     * @return the interleaved samples, {@link #channels} per frame
     * @throws ZorvException when the frames are not all in the sample
     */
    public short[] read(int firstFrame, int count) {
        short[] samples = new short[count * channels];
        ZorvException.check(Synth.ReadSample(token(), firstFrame, count, samples, 0, samples.length),
                            "ReadSample(sample)");
        return samples;
    }
}
