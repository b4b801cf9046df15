// Colour arithmetic and the colour's stream forms, byte for byte.
#include <quarn/core/color.hpp>
#include <quarn/stream/memstream.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// The flush comes first so that bytes still in the stream's buffer reach the block before its
// address and end are taken. The result is a copy, which later seeks and reads leave alone.
Bytes Written(RkMemoryStream& rStream) {
    rStream.Flush();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(rStream.GetBlock());
    return Bytes(p, p + rStream.GetEndOfData());
}

TEST(ColorValue, ChannelsAndSetters) {
    Color c(0x12345678);
    EXPECT_EQ(c.GetRed(), 0x34);
    EXPECT_EQ(c.GetGreen(), 0x56);
    EXPECT_EQ(c.GetBlue(), 0x78);
    // The top byte 0x12 belongs to no channel, so it has to survive each setter.
    c.SetGreen(0xAB);
    EXPECT_EQ(c.GetColor(), 0x1234AB78u);  // the other bits stay
    c.SetRed(0);
    c.SetBlue(1);
    EXPECT_EQ(c.GetColor(), 0x1200AB01u);
    EXPECT_EQ(Color(1, 2, 3).GetColor(), 0x010203u);
}

TEST(ColorValue, LuminanceSaturates) {
    // The channels are 200, 30 and 0. Adding 100 gives 300, 130 and 100, and 300 stops at 255;
    // subtracting gives 100, -70 and -100, and the negative results stop at 0.
    Color c(0x00C81E00);
    c.IncreaseLuminance(100);
    EXPECT_EQ(c.GetColor(), 0x00FF8264u);
    c = Color(0x00C81E00);
    c.DecreaseLuminance(100);
    EXPECT_EQ(c.GetColor(), 0x00640000u);
    c.IncreaseLuminance(0);
    EXPECT_EQ(c.GetColor(), 0x00640000u);
}

// 128 maps to itself in each row: an increase spreads the values away from it, a decrease draws
// them towards it. Even the full decrease keeps 0 and 255 apart, at 127 and 129. Results outside a
// byte are cut, so the -81.6 that 0 gives on an increase by 100 becomes 0.
TEST(ColorValue, ContrastTable) {
    struct {
        bool bIncrease;
        BYTE n;
        BYTE aIn[5];
        BYTE aOut[5];
    } const aCases[] = {
        {true, 0, {0, 127, 128, 129, 255}, {0, 127, 128, 129, 255}},
        {false, 0, {0, 127, 128, 129, 255}, {0, 127, 128, 129, 255}},
        {true, 255, {0, 127, 128, 129, 255}, {0, 0, 128, 255, 255}},
        {false, 255, {0, 127, 128, 129, 255}, {127, 128, 128, 128, 129}},
        {false, 100, {0, 64, 128, 200, 255}, {50, 89, 128, 172, 206}},
        // d = 78.15, m = 1.6378..., b = -81.6: 0 -> 0, 64 -> 23.2, 200 -> 246.0, 255 -> 336
        {true, 100, {0, 64, 128, 200, 255}, {0, 23, 128, 246, 255}},
    };
    for (const auto& r : aCases) {
        // Over the five rounds each value passes through each channel; i = 4 in the first row
        // gives 255, 0 and 127. A channel influenced by its neighbours would miss its own expected
        // value.
        for (int i = 0; i < 5; ++i) {
            // The same value in each channel, and each channel in turn beside others.
            Color c(r.aIn[i], r.aIn[(i + 1) % 5], r.aIn[(i + 2) % 5]);
            if (r.bIncrease)
                c.IncreaseContrast(r.n);
            else
                c.DecreaseContrast(r.n);
            // Without the casts a BYTE would print as a character instead of a number.
            EXPECT_EQ(c.GetRed(), r.aOut[i]) << int(r.n) << " in " << int(r.aIn[i]);
            EXPECT_EQ(c.GetGreen(), r.aOut[(i + 1) % 5]);
            EXPECT_EQ(c.GetBlue(), r.aOut[(i + 2) % 5]);
        }
    }
}

