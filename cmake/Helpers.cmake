# A library whose sources are every .cpp/.h below its folder, so adding a file
# never means editing a CMakeLists.
function(zevrane_library name)
  cmake_parse_arguments(ARG "" "" "LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    # Nothing to compile yet: headers only.
    add_library(${name} INTERFACE ${sources})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# One GoogleTest program per library, tests found at test time.
function(zevrane_test name)
  cmake_parse_arguments(ARG "GUI" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE zevrane_testmain_gui ${ARG_LINK})
  else()
    target_link_libraries(${name} PRIVATE zevrane_testmain ${ARG_LINK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       DISCOVERY_TIMEOUT 60)
  zevrane_whole_program_test(${name} "QT_QPA_PLATFORM=offscreen")
endfunction()

# The program once more with all its tests in one process, in a shuffled order from a fixed seed:
# a test that leaves something behind (a setting, a folder, a window) fails a later one here,
# where one process per test hides it.
function(zevrane_whole_program_test name environment)
  if(name IN_LIST ZEVRANE_NOT_YET_WHOLE)
    return()
  endif()
  add_test(NAME ${name}.whole COMMAND ${name} --gtest_shuffle --gtest_random_seed=1)
  set_tests_properties(${name}.whole PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1800 LABELS whole)
endfunction()

# Each .cpp directly in the folder is one program of that name.
function(zevrane_programs)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source IN LISTS programs)
    get_filename_component(program ${source} NAME_WE)
    add_executable(${program} ${source})
    target_link_libraries(${program} PRIVATE ${ARG_LINK})
  endforeach()
endfunction()
