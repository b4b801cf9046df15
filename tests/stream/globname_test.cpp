// Class identifiers: sharing, text forms against python3's uuid, the stream form, ordering and
// the list.
#include <quarn/stream/globname.hpp>
#include <quarn/stream/memstream.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes the program to a uniquely named temporary file, runs python3 on it and returns its
// standard output, one element per line without the newline. Output missing because the
// interpreter did not run shows only as too few elements, so a caller has to check the count
// before it indexes. A line of more than 511 characters would arrive as several elements.
std::vector<std::string> RunPython(const std::string& rProgram) {
    char aName[] = "/tmp/globname_testXXXXXX";
    int fd = mkstemp(aName);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    fputs(rProgram.c_str(), f);
    // Closing flushes the buffered text to the file; python3 opens it by name and would otherwise
    // find it empty or cut short.
    fclose(f);
    FILE* p = popen((std::string("python3 ") + aName).c_str(), "r");
    std::vector<std::string> aLines;
    char aLine[512];
    while (p && fgets(aLine, sizeof aLine, p)) {
        std::string s(aLine);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        aLines.push_back(s);
    }
    if (p) pclose(p);
    unlink(aName);
    return aLines;
}

// Takes the length from Len(), so a zero byte inside the text does not end the copy.
std::string Str(const String& r) { return std::string(r.GetBuffer(), r.Len()); }

// Returns the streamed bytes as lower-case hex, two digits a byte. The Python comparison below
// feeds the default form to bytes_le, so it depends on the default number format being
// little-endian.
std::string StreamHex(const RkGlobalName& rName, bool bBig = false) {
    RkMemoryStream aStream(0, 64);
    if (bBig) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
    aStream << rName;
    aStream.Flush();
    // The bytes must be unsigned for %02x: a signed 0x80 would be widened to ffffff80, and the
    // three-byte buffer would keep only ff.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aStream.GetBlock());
    std::string s;
    char a[3];
    for (ULONG i = 0; i < aStream.GetEndOfData(); ++i) {
        snprintf(a, sizeof a, "%02x", p[i]);
        s += a;
    }
    return s;
}

TEST(GlobalNameShare, EmptyNamesShareTheStaticBlock) {
    RkGlobalName a, b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData(), RkGlobalName::GetEmptyData());
    a += 1;
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetGUID().Data1, 1u);
    EXPECT_EQ(b.GetGUID().Data1, 0u);
    EXPECT_EQ(RkGlobalName::GetEmptyData()->aGuid.Data1, 0u);
}

TEST(GlobalNameShare, CopiesShareUntilChanged) {
    RkGlobalName a(0x12345678, 0x9ABC, 0xDEF0, 1, 2, 3, 4, 5, 6, 7, 8);
    RkGlobalName b(a);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->nRefCount, 2u);
    // The pointer leads into a temporary, which lives until the end of this statement. b gives up
    // its share of a's block instead of overwriting it, so a's count falls from 2 to 1.
    b.MakeFromMemory(&RkGlobalName().GetGUID());
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->nRefCount, 1u);
    EXPECT_TRUE(b == RkGlobalName());
    // Assignment to itself and across keeps counts right.
    b = a;
    // Two handles hold the block here. A release without its matching acquire would leave 1, and
    // the reverse would leave 3.
    b = b;
    EXPECT_EQ(a.GetData()->nRefCount, 2u);
    RkGlobalName c;
    c = a;
    EXPECT_EQ(a.GetData()->nRefCount, 3u);
}

