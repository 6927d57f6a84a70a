// Sine, cosine and powers of one half from plain IEEE double operations.
//
// sin and cos: the argument is reduced to r = x - q * pi/2, |r| <= pi/4 (a
// little more below 2^20), as a double-double: below 2^20 by subtracting
// q pi/2 in three parts, above by multiplying the 53-bit integer mantissa
// with 224 bits of 2/pi taken at its exponent (the bits above them only add
// whole turns), in integer arithmetic. Then the Taylor series of sin r or
// cos r, its first terms in double-double and its tail in double, in the
// order written, rounded once.
// 0.5^y: e^-t with t = y ln 2 as a double-double, summed as a Taylor series
// in double-double arithmetic and rounded once.
// Double-double products use Dekker's splitting, not a fused multiply-add, so
// that no step depends on what the processor offers.
#include "core/plain_math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// ---- Double-double arithmetic: hi + lo with |lo| <= ulp(hi) / 2 ----

struct Dd {
    double hi;
    double lo;
};

constexpr Dd TwoSum(double a, double b) {
    const double s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    return {s, (a - av) + (b - bv)};
}

constexpr Dd FastTwoSum(double a, double b) {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with each half of 26 bits at most (|a| well below 2^996).
constexpr Dd Split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

constexpr Dd TwoProduct(double a, double b) {
    const double p = a * b;
    const Dd x = Split(a);
    const Dd y = Split(b);
    const double error = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, error};
}

constexpr Dd Add(Dd a, Dd b) {
    const Dd s = TwoSum(a.hi, b.hi);
    const Dd t = TwoSum(a.lo, b.lo);
    Dd r = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(r.hi, r.lo + t.lo);
}

