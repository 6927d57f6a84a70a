import static com.quillorn.pelk.engine.Instrument.oscillator;
import com.quillorn.pelk.engine.*;
import java.nio.file.Path;

public class Piece {
    public static void main(String[] args) throws Exception {
        try (Engine engine = Engine.startNonRealTime(44100.0)) {
            Bus wet = engine.bus().level(0.3);  // the lead and the pad go through the echo, the bass to the main bus
            Instrument pad = engine.instrument(6, wet, oscillator(Kind.WAVE_BAND_TRIANGLE, new Adsr(0.4, 0.5, 0.6, 1.0)));
            Instrument bass = engine.instrument(1, oscillator(Kind.WAVE_BAND_SQUARE, new Adsr(0.005, 0.3, 0.7, 0.1)));
            Instrument lead = engine.instrument(4, wet, v -> {
                Unit saw = v.unit(Kind.WAVE_BAND_SAWTOOTH), filter = v.unit(Kind.FILTER_STATE_VARIABLE);
                v.pitch(saw, Port.FREQUENCY).control("cutoff", filter, Port.FREQUENCY)
                    .envelope(new Adsr(0.01, 0.2, 0.5, 0.3)).connect(saw, Port.AMPLITUDE);
                saw.connect(filter, Port.INPUT);
                return filter;
            });
            Unit out = engine.unit(Kind.LINE_OUT);
            for (int side = 0; side < 2; side++) {  // the echo: delay = delay * 0.4 + dry; out = delay * 0.45 + dry
                Unit delay = engine.unit(Kind.DELAY_FIXED, 16538 + 5512 * side), back = engine.unit(Kind.MATH_MULTIPLY_ADD);
                Unit mix = engine.unit(Kind.MATH_MULTIPLY_ADD).set(Port.INPUT_B, 0.45);
                delay.connect(back.set(Port.INPUT_B, 0.4), Port.INPUT_A).connect(mix, Port.INPUT_A);
                wet.reader(side).connect(back, Port.INPUT_C).connect(mix, Port.INPUT_C);
                back.connect(delay, Port.INPUT);
                mix.connect(Port.OUTPUT, 0, out, Port.INPUT, side);
                for (Unit unit : new Unit[] {back, delay, mix}) unit.start();
            }
            out.start();
            int[] melody = {69, 72, 76, 74, 72, 71, 67, 69}, roots = {45, 41, 43, 40};
            for (int beat = 0, beatTicks = engine.tickAt(0.5); beat < 64; beat++) {  // 16 bars at 120 a minute
                int bar = beat / 4, at = engine.tickAt(beat * 0.5), root = roots[bar % 4];
                lead.note(at, beatTicks / 2, melody[(beat + bar) % 8], 90);
                lead.set(at, "cutoff", 300.0 + 2700.0 * Math.sin(Math.PI * beat / 64));  // the sweep, up and down
                bass.note(at, beatTicks * 3 / 4, root, 110);
                if (beat % 4 == 0) for (int step : new int[] {12, 16, 19}) pad.note(at, 4 * beatTicks, root + step, 60);
            }
            Wav.render(Path.of(args.length > 0 ? args[0] : "piece.wav"), engine, engine.tickAt(34.0));
        }
    }
}
