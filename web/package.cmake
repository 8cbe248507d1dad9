# The npm package, for JavaScript programs: the site's pointlists.js and
# programs.wasm, their TypeScript declarations and a package.json, in
# package/ of the build, and there `npm pack` makes
# pointlists-VERSION.tgz (npm's versions have three parts). Without npm
# the directory is made all the same, and the tarball is left out.
set(npm_package_dir ${CMAKE_BINARY_DIR}/package)
set(POINTLISTS_NPM_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
if(NOT PROJECT_VERSION_PATCH)
  set(POINTLISTS_NPM_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/package/package.json.in ${npm_package_dir}/package.json
               @ONLY)
set(npm_package_files ${npm_package_dir}/package.json)
foreach(source site/pointlists.js package/pointlists.d.ts ../LICENSE)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${npm_package_dir}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different
                             ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${npm_package_dir}/${name}
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND npm_package_files ${npm_package_dir}/${name})
endforeach()
add_custom_command(OUTPUT ${npm_package_dir}/programs.wasm
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:programs>
                           ${npm_package_dir}/programs.wasm
                   DEPENDS programs VERBATIM)
list(APPEND npm_package_files ${npm_package_dir}/programs.wasm)

find_program(NPM npm)
set(npm_tarball ${npm_package_dir}/pointlists-${POINTLISTS_NPM_VERSION}.tgz)
if(NPM)
  # Offline: the package has no dependencies, and the build asks no
  # registry for anything.
  add_custom_command(OUTPUT ${npm_tarball}
                     COMMAND ${NPM} pack --offline --loglevel=error --cache ${CMAKE_BINARY_DIR}/npm-cache
                     WORKING_DIRECTORY ${npm_package_dir}
                     DEPENDS ${npm_package_files}
                     COMMENT "Packing the npm package pointlists-${POINTLISTS_NPM_VERSION}.tgz"
                     VERBATIM)
  add_custom_target(npm_package ALL DEPENDS ${npm_tarball})
else()
  message(STATUS "npm not found: the npm package is left out (apt-get install npm)")
  add_custom_target(npm_package ALL DEPENDS ${npm_package_files})
endif()
