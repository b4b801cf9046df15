// Colour arithmetic and the colour's stream form.
#include <quarn/core/color.hpp>
#include <quarn/stream/stream.hpp>

namespace {

// clang-format off
// The colours that a stream header with bit 15 clear names by index: the sixteen base
// colours, then the fixed colours of the old system palette entries.
const ULONG aPredefined[COLOR_PREDEFINED_COUNT] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000};
// clang-format on

constexpr USHORT COLOR_CHANNELS = 0x8000;  // header mark: channel values follow

// Rounds halves away from zero.
long RoundHalfAway(double x) { return x > 0.0 ? long(x + 0.5) : -long(0.5 - x); }

// Saturates instead of wrapping, so callers must hand over the sum or product before narrowing it
// to a byte.
BYTE Clamp(long n) { return n <= 0 ? 0 : n >= 255 ? 255 : BYTE(n); }

}  // namespace

// An index past the table gives black, so each header value below 0x8000 yields some colour.
ULONG Color::GetPredefinedColor(USHORT nIndex) {
    return nIndex < COLOR_PREDEFINED_COUNT ? aPredefined[nIndex] : 0x000000;
}

void Color::IncreaseLuminance(BYTE n) {
    // The sum is formed in long so that it can pass 255 and be caught: 250 + 10 gives 255, where
    // byte arithmetic would wrap to 4.
    SetRed(Clamp(long(GetRed()) + n));
    SetGreen(Clamp(long(GetGreen()) + n));
    SetBlue(Clamp(long(GetBlue()) + n));
}

void Color::DecreaseLuminance(BYTE n) {
    SetRed(Clamp(long(GetRed()) - n));
    SetGreen(Clamp(long(GetGreen()) - n));
    SetBlue(Clamp(long(GetBlue()) - n));
}

// Maps each channel along a straight line of slope m that leaves 128 in place, because b is 128 -
// 128m. For n = 100, d is 78.15: increasing gives m of about 1.638 and moves 200 to 246,
// decreasing gives about 0.611 and moves 200 to 172. At n = 255 d is still 0.8825, so the division
// is defined for every BYTE.
void Color::ImplContrast(BYTE n, bool bIncrease) {
    if (!n) return;
    const double d = 128.0 - n * 0.4985;
    const double m = bIncrease ? 128.0 / d : d * 0.0078125;
    const double b = 128.0 - m * 128.0;
    SetRed(Clamp(RoundHalfAway(GetRed() * m + b)));
    SetGreen(Clamp(RoundHalfAway(GetGreen() * m + b)));
    SetBlue(Clamp(RoundHalfAway(GetBlue() * m + b)));
}

void Color::IncreaseContrast(BYTE n) { ImplContrast(n, true); }

void Color::DecreaseContrast(BYTE n) { ImplContrast(n, false); }

void Color::Invert() {
    SetRed(BYTE(255 - GetRed()));
    SetGreen(BYTE(255 - GetGreen()));
    SetBlue(BYTE(255 - GetBlue()));
}

// Mean of the three absolute channel differences, rounded: differences of 10, 0 and 1 give 11 / 3,
// hence 4. The largest sum, 765, rounds to 255 and still fits the byte.
BYTE Color::GetColorError(const Color& rColor) const {
    auto Diff = [](BYTE a, BYTE b) { return a > b ? a - b : b - a; };
    long nSum = Diff(GetRed(), rColor.GetRed()) + Diff(GetGreen(), rColor.GetGreen()) +
                Diff(GetBlue(), rColor.GetBlue());
    return BYTE(RoundHalfAway(nSum * 0.3333333333) & 0xFF);
}

// The plain form is the raw 32-bit value without a header. Nothing in it marks which form was
// written, so bPlain must match the value passed to Write.
RkStream& Color::Read(RkStream& rStream, BOOL bPlain) {
    if (!bPlain) return rStream >> *this;
    rStream.ReadOrdered(&mnColor, 4);
    return rStream;
}

RkStream& Color::Write(RkStream& rStream, BOOL bPlain) const {
    if (!bPlain) return rStream << *this;
    rStream.WriteOrdered(&mnColor, 4);
    return rStream;
}

RkStream& operator>>(RkStream& rStream, Color& rColor) {
    USHORT nHeader = 0;
    rStream.ReadOrdered(&nHeader, 2);
    if (!(nHeader & COLOR_CHANNELS)) {
        // Bit 15 is clear here, so the whole header serves as the index: 0x0009 gives 0x0000FF.
        rColor.SetColor(Color::GetPredefinedColor(nHeader));
        return rStream;
    }
    USHORT aChannel[3] = {0, 0, 0};
    // The layout follows the stream's compress mode, not the header, so the mode must be the same
    // as when the colour was written.
    if (rStream.GetCompressMode() == COMPRESSMODE_FULL) {
        // Per channel (red in the lowest nibble): 0x2 two bytes, high first; 0x1 the high
        // byte only; neither: 0.
        for (int i = 0; i < 3; ++i) {
            USHORT nBits = USHORT(nHeader >> (4 * i) & 0x3);
            char aByte[2] = {0, 0};
            if (nBits & 0x2) {
                rStream.ReadByte(aByte[0]);
                rStream.ReadByte(aByte[1]);
            } else if (nBits & 0x1) {
                rStream.ReadByte(aByte[0]);
            }
            // The casts to BYTE stop a signed char of 0x80 or more from spreading its sign into
            // the other bits.
            aChannel[i] = USHORT(BYTE(aByte[0]) << 8 | BYTE(aByte[1]));
        }
    } else {
        for (USHORT& rValue : aChannel) rStream.ReadOrdered(&rValue, 2);
    }
    // Each 16-bit channel keeps its high byte; the low bytes are read to move the stream on and
    // then dropped.
    rColor.SetColor(ULONG(aChannel[0] >> 8) << 16 | ULONG(aChannel[1] >> 8) << 8 |
                    ULONG(aChannel[2] >> 8));
    return rStream;
}

// Writes channel values in both modes and leaves the index form to the reader.
RkStream& operator<<(RkStream& rStream, const Color& rColor) {
    const BYTE aChannel[3] = {rColor.GetRed(), rColor.GetGreen(), rColor.GetBlue()};
    if (rStream.GetCompressMode() == COMPRESSMODE_FULL) {
        // Zero channels take no bytes; the others two equal bytes (the channel times 257).
        USHORT nHeader = COLOR_CHANNELS;
        char aBytes[6];
        ULONG nBytes = 0;
        for (int i = 0; i < 3; ++i) {
            if (!aChannel[i]) continue;
            // Red 0x12, green 0 and blue 0xFF give the header 0x8202, followed by the bytes 12 12
            // FF FF.
            nHeader = USHORT(nHeader | 0x2 << (4 * i));
            aBytes[nBytes++] = char(aChannel[i]);
            aBytes[nBytes++] = char(aChannel[i]);
        }
        rStream.WriteOrdered(&nHeader, 2);
        if (nBytes) rStream.Write(aBytes, nBytes);
    } else {
        USHORT nHeader = COLOR_CHANNELS;
        rStream.WriteOrdered(&nHeader, 2);
        for (BYTE n : aChannel) {
            // Widens 0x12 to 0x1212, and 255 to 65535, which just fits. The reader's shift by 8
            // gets the exact channel back.
            USHORT nValue = USHORT(n * 257);
            rStream.WriteOrdered(&nValue, 2);
        }
    }
    return rStream;
}
