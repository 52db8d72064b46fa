# goalcov_use_gtest_header(TARGET): TARGET's sources take the precompiled GoogleTest header of
# tests/common, where the compiler has one.
function(goalcov_use_gtest_header target)
  if(TARGET goalcov_gtest_header)
    target_precompile_headers(${target} REUSE_FROM goalcov_gtest_header)
  endif()
endfunction()

# goalcov_add_gtest(NAME [MANUAL] SOURCES ... LIBS ... [SWEEPS Suite.Test ...])
# A GoogleTest program under build/tests; its cases are listed when ctest runs, not at build time.
# A MANUAL one is neither built by default nor run by ctest: a script builds and runs it.
# SWEEPS are its fault sweeps (a crash, full disk or kill at every step): labelled fault_sweep so
# that a run can leave them out, and started before the other tests, being the longest.
function(goalcov_add_gtest name)
  cmake_parse_arguments(ARG "MANUAL" "" "SOURCES;LIBS;SWEEPS" ${ARGN})
  if(ARG_MANUAL)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_link_libraries(${name} PRIVATE goalcov_test_support)
  target_compile_definitions(${name} PRIVATE
    GOALCOV_BIN_DIR="${GOALCOV_BIN_DIR}"
    GOALCOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    GOALCOV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  goalcov_use_gtest_header(${name})
  if(ARG_MANUAL)
    return()
  endif()
  if(NOT ARG_SWEEPS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES ENVIRONMENT "GOALCOV_BIN_DIR=${GOALCOV_BIN_DIR}")
    return()
  endif()
  list(JOIN ARG_SWEEPS ":" sweeps)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${sweeps}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "GOALCOV_BIN_DIR=${GOALCOV_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${sweeps}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "GOALCOV_BIN_DIR=${GOALCOV_BIN_DIR}" LABELS fault_sweep COST 10000)
endfunction()

# goalcov_install_program_file(FILE [DESTINATION subfolder] [PROGRAM])
# Copies a file into the program folder at build time and installs it to the same place.
function(goalcov_install_program_file file)
  cmake_parse_arguments(ARG "PROGRAM" "DESTINATION" "" ${ARGN})
  get_filename_component(base ${file} NAME)
  if(ARG_DESTINATION)
    set(dest ${GOALCOV_BIN_DIR}/${ARG_DESTINATION})
    set(idest bin/${ARG_DESTINATION})
  else()
    set(dest ${GOALCOV_BIN_DIR})
    set(idest bin)
  endif()
  if(ARG_PROGRAM)
    set(perm FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(iperm PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(perm FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    set(iperm PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(MAKE_DIRECTORY ${dest})
  file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/${file} DESTINATION ${dest} ${perm})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  install(FILES ${file} DESTINATION ${idest} ${iperm})
endfunction()

# goalcov_require_targets(WHAT target ...): stop the configure step with a message when a piece
# another folder builds on is missing, instead of silently leaving something out.
function(goalcov_require_targets what)
  foreach(t ${ARGN})
    if(NOT TARGET ${t})
      message(FATAL_ERROR "${what} needs target ${t}, which no folder defines")
    endif()
  endforeach()
endfunction()

# goalcov_test_support_library(VAR support.cpp ...): sets VAR to the library of a test folder's
# support files, compiled once for all programs that use them. It is named after the folder that
# holds the files (tests/annotool/pipeline gives annotool_pipeline_support), so that programs of
# other folders using the same files link the same library; the first use makes it, with the LIBS
# of that use (the files' own needs).
function(goalcov_test_support_library out)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(sources)
  foreach(s ${ARG_UNPARSED_ARGUMENTS})
    get_filename_component(path ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${path})
  endforeach()
  list(GET sources 0 first)
  get_filename_component(folder ${first} DIRECTORY)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${folder})
  string(REPLACE "/" "_" name "${rel}_support")
  if(TARGET ${name})
    get_target_property(made ${name} SOURCES)
    if(NOT made STREQUAL sources)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the support files of ${rel} are ${made}, not ${sources}")
    endif()
  else()
    # An object library: the programs link every support object, as when each compiled them.
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} GTest::gtest goalcov_test_support)
    goalcov_use_gtest_header(${name})
    target_compile_definitions(${name} PRIVATE
      GOALCOV_BIN_DIR="${GOALCOV_BIN_DIR}"
      GOALCOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      GOALCOV_TEST_DATA_DIR="${folder}")
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# goalcov_gtests(TESTS test_a.cpp ... [SUPPORT support.cpp ...] LIBS ... [DEPENDS target ...]
#                [SWEEPS test_a.cpp:Suite.Test ...]):
# one GoogleTest program per listed test file, named after the folder and the file; the support
# files, compiled once into their folder's library, are linked into every program of the folder;
# DEPENDS are built first (programs the tests run); SWEEPS name the fault sweeps of each file.
function(goalcov_gtests)
  cmake_parse_arguments(ARG "" "" "TESTS;SUPPORT;LIBS;DEPENDS;SWEEPS" ${ARGN})
  goalcov_require_targets("${CMAKE_CURRENT_SOURCE_DIR}" ${ARG_LIBS} ${ARG_DEPENDS})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  set(support)
  if(ARG_SUPPORT)
    goalcov_test_support_library(support ${ARG_SUPPORT} LIBS ${ARG_LIBS})
  endif()
  foreach(t ${ARG_TESTS})
    get_filename_component(stem ${t} NAME_WE)
    set(sweeps)
    foreach(sweep ${ARG_SWEEPS})
      if(sweep MATCHES "^${t}:(.+)$")
        list(APPEND sweeps ${CMAKE_MATCH_1})
      endif()
    endforeach()
    goalcov_add_gtest(${prefix}_${stem} SOURCES ${t} LIBS ${support} ${ARG_LIBS} SWEEPS ${sweeps})
    if(ARG_DEPENDS)
      add_dependencies(${prefix}_${stem} ${ARG_DEPENDS})
    endif()
  endforeach()
endfunction()

# goalcov_define_libxml2(): the target goalcov_libxml2, which every piece links for libxml2. A
# program marked with goalcov_link_statically gets Debian's static archives of libxml2 and its
# dependencies instead of the shared libraries; everything else (libraries, tests) the shared ones.
function(goalcov_define_libxml2)
  add_library(goalcov_libxml2 INTERFACE)
  set(static_libs "")
  if(GOALCOV_STATIC_PROGRAMS AND NOT GOALCOV_SANITIZE AND NOT GOALCOV_FUZZ AND NOT WIN32)
    foreach(name xml2 icui18n icuuc icudata z lzma)
      find_library(GOALCOV_STATIC_${name} NAMES lib${name}.a)
      if(NOT GOALCOV_STATIC_${name})
        message(STATUS "lib${name}.a not found: the programs are linked against shared libraries")
        set(static_libs "")
        break()
      endif()
      list(APPEND static_libs ${GOALCOV_STATIC_${name}})
    endforeach()
  endif()
  set(GOALCOV_STATIC_LINKING ${static_libs} PARENT_SCOPE)
  set(static "$<BOOL:$<TARGET_PROPERTY:GOALCOV_STATIC>>")
  target_link_libraries(goalcov_libxml2 INTERFACE "$<$<NOT:${static}>:LibXml2::LibXml2>")
  if(static_libs)
    target_include_directories(goalcov_libxml2 INTERFACE ${LIBXML2_INCLUDE_DIRS})
    target_compile_definitions(goalcov_libxml2 INTERFACE ${LIBXML2_DEFINITIONS})
    foreach(lib ${static_libs} m dl pthread)
      target_link_libraries(goalcov_libxml2 INTERFACE "$<${static}:${lib}>")
    endforeach()
  endif()
endfunction()

# goalcov_link_statically(target): a build starts the program once or more for every unit, and
# loading the shared libxml2, ICU and libstdc++ took longer than some of the programs run. Only
# the C library stays shared (it names the user's locale and host).
function(goalcov_link_statically target)
  if(GOALCOV_STATIC_LINKING)
    set_target_properties(${target} PROPERTIES GOALCOV_STATIC ON)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
