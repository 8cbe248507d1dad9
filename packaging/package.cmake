# The Debian package, made by CPack from the install rules:
#   cmake --workflow --preset package   (in build/package)
set(POINTLISTS_MAINTAINER "The pointlists authors <pointlists@example.org>")

# Debian keeps the licence in a machine-readable copyright file, the
# history in a changelog compressed without a time stamp, and the reason
# for each lintian override beside it.
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${packaging_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_dir}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${packaging_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${packaging_dir}/changelog.gz)
install(FILES packaging/copyright ${packaging_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The overrides speak of the package's own files, so they are the
# package's alone: a component that a plain install leaves out.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${PROJECT_NAME} COMPONENT debian-package EXCLUDE_FROM_ALL)

set(directory_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})

set(CPACK_GENERATOR DEB)
# Every component, the package's own included, in the one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the pointlists authors")
set(CPACK_PACKAGE_CONTACT ${POINTLISTS_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${POINTLISTS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tarvelw loads SDL2 by name only when it must show an error box, so no
# tool can find the dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
# CPack indents the lines after the first, the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "convexity test and convex hull of point lists
Small batch programs for plane geometry on lists of points: pelvane2
decides whether a polygon is convex, tarvel and tarvelw find the convex
hull of a set of points by gift wrapping, counter-clockwise from the
leftmost point. Each reads a text file of a fixed name in the current
directory and writes one result file beside it; a failure stops the run
with a numbered error. pointplot draws a point list and its result as an
SVG picture.")
include(CPack)
