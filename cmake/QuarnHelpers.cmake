# find_package with a message that names the Debian package to install.
macro(quarn_require_package name debian)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} was not found. On Debian install it with: apt-get install ${debian}")
  endif()
endmacro()