constexpr Dd Multiply(Dd a, Dd b) {
    const Dd p = TwoProduct(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr Dd DivideByInt(Dd a, double n) {  // n a small integer
    const double q1 = a.hi / n;
    const Dd back = TwoProduct(q1, n);
    const double rest = ((a.hi - back.hi) - back.lo) + a.lo;
    return FastTwoSum(q1, rest / n);
}

constexpr Dd kHalfPi = {1.5707963267948966, 6.123233995736766e-17};
constexpr Dd kLn2 = {0.6931471805599453, 2.3190468138462996e-17};

// ---- Exact reduction by pi/2 ----

// 2/pi in 32-bit words from the binary point on: 1280 bits, enough for the
// largest double's exponent and 224 bits below it.
constexpr uint32_t kTwoOverPi[] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d};
constexpr int kWordsUsed = 7;  // 224 bits of 2/pi per reduction
constexpr int kProductWords = kWordsUsed + 2;

// Bits p .. p + 63 of the product's little-endian 32-bit limbs (zero past its
// end), for 0 <= p.
uint64_t Window(const uint32_t* limbs, int p) {
    const int first = p / 32;
    const int shift = p % 32;
    auto limb = [limbs](int i) -> uint64_t { return i < kProductWords ? limbs[i] : 0; };
    uint64_t bits = (limb(first) >> shift) | (limb(first + 1) << (32 - shift));
    if (shift > 0) bits |= limb(first + 2) << (64 - shift);
    return bits;
}

// An exact power of two, 2^e for -1022 <= e <= 1023.
double PowerOfTwo(int e) {
    const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Reduced {
    int quadrant;  // x = quadrant * pi/2 + r, modulo 2 pi
    Dd r;          // |r| <= pi/4
};

// For a finite x >= pi/4.
Reduced ReduceByHalfPi(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = static_cast<int>(bits >> 52) - 1075;  // x = m * 2^e
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // Words before i0 give multiples of 4 quadrants: whole turns.
    const int i0 = e >= 2 ? (e - 2) / 32 : 0;
    // product = m * (words i0 .. i0+6), least significant limb first.
    uint32_t product[kProductWords] = {};
    const uint32_t mLimbs[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (int a = 0; a < 2; ++a) {
        uint64_t carry = 0;
        for (int b = 0; b < kWordsUsed; ++b) {
            const uint64_t word = kTwoOverPi[i0 + kWordsUsed - 1 - b];
            const uint64_t sum = static_cast<uint64_t>(mLimbs[a]) * word + product[a + b] + carry;
            product[a + b] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        product[a + kWordsUsed] = static_cast<uint32_t>(carry);
    }
    // Bit s of the product has the weight of one quadrant.
    const int s = 32 * (i0 + kWordsUsed) - e;
    int quadrant = static_cast<int>(Window(product, s) & 3);
    uint64_t fracHi = Window(product, s - 64);
    uint64_t fracLo = Window(product, s - 128);
    double sign = 1.0;
    if (fracHi >> 63) {  // a fraction of 1/2 or more: the next quadrant, r < 0
        quadrant = (quadrant + 1) & 3;
        sign = -1.0;
        fracLo = ~fracLo + 1;
        fracHi = ~fracHi + (fracLo == 0 ? 1 : 0);
    }
    // The fraction, below 2^127 in units of 2^-128, as 106 exact bits.
    int shift = 0;
    while (shift < 64 && (fracHi >> 63) == 0) {
        fracHi = (fracHi << 1) | (fracLo >> 63);
        fracLo <<= 1;
        ++shift;
    }
    const double top = static_cast<double>(fracHi >> 11);  // 53 bits
    const double next = static_cast<double>(((fracHi & 0x7ff) << 42) | (fracLo >> 22));  // 53 bits
    const double scale = PowerOfTwo(-(64 - 11) - shift);  // top's weight
    const Dd fraction = FastTwoSum(top * scale, next * (scale * PowerOfTwo(-53)));
    Dd r = Multiply(fraction, kHalfPi);
    r.hi *= sign;
    r.lo *= sign;
    return {quadrant, r};
}

// ---- Kernels on |r| <= pi/4 ----

// 1/n! as a double-double; n! itself is exact in double up to 22!, and the
// low half is the rounding error of the high half.
constexpr Dd InverseFactorial(int n) {
    double f = 1.0;
    for (int k = 2; k <= n; ++k) f *= k;
    const double c = 1.0 / f;
    const Dd p = TwoProduct(c, f);  // c f - 1 = (p.hi - 1) + p.lo, exactly
    return {c, -((p.hi - 1.0) + p.lo) / f};
}

// The tails of the Taylor series beyond the terms summed in double-double,
// highest power first, in double: for sin the coefficients of x^7 .. x^23
// (-1/7!, 1/9!, ...), for cos those of x^6 .. x^22 (-1/6!, 1/8!, ...).
template <int kLowest>
constexpr std::array<double, 9> TailCoefficients() {
    std::array<double, 9> c{};
    for (int i = 0; i < 9; ++i) {
        const int n = kLowest + 2 * (8 - i);
        c[i] = (i % 2 == 0) ? -InverseFactorial(n).hi : InverseFactorial(n).hi;
    }
    return c;
}
constexpr std::array<double, 9> kSinTail = TailCoefficients<7>();
constexpr std::array<double, 9> kCosTail = TailCoefficients<6>();
constexpr Dd kMinusInverse3 = {-InverseFactorial(3).hi, -InverseFactorial(3).lo};
constexpr Dd kInverse5 = InverseFactorial(5);
constexpr Dd kInverse4 = InverseFactorial(4);

constexpr double kTiny = 0x1p-27;  // below it sin r = r and cos r = 1 in double

double Tail(const std::array<double, 9>& c, double z) {
    double tail = c[0];
    for (std::size_t i = 1; i < c.size(); ++i) tail = c[i] + z * tail;
    return tail;
}

// sin r = r + r z (-1/3! + z (1/5! + z tail)), z = r^2, in double-double but
// for the tail.
double SinKernel(Dd r) {
    if (r.hi < kTiny && r.hi > -kTiny) return r.lo == 0.0 ? r.hi : r.hi + r.lo;  // keeps -0
    const Dd z = Multiply(r, r);
    const Dd p = Add(kInverse5, {z.hi * Tail(kSinTail, z.hi), 0.0});
    const Dd q = Add(kMinusInverse3, Multiply(z, p));
    const Dd s = Add(r, Multiply(Multiply(r, z), q));
    return s.hi + s.lo;
}

// cos r = 1 - z/2 + z^2 (1/4! + z tail), z = r^2, in double-double but for
// the tail.
double CosKernel(Dd r) {
    if (r.hi < kTiny && r.hi > -kTiny) return 1.0;
    const Dd z = Multiply(r, r);
    const Dd p = Add(kInverse4, {z.hi * Tail(kCosTail, z.hi), 0.0});
    const Dd minusHalfZ = {-0.5 * z.hi, -0.5 * z.lo};
    const Dd s = Add({1.0, 0.0}, Add(minusHalfZ, Multiply(Multiply(z, z), p)));
    return s.hi + s.lo;
}

constexpr double kQuarterPi = 0.7853981633974483;  // below pi/4: no reduction

// Below 2^20 the reduction subtracts q pi/2 in three parts: the first two of
// 33 bits, so that q times them is exact, the third the next 53 bits; the
// sum is a double-double to about 2^-100, plenty for the kernels.
constexpr double kCodyWaiteLimit = 0x1p20;
constexpr double kTwoOverPiDouble = 0x1.45f306dc9c883p-1;
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kRoundShift = 0x1.8p52;  // adding and subtracting it rounds to an integer

// For pi/4 <= x < 2^20.
Reduced ReduceBelowLimit(double x) {
    const double q = (x * kTwoOverPiDouble + kRoundShift) - kRoundShift;
    const double first = x - q * kHalfPi1;  // exact: q pi/2 lies within a factor 2 of x
    Dd r = TwoSum(first, -(q * kHalfPi2));
    const Dd third = TwoProduct(q, kHalfPi3);
    r = Add(r, {-third.hi, -third.lo});
    return {static_cast<int>(static_cast<int64_t>(q) & 3), r};
}

Reduced Reduce(double magnitude) {
    if (magnitude < kQuarterPi) return {0, {magnitude, 0.0}};
    if (magnitude < kCodyWaiteLimit) return ReduceBelowLimit(magnitude);
    return ReduceByHalfPi(magnitude);
}

bool Finite(double x) { return x - x == 0.0; }

}  // namespace

double ZorvM_Sin(double x) {
    if (!Finite(x)) return x - x;  // not a number
    const bool negative = x < 0.0;
    const Reduced reduced = Reduce(negative ? -x : x);
    double s;
    switch (reduced.quadrant) {
        case 0: s = SinKernel(reduced.r); break;
        case 1: s = CosKernel(reduced.r); break;
        case 2: s = -SinKernel(reduced.r); break;
        default: s = -CosKernel(reduced.r); break;
    }
    return negative ? -s : s;
}

double ZorvM_Cos(double x) {
    if (!Finite(x)) return x - x;
    const Reduced reduced = Reduce(x < 0.0 ? -x : x);
    switch (reduced.quadrant) {
        case 0: return CosKernel(reduced.r);
        case 1: return -SinKernel(reduced.r);
        case 2: return -CosKernel(reduced.r);
        default: return SinKernel(reduced.r);
    }
}

double ZorvM_PowHalf(double y) {
    if (!(y >= 0.0 && y <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
    if (y < 0x1p-61) return 1.0;  // 1 - y ln 2 is nearer 1 than any double below it
    // e^-t = sum of (-t)^n / n!, t = y ln 2 <= 0.7; terms fall below 2^-110.
    const Dd t = Multiply({y, 0.0}, kLn2);
    const Dd minusT = {-t.hi, -t.lo};
    Dd term = {1.0, 0.0};
    Dd sum = {1.0, 0.0};
    for (int n = 1; n <= 40; ++n) {
        term = DivideByInt(Multiply(term, minusT), n);
        sum = Add(sum, term);
        if (term.hi < 0x1p-110 && term.hi > -0x1p-110) break;
    }
    return sum.hi + sum.lo;
}