TEST(ColorValue, InvertAndError) {
    Color c(0x00102030);
    c.Invert();
    EXPECT_EQ(c.GetColor(), 0x00EFDFCFu);
    // The error is the rounded mean of the three absolute channel differences, so swapping the
    // colours changes nothing.
    EXPECT_EQ(Color(0x000000).GetColorError(Color(0xFFFFFF)), 255);
    EXPECT_EQ(Color(0xFFFFFF).GetColorError(Color(0x000000)), 255);
    EXPECT_EQ(Color(0x123456).GetColorError(Color(0x123456)), 0);
    // 1 + 0 + 0 -> 0.33 -> 0; 2 -> 0.67 -> 1; 3 -> 1.0 -> 1 (0.9999999999 rounds to 1)
    EXPECT_EQ(Color(0x000001).GetColorError(Color(0x000000)), 0);
    EXPECT_EQ(Color(0x000101).GetColorError(Color(0x000000)), 1);
    EXPECT_EQ(Color(0x010101).GetColorError(Color(0x000000)), 1);
    EXPECT_EQ(Color(0x808080).GetColorError(Color(0x000000)), 128);
}

// ---- Stream forms -------------------------------------------------------------------------

struct FormCase {
    ULONG nColor;
    bool bCompact;
    bool bBigEndian;
    Bytes aBytes;
};

// The compact header has 0x8000 set; its lowest four bits hold red's byte count, the next four
// green's and the next four blue's, so 0x00FF0080 gives 0x8202. The factor 257 makes both bytes of
// a channel equal, so a change of byte order shows in the header alone.
const std::vector<FormCase> aForms = {
    // Plain: header 0x8000, then each channel times 257 as 16-bit numbers.
    {0x00FF0080, false, false, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}},
    {0x00FF0080, false, true, {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}},
    {0x00123456, false, false, {0x00, 0x80, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56}},
    {0x00000000, false, false, {0x00, 0x80, 0, 0, 0, 0, 0, 0}},
    // Compact: count bits per channel, then two bytes for each non-zero channel.
    {0x00FF0080, true, false, {0x02, 0x82, 0xFF, 0xFF, 0x80, 0x80}},
    {0x00FF0080, true, true, {0x82, 0x02, 0xFF, 0xFF, 0x80, 0x80}},
    {0x00000000, true, false, {0x00, 0x80}},
    {0x00010203, true, false, {0x22, 0x82, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03}},
    {0x00003400, true, false, {0x20, 0x80, 0x34, 0x34}},
};

TEST(ColorStream, WritesTheFormsAndReadsThemBack) {
    for (const FormCase& r : aForms) {
        // The small and odd buffer sizes make a 16-bit number straddle the end of the buffer; the
        // bytes must not depend on the size.
        for (USHORT nBuf : {1, 2, 3, 5, 7, 13, 32, 1024}) {
            SCOPED_TRACE(std::to_string(r.nColor) + (r.bCompact ? " compact" : " plain") +
                         (r.bBigEndian ? " big" : " little") + " buffer " + std::to_string(nBuf));
            RkMemoryStream aStream(0, 64);
            aStream.SetBufferSize(nBuf);
            if (r.bCompact) aStream.SetCompressMode(COMPRESSMODE_FULL);
            if (r.bBigEndian) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
            // The second colour shows where the first one ends: a first read that took too many or
            // too few bytes would spoil it.
            aStream << Color(r.nColor) << Color(0x00ABCDEF);
            Bytes aAll = Written(aStream);
            // This check is fatal because the iterator sum below must not run past the end.
            ASSERT_GE(aAll.size(), r.aBytes.size());
            EXPECT_EQ(Bytes(aAll.begin(), aAll.begin() + r.aBytes.size()), r.aBytes);
            aStream.Seek(0);
            Color aBack(0x11111111), aNext;
            aStream >> aBack >> aNext;
            EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
            EXPECT_EQ(aBack.GetColor(), r.nColor);
            EXPECT_EQ(aNext.GetColor(), 0x00ABCDEFu);
        }
    }
}

