# suite_library(NAME DEPS...): a library of every .cc in the folder except
# tests (*_test.cc) and program entries (*_main.cc).
#
# Headers are included by their folder ("common/fatal.h"): the folder
# holding the library's folder (lib/, programs/ or the top) is on the
# include path of the library and of what links it, and only so, so that a
# library finds no header of a layer above it.
function(suite_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER sources EXCLUDE REGEX "_(test|main)\\.cc$")
  get_filename_component(root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# suite_tests(NAME DEPS...): one test program of every *_test.cc in the
# folder, registered test by test with CTest.
function(suite_tests name)
  if(NOT ANNALS_UNIT_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                           ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} testsupport GTest::gtest
                                        GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ANNALS_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

# suite_program(NAME MAIN_SOURCE DEPS...): one deliverable program. A main
# source that does not exist stops the configuration, rather than leaving a
# program out unseen.
function(suite_program name main)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${main})
    message(FATAL_ERROR "suite_program(${name}): no ${main} in "
                        "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_executable(${name} ${main})
  set_property(GLOBAL APPEND PROPERTY SUITE_PROGRAMS ${name})
  target_link_libraries(${name} PRIVATE ${ARGN})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# suite_old_program(NAME MAIN_SOURCE DEPS...): a program of the old
# interface, whose manual page lives in man/ and which the bench measures.
# SUITE_PROGRAMS lists every program, SUITE_OLD_PROGRAMS these: the one list
# that the manual pages, the tests, the install check and the bench take.
function(suite_old_program name main)
  suite_program(${name} ${main} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY SUITE_OLD_PROGRAMS ${name})
endfunction()

# suite_page(PAGE [NOT_INSTALLED]): the manual page PAGE of a program of our
# own, its footer given the suite's version (@ANNALS_VERSION@, the project's)
# in ${CMAKE_BINARY_DIR}/man/PAGE, which is installed in share/man/man1.
function(suite_page page)
  set(ANNALS_VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${page}
                 ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  if(NOT "NOT_INSTALLED" IN_LIST ARGN)
    install(FILES ${CMAKE_BINARY_DIR}/man/${page}
            DESTINATION share/man/man1)
  endif()
endfunction()