TEST(GlobalNameShare, ManyEmptyHandlesNeverFreeTheStaticBlock) {
    // Beyond the 65536 handles where a 16-bit count would wrap to 0.
    const ULONG nBefore = RkGlobalName::GetEmptyData()->nRefCount;
    {
        // Counts are compared with nBefore because other empty names may be alive. A 16-bit count
        // would show only 70000 - 65536 = 4464 more.
        std::vector<RkGlobalName> aNames(70000);
        EXPECT_EQ(RkGlobalName::GetEmptyData()->nRefCount, nBefore + 70000);
        // Declared after the vector, the list is destroyed first; its 1000 entries and then the
        // 70000 handles must all give their counts back before the check after the block.
        std::unique_ptr<RkGlobalNameList> pList(new RkGlobalNameList);
        for (int i = 0; i < 1000; ++i) pList->Append(aNames[size_t(i)]);
    }
    EXPECT_EQ(RkGlobalName::GetEmptyData()->nRefCount, nBefore);
    RkGlobalName a;
    a += 5;  // a change never writes the static block
    EXPECT_EQ(RkGlobalName::GetEmptyData()->aGuid.Data1, 0u);
}

TEST(GlobalNameText, HexAndCtorNamesMatchPythonUuid) {
    // The fixed seed yields the same 30 random names on every run, so a mismatch can be
    // reproduced.
    std::mt19937 aGen(2109);
    std::vector<RkGlobalName> aNames;
    aNames.push_back(RkGlobalName());
    aNames.push_back(RkGlobalName(0xFFFFFFFF, 0xFFFF, 0xFFFF, 255, 255, 255, 255, 255, 255, 255, 255));
    aNames.push_back(RkGlobalName(0x6ba7b810, 0x9dad, 0x11d1, 0x80, 0xb4, 0, 0xc0, 0x4f, 0xd4, 0x30, 0xc8));
    for (int i = 0; i < 30; ++i) {
        GUID g;
        unsigned char* p = reinterpret_cast<unsigned char*>(&g);
        for (size_t k = 0; k < sizeof g; ++k) p[k] = static_cast<unsigned char>(aGen());
        aNames.push_back(RkGlobalName(g));
    }
    std::string aProgram = "import uuid\n";
    for (const RkGlobalName& r : aNames) {
        // Each name produces two output lines, first the hex name and then the constructor
        // arguments. Python prints the hex in lower case while GetHexName uses upper case for the
        // first three fields only, so the program raises just the first 18 characters (8 + 1 + 4 +
        // 1 + 4).
        aProgram += "u = uuid.UUID(bytes_le=bytes.fromhex('" + StreamHex(r) + "'))\n"
                    "s = str(u)\n"
                    "print(s[:18].upper() + s[18:])\n"
                    "b = u.bytes\n"
                    "print('0x%08X,0x%04X,0x%04X,' % (u.time_low, u.time_mid, u.time_hi_version)"
                    " + ','.join('0x%02x' % c for c in b[8:]))\n";
    }
    std::vector<std::string> aLines = RunPython(aProgram);
    // 33 names must give 66 lines. This has to stop the test, since the loop reads elements 2 * i
    // and 2 * i + 1.
    ASSERT_EQ(aLines.size(), 2 * aNames.size());
    for (size_t i = 0; i < aNames.size(); ++i) {
        EXPECT_EQ(Str(aNames[i].GetHexName()), aLines[2 * i]);
        EXPECT_EQ(Str(aNames[i].GetctorName()), aLines[2 * i + 1]);
        // The hex name parses back to the same name.
        RkGlobalName aBack;
        EXPECT_TRUE(aBack.MakeId(aNames[i].GetHexName()));
        EXPECT_TRUE(aBack == aNames[i]) << aLines[2 * i];
    }
}

