# The package for Windows users: velorin-1.0.0.1-win64.zip (velorin-1.0.0.1-
# win32.zip from the 32-bit build) with the wizard, the command-line
# converter and a French read-me, in one folder of that name.
#
#   cmake --build build/windows --target package     (or: cd build/windows && cpack)
#   cmake --build build/windows-i686 --target package
#
# Only the Windows build makes the package; the native build has no install
# rules of its own.
if(NOT WIN32)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VELORIN_PACKAGE_FILE_NAME velorin-${PROJECT_VERSION}-win32)
else()
  set(VELORIN_PACKAGE_FILE_NAME velorin-${PROJECT_VERSION}-win64)
endif()

# The read-me (which names its own package) is kept in UTF-8 with a byte-order mark, which every Notepad
# since Windows 2000 recognises, and gets Windows line ends in the package.
configure_file(${PROJECT_SOURCE_DIR}/packaging/LISEZMOI.txt.in
               ${PROJECT_BINARY_DIR}/packaging/LISEZMOI.txt @ONLY NEWLINE_STYLE CRLF)

foreach(program velorin velorin-convert)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION . COMPONENT velorin_package)
  else()
    message(WARNING "The package will lack ${program}.exe: this tree has no target ${program}")
  endif()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/packaging/LISEZMOI.txt DESTINATION . COMPONENT velorin_package)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME velorin)
set(CPACK_PACKAGE_VENDOR "Velorin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Conversion des éléments d'orbite des comètes pour Orbilune")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${VELORIN_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# Only what the users need, whatever else gets install rules later.
set(CPACK_COMPONENTS_ALL velorin_package)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# Release builds carry no debugging information, but the static run time's
# symbols would still double the size of the programs.
set(CPACK_STRIP_FILES TRUE)
include(CPack)
