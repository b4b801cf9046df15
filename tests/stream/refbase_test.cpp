// Reference counting: the count word through an object's life, deletion by the last release,
// virtual bases sharing one count, and the release callback of RkCompatRefBase.
#include <quarn/stream/refbase.hpp>

#include <gtest/gtest.h>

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

}  // namespace
