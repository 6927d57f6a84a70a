package com.quillorn.pelk.demo;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/** Writes interleaved 16-bit stereo frames as a PCM WAV file. */
final class WavFile {
    private static final int HEADER_BYTES = 44;
    private static final int CHANNELS = 2;
    private static final int BYTES_PER_FRAME = 4;

    private WavFile() {}

    static void write(Path path, short[] samples, int frameRate) throws IOException {
        int dataBytes = samples.length * 2;
        ByteBuffer out = ByteBuffer.allocate(HEADER_BYTES + dataBytes).order(ByteOrder.LITTLE_ENDIAN);
        out.put(new byte[] {'R', 'I', 'F', 'F'}).putInt(36 + dataBytes);
        out.put(new byte[] {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}).putInt(16);
        out.putShort((short) 1).putShort((short) CHANNELS);  // PCM, stereo
        out.putInt(frameRate).putInt(frameRate * BYTES_PER_FRAME);
        out.putShort((short) BYTES_PER_FRAME).putShort((short) 16);
        out.put(new byte[] {'d', 'a', 't', 'a'}).putInt(dataBytes);
        for (short s : samples) out.putShort(s);
        Files.write(path, out.array());
    }
}
