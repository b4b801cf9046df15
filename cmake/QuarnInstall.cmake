include(CMakePackageConfigHelpers)

install(TARGETS quarn EXPORT QuarnTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/quarn DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The platform layers' headers are installed beside the library's own, because some
# public headers (UniString's, for one) name their types.
install(DIRECTORY platform/fen platform/mek DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.hpp" PATTERN "*_impl.hpp" EXCLUDE)

install(EXPORT QuarnTargets NAMESPACE Quarn:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quarn)
configure_package_config_file(cmake/QuarnConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuarnConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quarn)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuarnConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuarnConfig.cmake ${PROJECT_BINARY_DIR}/QuarnConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quarn)

configure_file(cmake/quarn.pc.in ${PROJECT_BINARY_DIR}/quarn.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quarn.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
