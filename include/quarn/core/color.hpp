// Color: a 24-bit RGB colour with luminance and contrast adjustment and a colour distance.
//
// The value is one 32-bit word 0x00RRGGBB; the channel setters leave the other bits alone.
// Its stream form starts with a 16-bit header: either an index into the predefined colours, or
// the mark 0x8000 followed by the channels, in a plain form (three 16-bit values) or, when the
// stream's compress mode is COMPRESSMODE_FULL, a compact form that leaves zero channels out.
//
//   Color aRed(0xFF, 0, 0);
//   aRed.IncreaseLuminance(20);            // channels saturate at 255
//   RkMemoryStream aStream(64, 64);
//   aStream << aRed;                        // 00 80 FF FF 00 00 00 00 (plain form)
//   aStream.Seek(0);
//   Color aBack;
//   aStream >> aBack;                       // 0x00FF1414
//
// Stream failures are those of the stream (GetError, IsEof); a short read leaves the colour
// partly set.
#ifndef QUARN_CORE_COLOR_HPP
#define QUARN_CORE_COLOR_HPP

#include <quarn/core/types.hpp>

class RkStream;

// The stream's compress mode that selects the compact forms of colours, pairs and rectangles.
constexpr USHORT COMPRESSMODE_FULL = 0xFFFF;

// The number of predefined colours a stream header may name.
constexpr USHORT COLOR_PREDEFINED_COUNT = 31;

class Color {
public:
    Color() : mnColor(0) {}
    // The 32-bit value as it is (0x00RRGGBB).
    explicit Color(ULONG nColor) : mnColor(nColor) {}
    Color(BYTE nRed, BYTE nGreen, BYTE nBlue)
        : mnColor(ULONG(nRed) << 16 | ULONG(nGreen) << 8 | nBlue) {}

    ULONG GetColor() const { return mnColor; }
    void SetColor(ULONG nColor) { mnColor = nColor; }
    BYTE GetRed() const { return BYTE(mnColor >> 16); }
    BYTE GetGreen() const { return BYTE(mnColor >> 8); }
    BYTE GetBlue() const { return BYTE(mnColor); }
    void SetRed(BYTE n) { mnColor = (mnColor & ~0x00FF0000u) | ULONG(n) << 16; }
    void SetGreen(BYTE n) { mnColor = (mnColor & ~0x0000FF00u) | ULONG(n) << 8; }
    void SetBlue(BYTE n) { mnColor = (mnColor & ~0x000000FFu) | n; }

    // Each channel becomes the smaller of channel + n and 255.
    void IncreaseLuminance(BYTE n);
    // Each channel becomes the larger of channel - n and 0.
    void DecreaseLuminance(BYTE n);
    // Spreads (or draws together) the channels around 128; 0 changes nothing.
    void IncreaseContrast(BYTE n);
    void DecreaseContrast(BYTE n);
    // Each channel becomes 255 minus itself.
    void Invert();
    // A third of the summed channel differences, rounded: 0 for equal colours, 255 for black
    // against white.
    BYTE GetColorError(const Color& rColor) const;

    BOOL operator==(const Color& rColor) const { return mnColor == rColor.mnColor; }
    BOOL operator!=(const Color& rColor) const { return mnColor != rColor.mnColor; }

    // With bPlain, the 32-bit value as one number in the stream's number format; otherwise the
    // stream form of operator<< / operator>>.
    RkStream& Read(RkStream& rStream, BOOL bPlain = TRUE);
    RkStream& Write(RkStream& rStream, BOOL bPlain = TRUE) const;

    // The predefined colour of a stream header index (black for an index of 31 or more).
    static ULONG GetPredefinedColor(USHORT nIndex);

private:
    void ImplContrast(BYTE n, bool bIncrease);

    ULONG mnColor;
};

RkStream& operator>>(RkStream& rStream, Color& rColor);
RkStream& operator<<(RkStream& rStream, const Color& rColor);

#endif
