# Shared build rules of the project's targets.

set(FG_SANITIZE "" CACHE STRING "Sanitizers for the whole tree: address,undefined or thread")
if(FG_SANITIZE)
  add_compile_options(-fsanitize=${FG_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${FG_SANITIZE})
endif()

# Warnings for project code only (not for third-party headers).
function(fg_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# fg_library(NAME [SHARED|STATIC|MODULE|INTERFACE] SOURCES ... [PUBLIC_LINKS ...] [LINKS ...]
#            [EXPORTS name...])
# Public headers live in the folder's include/. A shared library or plug-in of the system exports
# what its public headers declare and nothing else; with EXPORTS, only those plain entry points.
# Its folder's tests link NAME_internals instead, the same sources built into the test program
# with the test seams (FG_TEST_SEAMS) that the shipped library leaves out.
function(fg_library name)
  cmake_parse_arguments(A "SHARED;STATIC;MODULE;INTERFACE" "" "SOURCES;PUBLIC_LINKS;LINKS;EXPORTS" ${ARGN})
  set(kind SHARED)
  foreach(k STATIC MODULE INTERFACE)
    if(A_${k})
      set(kind ${k})
    endif()
  endforeach()
  if(kind STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_LINKS})
    return()
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINKS} PRIVATE ${A_LINKS})
  if(kind STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
  fg_warnings(${name})
  if(NOT kind STREQUAL "STATIC")
    fg_export_interface(${name} "${A_EXPORTS}")
  endif()
endfunction()

# The platform stand-ins play system libraries: everything of theirs stays visible. The system's
# own libraries are built with hidden visibility; a generated header, included first in each of
# their sources, declares what the public headers (the folder's include/ folders) declare with
# default visibility. EXPORTS narrows the exports further, to those names, by a version script.
function(fg_export_interface name exports)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/platform/" platform)
  if(platform EQUAL 0)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(includes "")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${header})
    if(relative MATCHES "(^|/)include/" AND NOT relative MATCHES "(^|/)tests/")
      string(APPEND includes "#include \"${header}\"\n")
    endif()
  endforeach()
  set(folder ${CMAKE_BINARY_DIR}/interfaces)
  file(CONFIGURE OUTPUT ${folder}/${name}.h CONTENT
    "// Generated: the declarations of ${name}'s public headers are what it exports.\n#pragma once\n#pragma GCC visibility push(default)\n${includes}#pragma GCC visibility pop\n"
    @ONLY)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY FG_INTERNALS_LIBRARIES ${name})
  # A deferred call reads its arguments when it runs: pass the name as text.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL fg_make_internals [[${name}]])")
  target_compile_options(${name} PRIVATE "SHELL:-include ${folder}/${name}.h")
  if(exports)
    list(JOIN exports ";\n    " names)
    file(CONFIGURE OUTPUT ${folder}/${name}.map CONTENT
      "{\n  global:\n    ${names};\n  local:\n    *;\n};\n" @ONLY)
    target_link_options(${name} PRIVATE -Wl,--version-script=${folder}/${name}.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${folder}/${name}.map)
  endif()
endfunction()

