package com.quillorn.pelk.demo;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Path;
import javax.imageio.ImageIO;

/**
 * A spectrogram of a stereo render as a PNG picture, written with ImageIO:
 * time runs left to right, frequency bottom to top (0 Hz to half the frame
 * rate, linear), brightness is the level from -100 dB (black) to 0 dB.
 */
final class Spectrogram {
    private static final int SIZE = 1024;  // frames per transform: 512 rows of about 43 Hz
    private static final int HOP = 256;    // frames from one column to the next
    private static final double FLOOR_DB = -100.0;

    private Spectrogram() {}

    /** Writes the picture of interleaved stereo samples (their mono mix). */
    static void write(Path path, short[] samples, double frameRate) throws IOException {
        int frames = samples.length / 2;
        int columns = Math.max(1, (frames - SIZE) / HOP + 1);
        int rows = SIZE / 2;
        BufferedImage image = new BufferedImage(columns, rows, BufferedImage.TYPE_INT_RGB);
        double[] window = new double[SIZE];
        double windowSum = 0.0;
        for (int i = 0; i < SIZE; i++) {
            window[i] = 0.5 - 0.5 * Math.cos(2.0 * Math.PI * i / SIZE);
            windowSum += window[i];
        }
        double[] re = new double[SIZE];
        double[] im = new double[SIZE];
        for (int column = 0; column < columns; column++) {
            int first = column * HOP;
            for (int i = 0; i < SIZE; i++) {
                int frame = first + i;
                double mono = frame < frames ? (samples[2 * frame] + samples[2 * frame + 1]) / 65536.0 : 0.0;
                re[i] = mono * window[i];
                im[i] = 0.0;
            }
            transform(re, im);
            for (int row = 0; row < rows; row++) {
                // A full-scale sine reads 0 dB: the window halves it, the two
                // sides of the spectrum halve it again.
                double magnitude = Math.hypot(re[row], im[row]) * 2.0 / windowSum;
                double db = 20.0 * Math.log10(Math.max(magnitude, 1e-12));
                image.setRGB(column, rows - 1 - row, colour((db - FLOOR_DB) / -FLOOR_DB));
            }
        }
        if (!ImageIO.write(image, "png", path.toFile())) throw new IOException("no PNG writer");
    }

    /** Black through blue, red and yellow to white, for 0..1. */
    private static int colour(double level) {
        double x = Math.min(1.0, Math.max(0.0, level));
        int r = (int) Math.round(255 * Math.min(1.0, Math.max(0.0, 3.0 * x - 1.0)));
        int g = (int) Math.round(255 * Math.min(1.0, Math.max(0.0, 3.0 * x - 2.0)));
        int b = (int) Math.round(255 * Math.min(1.0, Math.max(0.0, x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x)));
        return (r << 16) | (g << 8) | b;
    }

    /** In-place radix-2 fast Fourier transform; the length is a power of two. */
    private static void transform(double[] re, double[] im) {
        int n = re.length;
        for (int i = 1, j = 0; i < n; i++) {
            int bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) {
                double t = re[i]; re[i] = re[j]; re[j] = t;
                t = im[i]; im[i] = im[j]; im[j] = t;
            }
        }
        for (int length = 2; length <= n; length <<= 1) {
            double angle = -2.0 * Math.PI / length;
            for (int start = 0; start < n; start += length) {
                for (int k = 0; k < length / 2; k++) {
                    double wr = Math.cos(angle * k);
                    double wi = Math.sin(angle * k);
                    int a = start + k;
                    int b = a + length / 2;
                    double xr = re[b] * wr - im[b] * wi;
                    double xi = re[b] * wi + im[b] * wr;
                    re[b] = re[a] - xr;
                    im[b] = im[a] - xi;
                    re[a] += xr;
                    im[a] += xi;
                }
            }
        }
    }
}
