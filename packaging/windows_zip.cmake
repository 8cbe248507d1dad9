# The download for Windows users, made by CPack's ZIP generator from the
# install rules (cmake --workflow --preset windows-package):
# pointlists-VERSION-win32.zip or -win64.zip, everything in one folder
# under the zip's top folder: the programs, the library (pointlists.dll,
# its import library libpointlists.dll.a and pointlists.h), the manual
# pages as HTML, the licence and README-windows.txt.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(FATAL_ERROR "The zip's manual pages are rendered by mandoc: apt-get install mandoc")
endif()
set(zip_pages)
foreach(page pelvane2.1 tarvel.1 pointlists.3)
  get_filename_component(name ${page} NAME_WE)
  set(html ${PROJECT_BINARY_DIR}/packaging/${name}.html)
  add_custom_command(
    OUTPUT ${html}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND sh -c "\"$1\" -T html \"$2\" > \"$3\"" sh ${MANDOC} ${PROJECT_SOURCE_DIR}/man/${page}
            ${html}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND zip_pages ${html})
endforeach()
add_custom_target(zip_manual_pages ALL DEPENDS ${zip_pages})

install(TARGETS pelvane2 tarvel tarvelw RUNTIME DESTINATION .)
install(TARGETS pointlists RUNTIME DESTINATION . ARCHIVE DESTINATION .)
install(FILES library/pointlists.h DESTINATION .)
install(FILES ${zip_pages} LICENSE packaging/README-windows.txt DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(zip_system win32)
else()
  set(zip_system win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME pointlists)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME pointlists-${PROJECT_VERSION}-${zip_system})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