TEST(ColorStream, ReadsForeignForms) {
    struct {
        bool bCompact;
        Bytes aBytes;
        ULONG nExpected;
    } const aCases[] = {
        {false, {0x07, 0x00}, 0x808080},        // predefined colours by index
        {false, {0x1F, 0x00}, 0x000000},        // index 31 and above: black
        {true, {0x1E, 0x00}, 0x000000},
        {false, {0x0C, 0x00}, 0xFF0000},
        {false, {0x19, 0x00}, 0xC0C0C0},
        {false, {0xFF, 0x7F}, 0x000000},
        // Plain channels keep their high bytes.
        {false, {0x00, 0x80, 0xFF, 0x12, 0x01, 0x34, 0xFF, 0x56}, 0x123456},
        // Compact one-byte channels (high byte only).
        {true, {0x11, 0x81, 0x12, 0x34, 0x56}, 0x123456},
        {true, {0x01, 0x82, 0xAB, 0xCD, 0xEF}, 0xAB00CD},  // red one byte, green none
    };
    for (const auto& r : aCases) {
        std::vector<char> aBlock(r.aBytes.begin(), r.aBytes.end());
        RkMemoryStream aStream(aBlock.data(), ULONG(aBlock.size()), STREAM_READ);
        if (r.bCompact) aStream.SetCompressMode(COMPRESSMODE_FULL);
        Color c(0x55555555);
        aStream >> c;
        EXPECT_EQ(c.GetColor(), r.nExpected) << std::hex << r.nExpected;
        EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
        // The block ends with the form's last byte. Reading up to that point is not yet end of
        // file; asking for more is.
        EXPECT_FALSE(aStream.IsEof());
    }
}

TEST(ColorStream, PredefinedTable) {
    const ULONG aExpected[31] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
        0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
        0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
        0x000000, 0xC0C0C0, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000};
    for (USHORT i = 0; i < 40; ++i) {
        char aBlock[2] = {char(i), 0};
        RkMemoryStream aStream(aBlock, 2, STREAM_READ);
        Color c(0x00FFFFFF);
        aStream >> c;
        EXPECT_EQ(c.GetColor(), i < 31 ? aExpected[i] : 0u) << i;
    }
}

TEST(ColorStream, WholeValueForm) {
    RkMemoryStream aStream(0, 64);
    aStream.SetCompressMode(COMPRESSMODE_FULL);  // does not apply to the whole-value form
    // Without a second argument all 32 bits go out, low byte first, and the top byte 0x01 is kept.
    // FALSE selects the form with a header, where compression does apply.
    Color(0x01ABCDEF).Write(aStream);
    Color(0x00FF0080).Write(aStream, FALSE);
    EXPECT_EQ(Written(aStream), (Bytes{0xEF, 0xCD, 0xAB, 0x01, 0x02, 0x82, 0xFF, 0xFF, 0x80, 0x80}));
    aStream.Seek(0);
    Color a, b;
    a.Read(aStream);
    b.Read(aStream, FALSE);
    EXPECT_EQ(a.GetColor(), 0x01ABCDEFu);
    EXPECT_EQ(b.GetColor(), 0x00FF0080u);
}

TEST(ColorStream, ShortReadSetsEndOfFile) {
    // The header 0x8000 promises six channel bytes but three follow: red is whole, green is cut in
    // half and blue is absent.
    char aBlock[5] = {0x00, char(0x80), 0x12, 0x12, 0x34};
    RkMemoryStream aStream(aBlock, sizeof aBlock, STREAM_READ);
    Color c;
    aStream >> c;
    EXPECT_TRUE(aStream.IsEof());
}

}  // namespace