TEST(GlobalNameText, MakeIdAcceptsEitherCaseAndRejectsMalformedText) {
    RkGlobalName aName;
    ASSERT_TRUE(aName.MakeId("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    EXPECT_EQ(Str(aName.GetHexName()), "6BA7B810-9DAD-11D1-80b4-00c04fd430c8");
    EXPECT_EQ(aName.GetGUID().Data1, 0x6ba7b810u);
    EXPECT_EQ(aName.GetGUID().Data4[7], 0xc8);
    ASSERT_TRUE(aName.MakeId("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));

    // Apart from the two wrong lengths and the empty text, the entries are all 36 characters long,
    // so a length check alone would accept them; each fails on a dash or a digit. The blank and
    // the extra '-' are characters that a lenient number parser might skip or take as a sign.
    const char* const aBad[] = {
        "6ba7b810-9dad-11d1-80b4-00c04fd430c",    // 35 characters
        "6ba7b810-9dad-11d1-80b4-00c04fd430c88",  // 37
        "6ba7b810-9dad-11d1x80b4-00c04fd430c8",   // no '-' at 18
        "6ba7b8109-dad-11d1-80b4-00c04fd430c8",   // no '-' at 8
        "6ba7b810-9dad-11d1-80b4000c04fd430c8",   // no '-' at 23
        "6ba7b81g-9dad-11d1-80b4-00c04fd430c8",   // not a hex digit
        "6ba7b810-9dad-11d1-80b4-00c04fd430 8",
        "6ba7b810-9dad-11d1-8-b4-00c04fd430c8",
        "",
    };
    RkGlobalName aKeep(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    // The second handle makes an early private copy visible: were aKeep the only holder, its block
    // pointer could stay the same even if MakeId had prepared to write.
    RkGlobalName aCopy(aKeep);
    for (const char* p : aBad) {
        EXPECT_FALSE(aKeep.MakeId(p)) << p;
        EXPECT_TRUE(aKeep == RkGlobalName(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
        EXPECT_EQ(aKeep.GetData(), aCopy.GetData());  // not even made private
    }
    // An embedded zero is no hex digit.
    EXPECT_FALSE(aKeep.MakeId(String("6ba7b810-9dad-11d1-80b4-00c04fd430\0" "8", 36)));
}

TEST(GlobalNameStream, SixteenBytesInTheNumberFormat) {
    RkGlobalName a(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16);
    // Only Data1 to Data3 follow the number format: 0x01020304 becomes 04030201 here and 01020304
    // below. The eight Data4 bytes keep their order in both.
    EXPECT_EQ(StreamHex(a), "0403020106050807090a0b0c0d0e0f10");
    EXPECT_EQ(StreamHex(a, true), "0102030405060708090a0b0c0d0e0f10");
    for (bool bBig : {false, true}) {
        RkMemoryStream aStream(0, 64);
        if (bBig) aStream.SetNumberFormatInt(NUMBERFORMAT_INT_BIGENDIAN);
        aStream << a << RkGlobalName();
        aStream.Seek(0);
        // aShared starts on aBack's block and aEmpty on a's, so a read that wrote into a shared
        // block would change another name as well.
        RkGlobalName aBack, aShared(aBack), aEmpty(a);
        aStream >> aBack >> aEmpty;
        EXPECT_EQ(aStream.GetError(), ERRCODE_NONE);
        EXPECT_TRUE(aBack == a);
        EXPECT_TRUE(aShared == RkGlobalName());  // reading made aBack's block private first
        EXPECT_TRUE(aEmpty == RkGlobalName());
        EXPECT_EQ(a.GetGUID().Data1, 0x01020304u);
    }
    // Ten bytes cover Data1 to Data3 and two bytes of Data4, so the read runs out in the middle of
    // the name.
    char aShort[10] = {};
    RkMemoryStream aStream(aShort, sizeof aShort, STREAM_READ);
    RkGlobalName aPart;
    aStream >> aPart;
    EXPECT_TRUE(aStream.IsEof());
}

// The rows set fields against each other. In the second, Data3 decides (1 < 2) although Data1 is 9
// against 1; in the fifth, the last Data4 byte outweighs both Data2 and Data1. The rows with 0x7F
// and 0x7FFFFFFF fail if Data4 or Data1 is compared as signed.
TEST(GlobalNameOrder, Data3ThenData4ThenData2ThenData1) {
    // Each row: a < b.
    const RkGlobalName aPairs[][2] = {
        {RkGlobalName(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        {RkGlobalName(9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)},
        {RkGlobalName(0, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0)},
        {RkGlobalName(0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(0, 0, 5, 2, 0, 0, 0, 0, 0, 0, 0)},
        {RkGlobalName(9, 9, 5, 1, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 1)},
        {RkGlobalName(0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0)},
        {RkGlobalName(0xFFFFFFFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        {RkGlobalName(0x7FFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), RkGlobalName(0x80000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const auto& r : aPairs) {
        EXPECT_TRUE(r[0] < r[1]) << Str(r[0].GetHexName()) << " < " << Str(r[1].GetHexName());
        EXPECT_FALSE(r[1] < r[0]);
        // The order must be strict: a comparison that ended in <= would pass the two checks above
        // and fail here.
        EXPECT_FALSE(r[0] < r[0]);
        EXPECT_TRUE(r[0] != r[1]);
    }
}

TEST(GlobalNameIncrement, CarriesIntoData2) {
    RkGlobalName a(0xFFFFFFFF, 0x0010, 7, 0, 0, 0, 0, 0, 0, 0, 0);
    RkGlobalName aCopy(a);
    a += 1;
    EXPECT_EQ(a.GetGUID().Data1, 0u);
    EXPECT_EQ(a.GetGUID().Data2, 0x11);
    EXPECT_EQ(aCopy.GetGUID().Data1, 0xFFFFFFFFu);
    // 0 + 0xFFFFFFFF just fits into Data1, so there is no carry and Data2 stays 0x11.
    a += 0xFFFFFFFF;
    EXPECT_EQ(a.GetGUID().Data1, 0xFFFFFFFFu);
    EXPECT_EQ(a.GetGUID().Data2, 0x11);
    RkGlobalName b(0xFFFFFFF0, 0xFFFF, 7, 0, 0, 0, 0, 0, 0, 0, 0);
    // 0xFFFFFFF0 + 0x20 leaves 0x10 and a carry, which turns Data2 from 0xFFFF to 0 and is then
    // dropped without reaching Data3.
    EXPECT_EQ(&(b += 0x20), &b);
    EXPECT_EQ(b.GetGUID().Data1, 0x10u);
    EXPECT_EQ(b.GetGUID().Data2, 0);  // data2 wraps too
    EXPECT_EQ(b.GetGUID().Data3, 7);
}

TEST(GlobalNameList, EntriesShareAndCount) {
    RkGlobalName a(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    RkGlobalName b(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    {
        RkGlobalNameList aList;
        aList.Append(a);
        aList.Append(b);
        aList.Append(a);
        EXPECT_EQ(aList.Count(), 3u);
        // a itself and entries 0 and 2 hold the block; a repeated name is stored again, not
        // merged.
        EXPECT_EQ(a.GetData()->nRefCount, 3u);
        RkGlobalName aGot = aList.GetObject(1);
        EXPECT_EQ(aGot.GetData(), b.GetData());
        // An index past the end gives an empty name, which a caller cannot tell from an empty name
        // stored in the list.
        EXPECT_TRUE(aList.GetObject(7) == RkGlobalName());
        // The argument has a block of its own, so Has must compare values and not block pointers.
        EXPECT_TRUE(aList.Has(RkGlobalName(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
        EXPECT_FALSE(aList.Has(RkGlobalName(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
        EXPECT_FALSE(aList.Has(RkGlobalName()));
        // A name changed after it was appended leaves the entry as it was.
        a += 10;
        EXPECT_TRUE(aList.Has(RkGlobalName(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
        EXPECT_FALSE(aList.Has(a));
    }
    // The list's counts went with it; the blocks that only it held are freed (under ASan a
    // leak or a double free shows here).
    EXPECT_EQ(a.GetData()->nRefCount, 1u);
    // The list entry and aGot also held b's block, and both ended with the scope above.
    EXPECT_EQ(b.GetData()->nRefCount, 1u);
}

}  // namespace
