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

# fg_library(NAME [SHARED|STATIC|MODULE|INTERFACE] SOURCES ... [PUBLIC_LINKS ...] [LINKS ...])
# Public headers live in the folder's include/.
function(fg_library name)
  cmake_parse_arguments(A "SHARED;STATIC;MODULE;INTERFACE" "" "SOURCES;PUBLIC_LINKS;LINKS" ${ARGN})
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
endfunction()

# fg_test(NAME SOURCES ... LINKS ... [LABELS ...])
# A GoogleTest program in build/tests; label "tsan" marks tests that the TSan tree runs too.
function(fg_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gmock GTest::gtest_main Threads::Threads)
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
  foreach(test_file IN LISTS test_files)
    get_filename_component(stem ${test_file} NAME_WE)
    set(labels "")
    if(stem MATCHES "_mt_test$")
      set(labels tsan)
    endif()
    fg_test(${prefix}_${stem} SOURCES ${test_file} LINKS ${A_LINKS} LABELS ${labels})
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

# fg_programs_file(FILE...): data files of the programs folder (string tables, rendition.cfg) that
# an installation carries too.
function(fg_programs_file)
  install(FILES ${ARGN} DESTINATION ${FG_INSTALL_PROGRAMS_DIR})
endfunction()

# fg_install_programs(): installs every library, plug-in and program that builds into the programs
# folder; what builds elsewhere (tests, fixtures, benchmarks) stays out. Call once, after the
# folders.
function(fg_install_programs)
  set(folders ${CMAKE_SOURCE_DIR})
  set(programs "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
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
  endwhile()
  install(TARGETS ${programs}
    RUNTIME DESTINATION ${FG_INSTALL_PROGRAMS_DIR}
    LIBRARY DESTINATION ${FG_INSTALL_PROGRAMS_DIR})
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
