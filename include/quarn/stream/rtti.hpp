// The library's own run-time type information, and RkRttiBase, the root of the persistent
// objects.
//
// Every class that takes part has four operations:
//   static TypeId StaticType()          the class's own TypeId
//   virtual TypeId Type() const         StaticType() of the object's most derived class
//   static BOOL IsOf(TypeId)            TRUE for the class's own TypeId, else the base's IsOf;
//                                       a root class (no participating base) answers FALSE
//   virtual BOOL IsA(TypeId) const      the IsOf of the object's most derived class
// so an object is of its own class and of each participating base, and nothing is of the null
// TypeId.
//
// A TypeId is the address of a tag object that each class owns, a writable static that no
// linker merges with another (identical-code folding can merge functions with equal bodies, so
// the address of a per-class function would not do).
//
// Declaring a family takes two macros in the header and one per class in a source file:
//
//   class Shape : public RkRttiBase {            // RkRttiBase is itself a root
//   public:
//       RK_DECLARE_TYPEINFO();                   // a class below a participating base
//   };
//   class Codec {                                // a root of a family of its own
//   public:
//       RK_DECLARE_TYPEINFO_ROOT();
//       virtual ~Codec();
//   };
//
//   // shape.cpp
//   RK_IMPLEMENT_TYPEINFO(Shape, RkRttiBase);
//   RK_IMPLEMENT_TYPEINFO_ROOT(Codec);
//
//   if (p->IsA(Shape::StaticType())) ...         // p is a Shape or derives from one
#ifndef QUARN_STREAM_RTTI_HPP
#define QUARN_STREAM_RTTI_HPP

#include <quarn/core/types.hpp>
#include <quarn/stream/refbase.hpp>

// The tag object behind a TypeId.  It points to itself so that no two tags ever hold the same
// bytes, and carries the class name for diagnostics.
struct RkTypeTag {
    const RkTypeTag* pSelf;
    const char* pName;
};

// The identity of a class; null is no class.
typedef const RkTypeTag* TypeId;

// The class name behind a TypeId, "" for null.
const char* GetTypeName(TypeId aType);

// Declarations for a root class of a family (in a public section of the class).
#define RK_DECLARE_TYPEINFO_ROOT()                                                               \
    static TypeId StaticType();                                                                  \
    static BOOL IsOf(TypeId aType);                                                              \
    virtual TypeId Type() const;                                                                 \
    virtual BOOL IsA(TypeId aType) const

// Declarations for a class below a participating base (in a public section of the class).
#define RK_DECLARE_TYPEINFO()                                                                    \
    static TypeId StaticType();                                                                  \
    static BOOL IsOf(TypeId aType);                                                              \
    TypeId Type() const override;                                                                \
    BOOL IsA(TypeId aType) const override

// Definitions, at namespace scope in one source file.  The tag is a function-local static with
// a constant initialiser: it exists before any code runs and needs no guard.
#define RK_IMPLEMENT_TYPEINFO_COMMON_(Class)                                                     \
    TypeId Class::StaticType() {                                                                 \
        static RkTypeTag aTag = {&aTag, #Class};                                                 \
        return &aTag;                                                                            \
    }                                                                                            \
    TypeId Class::Type() const { return Class::StaticType(); }                                   \
    BOOL Class::IsA(TypeId aType) const { return Class::IsOf(aType); }

#define RK_IMPLEMENT_TYPEINFO_ROOT(Class)                                                        \
    RK_IMPLEMENT_TYPEINFO_COMMON_(Class)                                                         \
    BOOL Class::IsOf(TypeId aType) { return aType == Class::StaticType() ? TRUE : FALSE; }       \
    static_assert(sizeof(Class) > 0, #Class " is complete")

#define RK_IMPLEMENT_TYPEINFO(Class, Base)                                                       \
    RK_IMPLEMENT_TYPEINFO_COMMON_(Class)                                                         \
    BOOL Class::IsOf(TypeId aType) {                                                             \
        return aType == Class::StaticType() ? TRUE : Base::IsOf(aType);                          \
    }                                                                                            \
    static_assert(sizeof(Class) > 0, #Class " is complete")

// The root of the persistent objects: a counted object with type information.  It derives from
// RkRefBase non-virtually.
class RkRttiBase : public RkRefBase {
public:
    RK_DECLARE_TYPEINFO_ROOT();
};

#endif
