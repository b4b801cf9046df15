// Reads numbers from arbitrary text, then writes the value read in every form.
#include <quarn/core/peltomath.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 3) return 0;
    const char cDec = char(pData[0]);
    const char cThousand = char(pData[1]);
    const int nPlaces = int(int8_t(pData[2]));
    pData += 3;
    nSize -= 3;
    char* pText = static_cast<char*>(std::malloc(nSize + 1));
    if (!pText) return 0;
    std::memcpy(pText, pData, nSize);
    pText[nSize] = 0;

    int nStatus = -1;
    const char* pEnd = nullptr;
    double f = PeltoMath::StringToDouble(pText, cDec, cThousand, nStatus, &pEnd);
    if (pEnd < pText || pEnd > pText + std::strlen(pText)) std::abort();
    if (nStatus != 0 && nStatus != PELTOMATH_STATUS_RANGE) std::abort();

    for (char cFormat : {'A', 'E', 'F', 'G'}) {
        String aOut;
        PeltoMath::DoubleToString(aOut, f, cFormat, nPlaces, cDec, nPlaces & 1);
        if (cFormat == 'A' || cFormat == 'G')
            PeltoMath::DoubleToString(aOut, f, cFormat, PELTOMATH_DEFAULT_PLACES, '.', FALSE);
    }
    for (int nMode = 0; nMode <= 7; ++nMode)
        PeltoMath::Round(f, short(nPlaces % 24), PeltoMathRoundingMode(nMode));
    std::free(pText);
    return 0;
}
