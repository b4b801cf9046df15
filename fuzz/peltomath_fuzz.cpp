// Reads numbers from arbitrary text, then writes the value read in every form.  The
// exponential form with fifteen digits must read back to the value within its precision, and
// every rounding mode must land between the floor and the ceiling rounding.
#include <quarn/core/peltomath.hpp>

#include <cmath>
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
    if (std::isfinite(f)) {
        String aOut;
        PeltoMath::DoubleToString(aOut, f, 'E', 14, '.', FALSE);
        int nBack = -1;
        const char* pBackEnd = nullptr;
        const double g = PeltoMath::StringToDouble(aOut.GetBuffer(), '.', ',', nBack, &pBackEnd);
        if (*pBackEnd || !(std::fabs(g - f) <= std::fabs(f) * 1e-13 + 1e-300)) std::abort();
    }

    const short nRoundPlaces = short(nPlaces % 24);
    const double fFloor = PeltoMath::Round(f, nRoundPlaces, PELTOMATH_ROUND_FLOOR);
    const double fCeiling = PeltoMath::Round(f, nRoundPlaces, PELTOMATH_ROUND_CEILING);
    for (int nMode = 0; nMode <= 7; ++nMode) {
        const double r = PeltoMath::Round(f, nRoundPlaces, PeltoMathRoundingMode(nMode));
        if (std::isfinite(f) && !(fFloor <= r && r <= fCeiling)) std::abort();
    }
    std::free(pText);
    return 0;
}
