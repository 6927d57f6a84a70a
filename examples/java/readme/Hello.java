import com.quillorn.pelk.engine.*;
import java.nio.file.Path;

public class Hello {
    public static void main(String[] args) throws Exception {
        try (Engine engine = Engine.startNonRealTime(44100.0)) {
            Unit saw = engine.unit(Kind.WAVE_BAND_SAWTOOTH).set(Port.FREQUENCY, Pitch.hz(57));
            Unit envelope = engine.unit(Kind.PLAYER_ENVELOPE);
            Unit out = engine.unit(Kind.LINE_OUT);
            envelope.connect(saw, Port.AMPLITUDE);
            saw.connect(Port.OUTPUT, 0, out, Port.INPUT, 0).connect(Port.OUTPUT, 0, out, Port.INPUT, 1);
            try (Envelope note = engine.envelope(0.01, 0.5, 0.5, 0.3, 0.3, 0.0)) {
                envelope.queueAt(0, note, 0);
            }
            for (Unit unit : new Unit[] {envelope, saw, out}) unit.startAt(0);
            short[] frames = engine.render(engine.tickAt(1.5));
            Wav.write(Path.of("hello.wav"), frames, 2, 44100.0f);
        }
    }
}
