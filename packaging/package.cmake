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
# Every package has its own copyright and changelog in its own folder.
set(pointlists_debian_packages pointlists libpointlists1 libpointlists-dev python3-pointlists)
set(pointlists_package_components Unspecified libpointlists1 libpointlists-dev python3-pointlists)
foreach(package component IN ZIP_LISTS pointlists_debian_packages pointlists_package_components)
  if(component STREQUAL "python3-pointlists" AND NOT POINTLISTS_PYTHON_BUILT)
    continue()
  elseif(package STREQUAL "pointlists")
    install(FILES packaging/copyright ${packaging_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES packaging/copyright ${packaging_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endif()
endforeach()
# The overrides speak of the package's own files, so they are the
# package's alone: a component that a plain install leaves out.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${PROJECT_NAME} COMPONENT debian-package EXCLUDE_FROM_ALL)

set(directory_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})

set(CPACK_GENERATOR DEB)
# One package per group of components: the programs (with the package's
# own overrides), the shared library, its development files, the Python
# module. A component left out of the build (no Python) makes no package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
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

# The library and the Python module: one version of each, moving together.
set(pointlists_exact_version "${PROJECT_VERSION}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libpointlists1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "")
# The shlibs file names the package for a program linked with the library.
# Written here, not by CPack: CPack's would look at every package's shared
# objects and warn of the Python extension, which rightly has no SONAME.
set(library_shlibs ${packaging_dir}/shlibs)
if(TARGET pointlists)
  get_target_property(library_soversion pointlists SOVERSION)
  file(WRITE ${library_shlibs}
       "libpointlists ${library_soversion} libpointlists1 (>= ${pointlists_exact_version})\n")
endif()
# dpkg runs ldconfig on this trigger; the maintainer scripts that CPack
# writes to call it are taken out after the build (strip_ldconfig_scripts).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/library/triggers
    ${library_shlibs})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip_ldconfig_scripts.cmake)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "exact convexity test and convex hull of point lists, shared library
The programs pelvane2 and tarvel (convexity of a polygon, convex hull by
gift wrapping) as a library: a run of a program on a working directory
held in memory, giving the same result bytes, exit status and report as
the program, and typed calls and batch forms on coordinates held as
doubles. Reentrant and thread-safe.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpointlists-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libpointlists1 (= ${pointlists_exact_version})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "exact convexity test and convex hull of point lists, development files
The C header pointlists.h and the C++ header pointlists_cxx.h of the
pointlists library, with its pkg-config file, its CMake package and the
manual page pointlists(3).")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pointlists)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Dask only for pointlists-batch on a cluster (--scheduler), which says so
# when it is missing: the module itself needs numpy alone.
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-dask, python3-distributed")
# The extension links the library, which dpkg-shlibdeps finds in the build
# tree but has no package information for: named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/library)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "libpointlists1 (= ${pointlists_exact_version}), ${POINTLISTS_PYTHON_DEPENDS}, python3-numpy")
# Byte code compiled on installation and removed with the package, as
# Debian's Python packages do.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/python/postinst ${PROJECT_SOURCE_DIR}/packaging/python/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "exact convexity test and convex hull of point lists, Python 3 module
The pointlists library for Python 3 on numpy arrays: run() of the
programs pelvane2, tarvel and tarvelw on files held in memory,
convex_hull() and is_convex() on one list, and their batch forms on many
lists in one array. The command pointlists-batch runs a program in many
directories, on a Dask cluster with python3-distributed.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME pointlists)
include(CPack)
cpack_add_component_group(programs)
cpack_add_component(Unspecified GROUP programs)
cpack_add_component(debian-package GROUP programs)
cpack_add_component_group(library)
cpack_add_component(libpointlists1 GROUP library)
cpack_add_component_group(development)
cpack_add_component(libpointlists-dev GROUP development)
if(POINTLISTS_PYTHON_BUILT)
  cpack_add_component_group(python)
  cpack_add_component(python3-pointlists GROUP python)
endif()
