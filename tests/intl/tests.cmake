# --- System language: one process per environment --------------------------------------
# Each run starts a fresh isolang test program whose first request for the system language
# sees exactly these variables; QUARN_EXPECT_SYSTEM_LANGUAGE is the answer it must give.
set(_quarn_lang_cases
  "lang_de_CH|LANG=set:de_CH.ISO8859-1|LC_CTYPE=unset:|2055"
  "lang_fr_CA|LANG=set:fr_CA.UTF-8|LC_CTYPE=unset:|3084"
  "lang_en_US|LANG=set:en_US.UTF-8|LC_CTYPE=set:de_DE.UTF-8|1033"
  "lang_C|LANG=set:C|LC_CTYPE=unset:|1033"
  "lang_unset|LANG=unset:|LC_CTYPE=unset:|1033"
  "lang_unset_ctype_sv|LANG=unset:|LC_CTYPE=set:sv_SE.ISO8859-1|1053"
  "lang_empty|LANG=set:|LC_CTYPE=set:de_DE.UTF-8|1023"
  "lang_unknown|LANG=set:xx_YY.UTF-8|LC_CTYPE=unset:|1023")
foreach(_case ${_quarn_lang_cases})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _lang)
  list(GET _parts 2 _ctype)
  list(GET _parts 3 _expected)
  add_test(NAME SystemLanguageAtStart.${_name}
           COMMAND intl_isolang_test --gtest_filter=SystemLanguageAtStart.*)
  set_tests_properties(SystemLanguageAtStart.${_name} PROPERTIES
    LABELS intl
    ENVIRONMENT "QUARN_EXPECT_SYSTEM_LANGUAGE=${_expected}"
    ENVIRONMENT_MODIFICATION "${_lang};${_ctype}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endforeach()
# --- end of the system-language block -----------------------------------------------------

# --- Character services: ICU cross-check and the table generator ---------------------------
# The collation test also asks ICU's collator about the pairs it orders alike; without ICU
# that test reports itself skipped.  The character test runs the table generator in check mode
# and therefore needs to know where the sources are.
find_package(ICU COMPONENTS uc i18n QUIET)
if(ICU_FOUND AND TARGET intl_intncoll_test)
  target_link_libraries(intl_intncoll_test PRIVATE ICU::uc ICU::i18n)
  target_compile_definitions(intl_intncoll_test PRIVATE QUARN_TEST_WITH_ICU=1)
endif()
if(TARGET intl_intnchar_test)
  target_compile_definitions(intl_intnchar_test PRIVATE
    QUARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
# --- end of the character-service block ----------------------------------------------------
