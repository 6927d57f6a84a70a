package com.quillorn.pelk.demo;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.AffineTransform;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Path;
import java.util.Locale;
import javax.imageio.ImageIO;

/**
 * A spectrogram of a stereo render as a PNG picture, written with ImageIO:
 * time runs left to right, frequency bottom to top (0 Hz to half the frame
 * rate, linear), brightness is the level from -100 dB (black) to 0 dB. The
 * time axis is marked in seconds, the frequency axis in kHz, and a bar on
 * the right gives the colours' levels.
 */
final class Spectrogram {
    private static final int SIZE = 1024;  // frames per transform: 512 rows of about 43 Hz
    private static final int HOP = 256;    // frames from one column to the next
    private static final double FLOOR_DB = -100.0;
    // Margins around the plot, in pixels: room for the labels.
    private static final int LEFT = 64;
    private static final int RIGHT = 84;
    private static final int TOP = 16;
    private static final int BOTTOM = 48;
    private static final int BAR_WIDTH = 14;
    private static final int TICK = 5;
    private static final Color INK = new Color(0x202020);

    private Spectrogram() {}

    /** Writes the picture of interleaved stereo samples (their mono mix). */
    static void write(Path path, short[] samples, double frameRate) throws IOException {
        int frames = samples.length / 2;
        int columns = Math.max(1, (frames - SIZE) / HOP + 1);
        int rows = SIZE / 2;
        BufferedImage image = new BufferedImage(LEFT + columns + RIGHT, TOP + rows + BOTTOM,
                                                BufferedImage.TYPE_INT_RGB);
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
                image.setRGB(LEFT + column, TOP + rows - 1 - row, colour((db - FLOOR_DB) / -FLOOR_DB));
            }
        }
        drawAxes(image, columns, rows, frames, frameRate);
        if (!ImageIO.write(image, "png", path.toFile())) throw new IOException("no PNG writer");
    }

    /**
     * The margins: a frame around the plot, seconds below it (a column is
     * the window starting HOP frames after the last one's start, placed at
     * its centre), kHz to its left (a row is frameRate / SIZE Hz), and the
     * colour bar with its decibels to its right.
     */
    private static void drawAxes(BufferedImage image, int columns, int rows, int frames, double frameRate) {
        Graphics2D g = image.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, image.getWidth(), TOP);
        g.fillRect(0, TOP + rows, image.getWidth(), BOTTOM);
        g.fillRect(0, TOP, LEFT, rows);
        g.fillRect(LEFT + columns, TOP, RIGHT, rows);
        g.setColor(INK);
        g.setStroke(new BasicStroke(1.0f));
        g.setFont(new Font(Font.SANS_SERIF, Font.PLAIN, 12));
        FontMetrics metrics = g.getFontMetrics();
        g.drawRect(LEFT - 1, TOP - 1, columns + 1, rows + 1);
        int bottom = TOP + rows;

        // Time: a tick every half second, a label every second.
        double seconds = frames / frameRate;
        for (int half = 0; half <= (int) Math.floor(2.0 * seconds); half++) {
            double column = (half * 0.5 * frameRate - SIZE / 2.0) / HOP;
            if (column < 0 || column > columns - 1) continue;
            int x = LEFT + (int) Math.round(column);
            boolean labelled = half % 2 == 0;
            g.drawLine(x, bottom, x, bottom + (labelled ? TICK : TICK - 2));
            if (labelled) centred(g, Integer.toString(half / 2), x, bottom + TICK + metrics.getAscent() + 1);
        }
        centred(g, "time (s)", LEFT + columns / 2, bottom + BOTTOM - metrics.getDescent() - 4);

        // Frequency: a tick and a label every 2 kHz, up to half the frame rate.
        for (int khz = 0; khz * 1000.0 <= frameRate / 2; khz += 2) {
            int y = bottom - 1 - (int) Math.round(khz * 1000.0 * SIZE / frameRate);
            if (y < TOP - 1) continue;
            g.drawLine(LEFT - 1 - TICK, y, LEFT - 1, y);
            String label = Integer.toString(khz);
            g.drawString(label, LEFT - TICK - 4 - metrics.stringWidth(label), y + metrics.getAscent() / 2 - 1);
        }
        AffineTransform straight = g.getTransform();
        g.rotate(-Math.PI / 2);  // the axis title reads bottom to top
        centred(g, "frequency (kHz)", -(TOP + rows / 2), metrics.getAscent() + 4);
        g.setTransform(straight);

        // The colour bar: 0 dB at the top, the floor at the bottom.
        int barLeft = LEFT + columns + 16;
        for (int y = 0; y < rows; y++) {
            g.setColor(new Color(colour(1.0 - (double) y / (rows - 1))));
            g.drawLine(barLeft, TOP + y, barLeft + BAR_WIDTH - 1, TOP + y);
        }
        g.setColor(INK);
        g.drawRect(barLeft - 1, TOP - 1, BAR_WIDTH + 1, rows + 1);
        for (int db = 0; db >= FLOOR_DB; db -= 20) {
            int y = TOP + (int) Math.round((rows - 1) * db / FLOOR_DB);
            g.drawLine(barLeft + BAR_WIDTH, y, barLeft + BAR_WIDTH + TICK - 2, y);
            g.drawString(String.format(Locale.ROOT, "%d dB", db), barLeft + BAR_WIDTH + TICK + 1,
                         y + metrics.getAscent() / 2 - 1);
        }
        g.dispose();
    }

    /** Draws a text centred on x, its baseline at y. */
    private static void centred(Graphics2D g, String text, int x, int y) {
        g.drawString(text, x - g.getFontMetrics().stringWidth(text) / 2, y);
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
