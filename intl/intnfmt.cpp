// International's display texts: dates, times, durations, numbers, currency and percent.
//
// Every text is written through a TextSink that counts what it is given and stores only what
// fits.  A formatter first writes into a stack buffer; only a text longer than that (a large
// count of decimals, long record texts) is written a second time straight into a String block
// of the measured length.  So any decimal count gives the whole text, and the common case costs
// one pass and the result String alone.
#include <cstring>
#include <quarn/intl/intn.hpp>

#include "intl/intn_impl.hpp"

namespace {

class TextSink {
public:
    TextSink(char* pBuf, size_t nCap) : mpBuf(pBuf), mnCap(nCap), mnLen(0) {}

    // A character of 0 (an unset separator) writes nothing.
    void Put(char c) {
        if (!c) return;
        if (mnLen < mnCap) mpBuf[mnLen] = c;
        ++mnLen;
    }
    void Put(const char* p, size_t n) {
        if (mnLen < mnCap) std::memcpy(mpBuf + mnLen, p, n < mnCap - mnLen ? n : mnCap - mnLen);
        mnLen += n;
    }
    void Put(const String& r) { Put(r.GetBuffer(), r.Len()); }
    void Repeat(char c, size_t n) {
        if (!c) return;
        if (mnLen < mnCap) std::memset(mpBuf + mnLen, c, n < mnCap - mnLen ? n : mnCap - mnLen);
        mnLen += n;
    }
    size_t Len() const { return mnLen; }

private:
    char* mpBuf;
    size_t mnCap;
    size_t mnLen;
};

// Runs the writer into a stack buffer and, when the text did not fit, once more into a String
// block of the measured length (cut at STRING_MAXLEN).
template <class Writer>
String MakeText(const Writer& rWrite) {
    char aBuf[128];
    TextSink aSink(aBuf, sizeof aBuf);
    rWrite(aSink);
    if (aSink.Len() <= sizeof aBuf) return String(aBuf, USHORT(aSink.Len()));
    const size_t nLen = aSink.Len() < STRING_MAXLEN ? aSink.Len() : STRING_MAXLEN;
    String aText;
    TextSink aFull(aText.AllocBuffer(USHORT(nLen)), nLen);
    rWrite(aFull);
    return aText;
}

// The decimal digits of n, most significant first; returns their count (1 for 0).
size_t ToDigits(ULONG n, char (&aDigits)[10]) {
    char aRev[10];
    size_t nCount = 0;
    do {
        aRev[nCount++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    for (size_t i = 0; i < nCount; ++i) aDigits[i] = aRev[nCount - 1 - i];
    return nCount;
}

// The three digit writers.
void PutPlain(TextSink& rSink, ULONG n) {
    char aDigits[10];
    rSink.Put(aDigits, ToDigits(n, aDigits));
}

void PutPadded(TextSink& rSink, ULONG n, size_t nWidth) {
    char aDigits[10];
    const size_t nCount = ToDigits(n, aDigits);
    if (nCount < nWidth) rSink.Repeat('0', nWidth - nCount);
    rSink.Put(aDigits, nCount);
}

// Only values below 100 come here (day, month, hour mod 24); larger ones keep their last two
// digits rather than spill.
void PutOneOrTwo(TextSink& rSink, ULONG n, BOOL bLeadingZero) {
    n %= 100;
    if (n < 10) {
        if (bLeadingZero) rSink.Put('0');
        rSink.Put(char('0' + n));
    } else {
        rSink.Put(char('0' + n / 10));
        rSink.Put(char('0' + n % 10));
    }
}

void PutYear(TextSink& rSink, USHORT nYear, BOOL bCentury) {
    if (bCentury)
        PutPadded(rSink, nYear, 4);
    else
        PutPadded(rSink, nYear % 100, 2);
}

// The number text of a sign and magnitude with nDecimals decimals.  cFractionZero stands for
// each digit of a shown fraction that is all zeros (the currency zero character).
void PutNumber(TextSink& rSink, const FormatTable& f, bool bNegative, ULONG nAbs, USHORT nDecimals,
               char cFractionZero) {
    if (bNegative) rSink.Put('-');
    char aDigits[10];
    const size_t nCount = ToDigits(nAbs, aDigits);
    const size_t nDec = nDecimals;
    if (nCount <= nDec) {
        // No integer digits.  Only zero has an all-zero fraction here.
        if (nAbs == 0 && !f.bNumTrailingZeros) {
            rSink.Put('0');
            return;
        }
        if (f.bNumLeadingZero) rSink.Put('0');
        rSink.Put(f.cNumDecimalSep);
        if (nAbs == 0) {
            rSink.Repeat(cFractionZero, nDec);
        } else {
            rSink.Repeat('0', nDec - nCount);
            rSink.Put(aDigits, nCount);
        }
        return;
    }
    const size_t nInt = nCount - nDec;
    for (size_t i = 0; i < nInt; ++i) {
        rSink.Put(aDigits[i]);
        const size_t nLeft = nInt - 1 - i;
        if (nLeft && nLeft % 3 == 0 && f.bNumThousandSep) rSink.Put(f.cNumThousandSep);
    }
    if (nDec == 0) return;
    bool bAllZero = true;
    for (size_t i = nInt; i < nCount; ++i) bAllZero = bAllZero && aDigits[i] == '0';
    if (bAllZero && !f.bNumTrailingZeros) return;  // "12,00" becomes "12"
    rSink.Put(f.cNumDecimalSep);
    if (bAllZero)
        rSink.Repeat(cFractionZero, nDec);
    else
        rSink.Put(aDigits + nInt, nDec);
}

ULONG Magnitude(LONG n) {
    return n < 0 ? ULONG(0) - ULONG(n) : ULONG(n);
}

// The currency patterns: 's' the symbol, 'n' the number, any other character itself.
// clang-format off
const char* const kCurrPositive[] = {"sn", "ns", "s n", "n s"};
const char* const kCurrNegative[] = {
    "(sn)", "-sn", "s-n", "sn-", "(ns)", "-ns", "n-s", "ns-",
    "-n s", "-s n", "n s-", "s -n", "s n-", "n- s", "(s n)", "(n s)"};
// clang-format on

// Day, month and year in a date order; any order but MDY and DMY is year-month-day.
const char* PartOrder(DateFormat eOrder) {
    return eOrder == MDY ? "mdy" : eOrder == DMY ? "dmy" : "ymd";
}

// Seconds and hundredths, shared by times and durations.
void PutSeconds(TextSink& rSink, const FormatTable& f, const Time& t, BYTE bSec, BYTE b100Sec) {
    if (!bSec) return;
    rSink.Put(f.cTimeSep);
    PutPadded(rSink, t.GetSec(), 2);
    if (!b100Sec) return;
    rSink.Put(f.cTime100SecSep);
    PutPadded(rSink, t.Get100Sec(), 2);
}

}  // namespace

String International::GetDate(const Date& rDate) const {
    const FormatTable& f = *mpImpl->pFormat;
    return MakeText([&](TextSink& s) {
        const char* pOrder = PartOrder(f.eDateFormat);
        for (int i = 0; i < 3; ++i) {
            if (i) s.Put(f.cDateSep);
            if (pOrder[i] == 'd')
                PutOneOrTwo(s, rDate.GetDay(), f.bDateDayLeadingZero);
            else if (pOrder[i] == 'm')
                PutOneOrTwo(s, rDate.GetMonth(), f.bDateMonthLeadingZero);
            else
                PutYear(s, rDate.GetYear(), f.bDateCentury);
        }
    });
}

String International::GetLongDate(const Date& rDate) const {
    const FormatTable& f = *mpImpl->pFormat;
    return MakeText([&](TextSink& s) {
        switch (f.eLongDateDayOfWeekFormat) {
            case DAYOFWEEK_SHORT:
                s.Put(GetAbbrevDayText(rDate.GetDayOfWeek()));
                s.Put(f.aLongDateDayOfWeekSep);
                break;
            case DAYOFWEEK_LONG:
                s.Put(GetDayText(rDate.GetDayOfWeek()));
                s.Put(f.aLongDateDayOfWeekSep);
                break;
            default:
                break;
        }
        auto day = [&] {
            PutOneOrTwo(s, rDate.GetDay(), f.bLongDateDayLeadingZero);
            s.Put(f.aLongDateDaySep);
        };
        auto month = [&] {
            switch (f.eLongDateMonthFormat) {
                case MONTH_NORMAL:
                    PutOneOrTwo(s, rDate.GetMonth(), 0);
                    break;
                case MONTH_ZERO:
                    PutOneOrTwo(s, rDate.GetMonth(), 1);
                    break;
                case MONTH_SHORT:
                    s.Put(GetAbbrevMonthText(rDate.GetMonth()));
                    break;
                default:
                    s.Put(GetMonthText(rDate.GetMonth()));
                    break;
            }
            s.Put(f.aLongDateMonthSep);
        };
        auto year = [&] {
            PutYear(s, rDate.GetYear(), f.bLongDateCentury);
            s.Put(f.aLongDateYearSep);
        };
        for (const char* p = PartOrder(f.eLongDateFormat); *p; ++p) {
            if (*p == 'd')
                day();
            else if (*p == 'm')
                month();
            else
                year();
        }
    });
}

String International::GetTime(const Time& rTime, BYTE bSec, BYTE b100Sec) const {
    const FormatTable& f = *mpImpl->pFormat;
    return MakeText([&](TextSink& s) {
        const USHORT nHour = rTime.GetHour();
        const bool b12 = f.eTimeFormat == HOUR_12;
        const USHORT nShown = b12 ? (nHour % 12 ? nHour % 12 : 12) : nHour % 24;
        PutOneOrTwo(s, nShown, f.bTimeLeadingZero);
        s.Put(f.cTimeSep);
        PutPadded(s, rTime.GetMin(), 2);
        PutSeconds(s, f, rTime, bSec, b100Sec);
        if (b12)
            s.Put(nHour % 24 < 12 ? f.aTimeAM : f.aTimePM);
        else
            s.Put(f.aTimeStr);
    });
}

String International::GetDuration(const Time& rTime, BYTE bSec, BYTE b100Sec) const {
    const FormatTable& f = *mpImpl->pFormat;
    return MakeText([&](TextSink& s) {
        if (rTime.GetTime() < 0) s.Put(' ');
        if (f.bTimeLeadingZero)
            PutPadded(s, rTime.GetHour(), 2);
        else
            PutPlain(s, rTime.GetHour());
        s.Put(f.cTimeSep);
        PutPadded(s, rTime.GetMin(), 2);
        PutSeconds(s, f, rTime, bSec, b100Sec);
    });
}

String International::GetNum(LONG n, USHORT nDecimals) const {
    const FormatTable& f = *mpImpl->pFormat;
    return MakeText([&](TextSink& s) { PutNumber(s, f, n < 0, Magnitude(n), nDecimals, '0'); });
}

String International::GetCurr(LONG n, USHORT nDecimals) const {
    const FormatTable& f = *mpImpl->pFormat;
    const char* pPattern = nullptr;
    if (n >= 0) {
        if (f.nCurrPositiveFormat < sizeof kCurrPositive / sizeof *kCurrPositive)
            pPattern = kCurrPositive[f.nCurrPositiveFormat];
    } else {
        if (f.nCurrNegativeFormat < sizeof kCurrNegative / sizeof *kCurrNegative)
            pPattern = kCurrNegative[f.nCurrNegativeFormat];
    }
    if (!pPattern) return String();
    // A zero character of 0 would put a zero byte into the text: it counts as '0'.
    const char cZero =
        f.cCurrZeroChar && f.cCurrZeroChar != '0' && nDecimals > 0 && f.bNumTrailingZeros
            ? f.cCurrZeroChar
            : '0';
    return MakeText([&](TextSink& s) {
        for (const char* p = pPattern; *p; ++p) {
            if (*p == 's')
                s.Put(f.aCurrSymbol);
            else if (*p == 'n')
                PutNumber(s, f, false, Magnitude(n), nDecimals, cZero);
            else
                s.Put(*p);
        }
    });
}

String International::GetPercent(LONG n) const {
    const USHORT nFormat = mpImpl->pFormat->nPercentFormat;
    return MakeText([&](TextSink& s) {
        if (nFormat == 2) s.Put('%');
        if (n < 0) s.Put('-');
        PutPlain(s, Magnitude(n));
        if (nFormat == 0) s.Put('%');
        if (nFormat == 1) s.Put(" %", 2);
    });
}