# NAME_internals for a library that hides its internals: an object library of the same sources,
# compile settings and links, whose objects a test program links in place of the shipped library
# (never beside it: that would make two copies of its state), and that sees the folder's src/.
# Made at the end of the folder, so that it takes what the folder added to NAME after fg_library.
function(fg_make_internals name)
  get_target_property(sources ${name} SOURCES)
  add_library(${name}_internals OBJECT EXCLUDE_FROM_ALL ${sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES)
    get_target_property(value ${name} ${property})
    if(value)
      set_property(TARGET ${name}_internals PROPERTY ${property} ${value})
    endif()
  endforeach()
  get_target_property(value ${name} INTERFACE_INCLUDE_DIRECTORIES)
  target_include_directories(${name}_internals PUBLIC ${value} ${CMAKE_CURRENT_SOURCE_DIR}/src)
  get_target_property(links ${name} LINK_LIBRARIES)
  if(links)
    target_link_libraries(${name}_internals INTERFACE ${links})
  endif()
  target_compile_definitions(${name}_internals PRIVATE FG_TEST_SEAMS)
endfunction()

# fg_test(NAME SOURCES ... LINKS ... [LABELS ...])
# A GoogleTest program in build/tests; label "tsan" marks tests that the TSan tree runs too (and
# builds: fg_tsan_target). What such a test loads or starts at run time that the tree does not build
# by default is a dependency of the test (add_dependencies).
function(fg_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT "tsan" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY FG_NON_TSAN_TESTS ${name})
  endif()
  # Fixtures are found from the source tree's root, never from __FILE__ (which a compiler cache may
  # make relative).
  target_compile_definitions(${name} PRIVATE FG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  fg_warnings(${name})
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${A_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# fg_benchmark(NAME SOURCES ... LINKS ...): a program that prints figures, never a test.
function(fg_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark)
  fg_warnings(${name})
endfunction()

find_package(Threads REQUIRED)

# fg_tests_in_folder(PREFIX LINKS ...): one test program per tests/*_test.cpp of the current folder,
# named PREFIX_<file stem>; files named *_mt_test.cpp are concurrency tests that the TSan tree runs.
function(fg_tests_in_folder prefix)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  # The folder's own libraries come with their internals.
  get_property(hiding GLOBAL PROPERTY FG_INTERNALS_LIBRARIES)
  set(links "")
  foreach(link IN LISTS A_LINKS)
    if(TARGET ${link} AND link IN_LIST hiding)
      get_target_property(folder ${link} SOURCE_DIR)
      if(folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        set(link ${link}_internals)
      endif()
    endif()
    list(APPEND links ${link})
  endforeach()
  foreach(test_file IN LISTS test_files)
    get_filename_component(stem ${test_file} NAME_WE)
    set(labels "")
    if(stem MATCHES "_mt_test$")
      set(labels tsan)
    endif()
    fg_test(${prefix}_${stem} SOURCES ${test_file} LINKS ${links} LABELS ${labels})
  endforeach()
endfunction()

# fg_test_programs(PREFIX RENDITION_NAME): a programs folder of a folder's own tests, holding a copy
# of fgwCommon beside a rendition.cfg and the string tables. Test programs that load their
# libraries from it first (fg_use_test_programs) see it as their installation's programs folder.
# Sets PREFIX_TEST_PROGRAMS (the folder) and makes the target PREFIX_testprograms.
function(fg_test_programs prefix rendition)
  set(folder ${CMAKE_BINARY_DIR}/tests/${prefix}-programs)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/rendition.cfg.in
    "[Rendition]\r\nBase Rendition Company=Fieldgate Test\r\nBase Rendition Name=${rendition}\r\n")
  add_custom_target(${prefix}_testprograms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:fgwCommon> ${folder}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FG_PROGRAMS_DIR}/fgwAppStrings.txt ${FG_PROGRAMS_DIR}/fgwUserStrings.txt
            ${folder}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${folder}/rendition.cfg.in ${folder}/rendition.cfg
    DEPENDS fgwCommon fgwCommon_strings
    COMMENT "Programs folder of the ${prefix} tests")
  string(TOUPPER ${prefix} upper)
  set(${upper}_TEST_PROGRAMS ${folder} PARENT_SCOPE)
endfunction()

# fg_use_test_programs(TARGET PREFIX): TARGET loads its libraries from PREFIX's test programs folder
# first, then from the programs folder.
function(fg_use_test_programs target prefix)
  add_dependencies(${target} ${prefix}_testprograms)
  set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
  target_link_options(${target} PRIVATE
    "-Wl,-rpath,${CMAKE_BINARY_DIR}/tests/${prefix}-programs" "-Wl,-rpath,${FG_PROGRAMS_DIR}")
endfunction()

# The programs folder under the install prefix: the same tree as build/programs.
set(FG_INSTALL_PROGRAMS_DIR programs CACHE STRING "The programs folder under the install prefix")
# Folders the install makes do not take the installer's umask: others must not write programs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# fg_programs_file(FILE...): data files of the programs folder (string tables, rendition.cfg) that
# an installation carries too.
function(fg_programs_file)
  install(FILES ${ARGN} DESTINATION ${FG_INSTALL_PROGRAMS_DIR})
endfunction()

# fg_install_programs(): installs every library, plug-in and program that builds into the programs
# folder; what builds elsewhere (tests, fixtures, benchmarks) stays out. Call once, after the
# folders.
function(fg_install_programs)
  fg_all_targets(targets)
  set(programs "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    if(output STREQUAL FG_PROGRAMS_DIR)
      list(APPEND programs ${target})
    endif()
  endforeach()
  install(TARGETS ${programs}
    RUNTIME DESTINATION ${FG_INSTALL_PROGRAMS_DIR}
    LIBRARY DESTINATION ${FG_INSTALL_PROGRAMS_DIR})
endfunction()

# fg_all_targets(OUT): every target the folders of the tree made.
function(fg_all_targets out)
  set(folders ${CMAKE_SOURCE_DIR})
  set(all "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# fg_tsan_target(): the target fg_tsan_tests builds what the concurrency tests (label "tsan") need
# and no more: their programs and what else the tree builds by default (the programs folder, the
# plug-ins, servers, fixtures and programs those tests load or start), but no other test program
# and no benchmark. Static and object libraries come in as their users need them. Call once, after
# the folders.
function(fg_tsan_target)
  fg_all_targets(targets)
  get_property(others GLOBAL PROPERTY FG_NON_TSAN_TESTS)
  set(wanted "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    set(output "")
    if(type STREQUAL "EXECUTABLE")
      get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
    endif()
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|UTILITY)$" AND NOT excluded
       AND NOT target IN_LIST others AND NOT output STREQUAL "${CMAKE_BINARY_DIR}/bench")
      list(APPEND wanted ${target})
    endif()
  endforeach()
  add_custom_target(fg_tsan_tests)
  add_dependencies(fg_tsan_tests ${wanted})
endfunction()

# The installation's rendition.cfg until one is written for it (scripts/demo writes its own): the
# build writes it only when it is missing or this default changes.
function(fg_default_rendition company rendition)
  set(default ${CMAKE_BINARY_DIR}/rendition.cfg.default)
  file(CONFIGURE OUTPUT ${default} NEWLINE_STYLE CRLF
    CONTENT "[Rendition]\nBase Rendition Company=${company}\nBase Rendition Name=${rendition}\n")
  add_custom_command(OUTPUT ${FG_PROGRAMS_DIR}/rendition.cfg
    COMMAND ${CMAKE_COMMAND} -E copy ${default} ${FG_PROGRAMS_DIR}/rendition.cfg
    DEPENDS ${default}
    COMMENT "Default rendition.cfg")
  add_custom_target(fg_rendition ALL DEPENDS ${FG_PROGRAMS_DIR}/rendition.cfg)
  install(FILES ${default} DESTINATION ${FG_INSTALL_PROGRAMS_DIR} RENAME rendition.cfg)
endfunction()

# fg_server_strings(TARGET): the string resources of a library, the table strings/TARGETStrings.txt
# of its folder (platform/strings format), beside it in the programs folder and installed with it.
function(fg_server_strings name)
  set(table ${name}Strings.txt)
  add_custom_command(OUTPUT ${FG_PROGRAMS_DIR}/${table}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/strings/${table} ${FG_PROGRAMS_DIR}/${table}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/strings/${table}
    COMMENT "String table ${table}")
  add_custom_target(${name}_strings ALL DEPENDS ${FG_PROGRAMS_DIR}/${table})
  add_dependencies(${name} ${name}_strings)
  fg_programs_file(${FG_PROGRAMS_DIR}/${table})
endfunction()

# fg_com_server(TARGET [EXPORTS name...]): what every in-process automation server needs. It
# exports the four entry points (and the EXPORTS named) and nothing else; its own calls bind inside
# it, so that a process that links another server, whose entry points have the same names, still
# reaches this one's; and no unique symbols pin it in memory once DllCanUnloadNow lets it go. A
# test checks each server's exports and binding.
function(fg_com_server name)
  cmake_parse_arguments(A "" "" "EXPORTS" ${ARGN})
  set(exports DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer ${A_EXPORTS})
  list(JOIN exports ";\n    " names)
  set(map ${CMAKE_BINARY_DIR}/interfaces/${name}.server.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${names};\n  local:\n    *;\n};\n" @ONLY)
  target_compile_options(${name} PRIVATE -fno-gnu-unique)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${map})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  list(JOIN exports "," listed)
  add_test(NAME fg_com_server.${name}
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${name}> "-DEXPORTS=${listed}"
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckComServer.cmake)
endfunction()
