# The system character set is found once per process and kept, so each way of finding it runs
# in a process of its own with its own environment (the test skips itself elsewhere).  Two
# locales with 8-bit code sets are built for it with localedef into the build tree.
if(TARGET core_textenc_test)
  set(_locales ${CMAKE_CURRENT_BINARY_DIR}/textenc_locales)
  add_test(NAME SystemCharSet.MakeLocales
           COMMAND sh -c "mkdir -p '${_locales}' && \
localedef -i de_DE -f ISO-8859-15 '${_locales}/de_DE.ISO-8859-15' >/dev/null 2>&1; \
localedef -i ja_JP -f EUC-JP '${_locales}/ja_JP.EUC-JP' >/dev/null 2>&1; exit 0")
  set_tests_properties(SystemCharSet.MakeLocales PROPERTIES
                       FIXTURES_SETUP textenc_locales LABELS core)

  # name, expected encoding, locale for LC_ALL, LC_CHARSET ("-": unset)
  function(quarn_system_charset_test name expect locale charset)
    set(_test SystemCharSet.${name})
    add_test(NAME ${_test} COMMAND core_textenc_test --gtest_filter=SystemCharSet.FromEnvironment)
    set(_env "QUARN_TEST_SYSTEM_CHARSET=${expect}" "LOCPATH=${_locales}" "LC_ALL=${locale}"
             "QUARN_TEST_CTYPE=${locale}" "QUARN_TEST_NEEDS_LOCALE=1")
    if(charset STREQUAL "-")
      set(_mod "LC_CHARSET=unset:")
    else()
      set(_mod "LC_CHARSET=set:${charset}")
    endif()
    set_tests_properties(${_test} PROPERTIES LABELS core FIXTURES_REQUIRED textenc_locales
                         ENVIRONMENT "${_env}" ENVIRONMENT_MODIFICATION "${_mod}")
  endfunction()

  quarn_system_charset_test(LcCharset 22 C ISO8859-15)
  quarn_system_charset_test(LcCharsetLowerCase 22 C iso8859-15)
  quarn_system_charset_test(LcCharsetEucJp 69 C eucJP)
  quarn_system_charset_test(LcCharsetUnknownLeavesItToTheLocale 76 C.UTF-8 no-such-set)
  quarn_system_charset_test(LocaleUtf8 76 C.UTF-8 -)
  quarn_system_charset_test(LocaleAscii 12 C -)
  quarn_system_charset_test(LocaleLatin9 22 de_DE.ISO-8859-15 -)
  quarn_system_charset_test(LocaleEucJp 69 ja_JP.EUC-JP -)
endif()
