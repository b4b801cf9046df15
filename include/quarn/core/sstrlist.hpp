// SStringList: a sorted list of String pointers with unique texts, ordered byte by byte as
// String::Compare orders them.  The list does not own the strings.
//
//   SStringList aNames;
//   String aB("b"), aA("a");
//   aNames.PutString(&aB);                 // 0
//   aNames.PutString(&aA);                 // 0: "a" sorts first
//   aNames.IsString(&aB);                  // 1
//
// Positions are 32-bit; SSTRLIST_NOTFOUND (0x0FFFFFFF, not 0xFFFFFFFF) means none.
#ifndef QUARN_CORE_SSTRLIST_HPP
#define QUARN_CORE_SSTRLIST_HPP

#include <quarn/core/container.hpp>
#include <quarn/core/types.hpp>

class String;

constexpr ULONG SSTRLIST_NOTFOUND = 0x0FFFFFFF;

class SStringList {
public:
    SStringList();
    SStringList(const SStringList&) = delete;
    SStringList& operator=(const SStringList&) = delete;
    // Frees the list, not the strings.
    ~SStringList();

    // Inserts the pointer at its sorted place and returns the position; SSTRLIST_NOTFOUND, and
    // nothing inserted, when an equal text is present.
    ULONG PutString(String* pStr);
    // The position of the entry whose text equals pStr's; SSTRLIST_NOTFOUND when none does.
    ULONG IsString(String* pStr);

    ULONG Count() const { return aList.Count(); }
    String* GetString(ULONG nPos) const { return static_cast<String*>(aList.GetObject(nPos)); }

private:
    ULONG ImpSearch(const String& rStr) const;

    Container aList;
};

#endif
