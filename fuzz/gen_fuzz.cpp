// Reads colours, pairs, rectangles and class identifiers from arbitrary stream bytes in both
// stream forms and byte orders, and parses the text of a class identifier.  Every value read
// whole is written again in the same form and must read back equal.
#include <quarn/core/color.hpp>
#include <quarn/core/gen.hpp>
#include <quarn/stream/globname.hpp>
#include <quarn/stream/memstream.hpp>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Writes rValue with the settings of rFrom and reads it back.
template <class T>
void CheckRoundTrip(const RkStream& rFrom, const T& rValue) {
    RkMemoryStream aOut(64, 64);
    aOut.SetCompressMode(rFrom.GetCompressMode());
    aOut.SetNumberFormatInt(rFrom.GetNumberFormatInt());
    aOut << rValue;
    if (aOut.GetError()) __builtin_trap();
    aOut.Seek(0);
    T aBack;
    aOut >> aBack;
    if (aOut.GetError() || !(aBack == rValue)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    const uint8_t nMode = pData[0];
    std::vector<char> aBlock(pData + 1, pData + nSize);
    RkMemoryStream aStream(aBlock.data(), ULONG(aBlock.size()), STREAM_READ);
    if (nMode & 1) aStream.SetCompressMode(COMPRESSMODE_FULL);
    if (nMode & 2) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
    for (int i = 0; i < 64 && !aStream.IsEof(); ++i) {
        switch (((nMode >> 2) + i) & 3) {
            case 0: {
                Color c;
                aStream >> c;
                if (!aStream.GetError()) CheckRoundTrip(aStream, c);
                break;
            }
            case 1: {
                Pair p;
                aStream >> p;
                if (!aStream.GetError()) CheckRoundTrip(aStream, p);
                break;
            }
            case 2: {
                Rectangle r;
                aStream >> r;
                if (!aStream.GetError()) CheckRoundTrip(aStream, r);
                r.Justify();
                Rectangle(r).Intersection(Rectangle(0, 0, 100, 100));
                break;
            }
            default: {
                RkGlobalName n;
                aStream >> n;
                if (!aStream.GetError()) CheckRoundTrip(aStream, n);
                RkGlobalName m;
                if (m.MakeId(n.GetHexName()) && !(m == n)) std::abort();
                break;
            }
        }
    }
    RkGlobalName aName;
    aName.MakeId(String(reinterpret_cast<const char*>(pData), USHORT(nSize > 64 ? 64 : nSize)));
    return 0;
}
