# The type-information test links with identical-code folding, so that TypeIds are shown to
# stay distinct where the linker merges functions of equal bodies.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold;-Wl,--icf=all" QUARN_HAVE_ICF_LINKER)
if(QUARN_HAVE_ICF_LINKER AND TARGET stream_rtti_test)
  target_compile_options(stream_rtti_test PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(stream_rtti_test PRIVATE -fuse-ld=gold -Wl,--icf=all)
  target_compile_definitions(stream_rtti_test PRIVATE QUARN_TEST_ICF)
endif()
