// Type information: RkRttiBase and the name lookup of a TypeId.
#include <quarn/stream/rtti.hpp>

const char* GetTypeName(TypeId aType) { return aType ? aType->pName : ""; }

RK_IMPLEMENT_TYPEINFO_ROOT(RkRttiBase);
