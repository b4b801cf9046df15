// Reference counting: the count word through an object's life, deletion by the last release,
// virtual bases sharing one count, the release callback of RkCompatRefBase, and the references
// that RkRefBaseMemberList holds.
#include <quarn/stream/refbase.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its destruction so that a test can tell "deleted" from "alive" without touching the
// object afterwards.
class Tracked : public RkRefBase {
public:
    explicit Tracked(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~Tracked() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

TEST(RkRefBase, CountWordThroughReferencesAndRelease) {
    int deleted = 0;
    Tracked* p = new Tracked(&deleted);
    EXPECT_EQ(p->GetRefCount(), RKREF_NEVERREFERENCED);

    // Each step: operation, then the expected count word.
    struct Step {
        bool bAdd;
        ULONG nExpected;
    };
    const Step steps[] = {{true, 1}, {true, 2}, {true, 3}, {false, 2}, {true, 3}, {false, 2},
                          {false, 1}};
    for (const Step& s : steps) {
        if (s.bAdd)
            p->AddRef();
        else
            p->ReleaseReference();
        EXPECT_EQ(p->GetRefCount(), s.nExpected);
        EXPECT_EQ(deleted, 0);
    }
    p->ReleaseReference();
    EXPECT_EQ(deleted, 1);
}

TEST(RkRefBase, ReleaseOfNeverReferencedObjectDeletesNothing) {
    int deleted = 0;
    Tracked* p = new Tracked(&deleted);
    p->ReleaseReference();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(p->GetRefCount(), 0x7FFFFFFFu);
    delete p;  // still the creator's to delete
    EXPECT_EQ(deleted, 1);

    // A new object given no reference at all is never deleted by the count either.
    Tracked stackObject(&deleted);
    EXPECT_EQ(stackObject.GetRefCount(), RKREF_NEVERREFERENCED);
}

// Takes and gives back a reference while it is being destroyed, as an object does that passes
// itself to a helper from its destructor.
class SelfReferencingInDestructor : public RkRefBase {
public:
    SelfReferencingInDestructor(int* pDeleted, ULONG* pSeen) : m_pDeleted(pDeleted), m_pSeen(pSeen) {}
    ~SelfReferencingInDestructor() override {
        *m_pSeen = GetRefCount();
        AddRef();
        ReleaseReference();
        ++*m_pDeleted;
    }

private:
    int* m_pDeleted;
    ULONG* m_pSeen;
};

TEST(RkRefBase, BalancedPairInsideDestructorDoesNotDeleteAgain) {
    int deleted = 0;
    ULONG seen = 0;
    auto* p = new SelfReferencingInDestructor(&deleted, &seen);
    p->AddRef();
    p->ReleaseReference();  // under AddressSanitizer a second delete would abort here
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(seen, RKREF_DELETING);
}

// A class that keeps its objects instead of deleting them: ReleaseReference must reach the
// override.
class Pooled : public RkRefBase {
public:
    explicit Pooled(std::vector<Pooled*>* pPool) : m_pPool(pPool) {}
    void QueryDelete() override { m_pPool->push_back(this); }

private:
    std::vector<Pooled*>* m_pPool;
};

TEST(RkRefBase, LastReleaseCallsOverriddenQueryDelete) {
    std::vector<Pooled*> pool;
    Pooled obj(&pool);
    obj.AddRef();
    obj.AddRef();
    obj.ReleaseReference();
    EXPECT_TRUE(pool.empty());
    obj.ReleaseReference();
    ASSERT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool[0], &obj);
}

// Two interfaces over one virtual count, the way byte stores derive.
class Readable : public virtual RkRefBase {};
class Writable : public virtual RkRefBase {};
class ReadWrite : public Readable, public Writable {
public:
    explicit ReadWrite(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~ReadWrite() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

TEST(RkRefBase, VirtualBaseKeepsOneCountForAllPaths) {
    int deleted = 0;
    auto* p = new ReadWrite(&deleted);
    Readable* r = p;
    Writable* w = p;
    r->AddRef();
    w->AddRef();
    EXPECT_EQ(p->GetRefCount(), 2u);
    r->ReleaseReference();
    EXPECT_EQ(deleted, 0);
    w->ReleaseReference();  // deletes the whole object through the virtual destructor
    EXPECT_EQ(deleted, 1);
}

TEST(RkRefBase, CopyStartsNeverReferencedAndAssignmentKeepsCount) {
    int deleted = 0;
    Tracked a(&deleted);
    a.AddRef();
    a.AddRef();
    Tracked b(a);
    EXPECT_EQ(b.GetRefCount(), RKREF_NEVERREFERENCED);
    Tracked c(&deleted);
    c.AddRef();
    c = a;
    EXPECT_EQ(c.GetRefCount(), 1u);
    EXPECT_EQ(a.GetRefCount(), 2u);
}

struct ReleaseLog {
    int nCalls = 0;
    void* pLastArg = nullptr;
};
ReleaseLog g_aReleaseLog;

LONG RecordRelease(void* pArg) {
    ++g_aReleaseLog.nCalls;
    g_aReleaseLog.pLastArg = pArg;
    return 0;
}

TEST(RkCompatRefBase, LastReleaseCallsReleaseFunctionOnce) {
    g_aReleaseLog = ReleaseLog();
    int handle = 0;
    auto* p = new RkCompatRefBase(&RecordRelease, &handle);
    EXPECT_EQ(p->GetReleaseFunc(), &RecordRelease);
    EXPECT_EQ(p->GetReleaseArg(), &handle);
    p->AddRef();
    p->AddRef();
    p->ReleaseReference();
    EXPECT_EQ(g_aReleaseLog.nCalls, 0);
    p->ReleaseReference();
    EXPECT_EQ(g_aReleaseLog.nCalls, 1);
    EXPECT_EQ(g_aReleaseLog.pLastArg, &handle);
}

TEST(RkCompatRefBase, NullReleaseFunctionIsSkipped) {
    auto* p = new RkCompatRefBase();
    EXPECT_EQ(p->GetReleaseFunc(), nullptr);
    p->AddRef();
    p->ReleaseReference();  // must not call through a null pointer

    RkCompatRefBase* q = new RkCompatRefBase(nullptr, &g_aReleaseLog);
    delete q;
}

// A fixture of counted objects whose counts and deletions a test can read at any time: each
// object's count word is mirrored into a table on every change the test makes through the
// list, so an object the list deleted is never touched again.
class MemberListTest : public ::testing::Test {
protected:
    // An object that reports its death into the fixture.
    class Member : public RkRefBase {
    public:
        Member(MemberListTest* pOwner, int nIndex) : m_pOwner(pOwner), m_nIndex(nIndex) {}
        ~Member() override { m_pOwner->m_aDeleted[m_nIndex] = true; }

    private:
        MemberListTest* m_pOwner;
        int m_nIndex;
    };

    void SetUp() override {
        for (int i = 0; i < kMembers; ++i) {
            m_aDeleted[i] = false;
            m_pMembers[i] = new Member(this, i);
            m_pMembers[i]->AddRef();  // the test's own reference keeps each alive
        }
    }
    void TearDown() override {
        for (int i = 0; i < kMembers; ++i)
            if (!m_aDeleted[i])
                m_pMembers[i]->ReleaseReference();
        for (int i = 0; i < kMembers; ++i)
            EXPECT_TRUE(m_aDeleted[i]) << "member " << i << " kept a reference";
    }

    // The count words of all members (the test's own reference included); "x" for deleted.
    std::string Counts() const {
        std::string s;
        for (int i = 0; i < kMembers; ++i)
            s += m_aDeleted[i] ? std::string("x") : std::to_string(m_pMembers[i]->GetRefCount());
        return s;
    }
    // The entries of a list as member indices ("-" for null).
    std::string Entries(const RkRefBaseMemberList& r) const {
        std::string s;
        for (ULONG i = 0; i < r.Count(); ++i) {
            RkRefBase* p = r.GetObject(i);
            int n = -1;
            for (int j = 0; j < kMembers; ++j)
                if (p == m_pMembers[j])
                    n = j;
            s += n < 0 ? std::string("-") : std::to_string(n);
        }
        return s;
    }
    RkRefBase* M(int i) { return m_pMembers[i]; }
    void Fill(RkRefBaseMemberList& r, std::initializer_list<int> aIndices) {
        for (int i : aIndices)
            r.Insert(M(i), CONTAINER_APPEND);
    }

    static constexpr int kMembers = 6;
    RkRefBase* m_pMembers[kMembers];
    bool m_aDeleted[kMembers];
};

TEST_F(MemberListTest, InsertTakesAndRemoveDropsOneReference) {
    RkRefBaseMemberList list;
    Fill(list, {0, 1, 2});
    list.Insert(M(3), M(1));       // before member 1
    list.Insert(M(4), M(5));       // member 5 is not in the list: nothing happens
    list.Insert(nullptr, CONTAINER_APPEND);
    EXPECT_EQ(Entries(list), "0312-");
    EXPECT_EQ(Counts(), "222211");

    EXPECT_EQ(list.Remove(M(3)), M(3));
    EXPECT_EQ(list.Remove(0), M(0));
    EXPECT_EQ(list.Remove(M(5)), nullptr);  // absent
    EXPECT_EQ(list.Remove(7), nullptr);
    list.Seek(1);
    EXPECT_EQ(list.Remove(), M(2));
    EXPECT_EQ(Entries(list), "1-");
    EXPECT_EQ(Counts(), "121111");
    EXPECT_EQ(list.Remove(M(1)), M(1));
    EXPECT_EQ(list.Remove(), nullptr);  // the null entry leaves quietly
    EXPECT_EQ(list.Remove(), nullptr);  // empty
    EXPECT_EQ(Counts(), "111111");
}

TEST_F(MemberListTest, NativeIntegerPositionsPickThePositionOverloads) {
    RkRefBaseMemberList list;
    Fill(list, {0, 1, 2, 3});
    list.Insert(M(4), 0L);                    // long
    list.Insert(M(5), -1);                    // negative: appends
    EXPECT_EQ(Entries(list), "401235");
    EXPECT_EQ(list.Remove(1UL), M(0));        // unsigned long
    EXPECT_EQ(list.Remove(-1L), nullptr);     // no such position
    EXPECT_EQ(list.Remove(0x100000000L), nullptr);
    EXPECT_EQ(list.Replace(M(0), 0), M(4));   // int
    EXPECT_EQ(list.Replace(M(4), 0x100000000UL), nullptr);
    EXPECT_EQ(Entries(list), "01235");
    EXPECT_EQ(Counts(), "222212");
}

TEST_F(MemberListTest, LastReferenceHeldByListDeletesOnRemove) {
    RkRefBaseMemberList list;
    Fill(list, {0, 1});
    M(0)->ReleaseReference();  // the list's reference is now the only one
    EXPECT_EQ(Counts(), "121111");
    RkRefBase* pGone = list.Remove(0);
    EXPECT_EQ(pGone, M(0));  // the pointer tells that something left; the object is gone
    EXPECT_EQ(Counts(), "x21111");
}

TEST_F(MemberListTest, ReplaceTakesTheNewReferenceBeforeDroppingTheOld) {
    RkRefBaseMemberList list;
    Fill(list, {0, 1, 2});
    EXPECT_EQ(list.Replace(M(3), 1), M(1));
    EXPECT_EQ(Entries(list), "032");
    EXPECT_EQ(Counts(), "212211");
    list.Seek(0);
    EXPECT_EQ(list.Replace(M(4)), M(0));
    EXPECT_EQ(list.Replace(M(5), M(2)), M(2));
    EXPECT_EQ(Entries(list), "435");
    EXPECT_EQ(Counts(), "111222");

    // Nothing to replace: nothing stored, no reference taken.
    EXPECT_EQ(list.Replace(M(0), 3), nullptr);
    EXPECT_EQ(list.Replace(M(0), M(1)), nullptr);
    EXPECT_EQ(Counts(), "111222");

    // Replacing an entry by itself, when the list holds its only reference, keeps it alive.
    M(3)->ReleaseReference();
    EXPECT_EQ(list.Replace(M(3), 1), M(3));
    EXPECT_EQ(Counts(), "111122");
    EXPECT_EQ(Entries(list), "435");

    RkRefBaseMemberList empty;
    EXPECT_EQ(empty.Replace(M(0)), nullptr);
    EXPECT_EQ(Counts(), "111122");
}

TEST_F(MemberListTest, CopyAndDestructionRaiseAndLowerEachCount) {
    RkRefBaseMemberList list;
    Fill(list, {0, 1, 2});
    {
        RkRefBaseMemberList copy(list);
        EXPECT_EQ(Entries(copy), "012");
        EXPECT_EQ(Counts(), "333111");
    }
    EXPECT_EQ(Counts(), "222111");
    RkRefBaseMemberList empty;
    empty.Clear();  // nothing to do
    EXPECT_EQ(empty.Count(), 0u);
}

TEST_F(MemberListTest, AssignmentMovesReferencesAndSelfAssignmentChangesNothing) {
    RkRefBaseMemberList three;
    RkRefBaseMemberList two;
    Fill(three, {0, 1, 2});
    Fill(two, {3, 4});
    three = two;
    EXPECT_EQ(Entries(three), "34");
    EXPECT_EQ(Counts(), "111331");

    // A list that shares entries with the one assigned keeps them alive throughout.
    RkRefBaseMemberList shared;
    Fill(shared, {4});
    M(4)->ReleaseReference();
    two.Clear();
    three.Clear();
    EXPECT_EQ(Counts(), "111111");
    three.Insert(M(4), CONTAINER_APPEND);
    shared = three;
    EXPECT_EQ(Entries(shared), "4");
    EXPECT_EQ(Counts(), "111121");

    RkRefBaseMemberList& alias = shared;
    shared = alias;
    EXPECT_EQ(Entries(shared), "4");
    EXPECT_EQ(Counts(), "111121");
    M(4)->AddRef();  // for TearDown, which drops one reference per member
}

TEST_F(MemberListTest, AppendAndClear) {
    RkRefBaseMemberList list;
    RkRefBaseMemberList other;
    Fill(list, {0});
    Fill(other, {1, 2});
    list.Append(other);
    EXPECT_EQ(Entries(list), "012");
    list.Append(list);  // itself: each entry once more
    EXPECT_EQ(Entries(list), "012012");
    EXPECT_EQ(Counts(), "344111");
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Counts(), "122111");
}

TEST_F(MemberListTest, DestroyingTheListReleasesLastReferences) {
    auto* pList = new RkRefBaseMemberList;
    Fill(*pList, {0, 1, 2});
    for (int i = 0; i < 3; ++i)
        M(i)->ReleaseReference();
    EXPECT_EQ(Counts(), "111111");
    delete pList;
    EXPECT_EQ(Counts(), "xxx111");
}

}  // namespace
