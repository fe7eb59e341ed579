# The include fence of the layered trees (ravx, QXCore, Classes): each library of a tree names
# the libraries of the same tree it builds on, which must be fenced before it, so the order
# is one-way. A library may include files of its tree only from itself and from what it builds
# on, directly or through them; before it compiles, cmake/CheckIncludeFence.cmake reads its
# includes and stops the build at one outside that reach.
include_guard(GLOBAL)

# zevrane_fence(<target> TREE <tree> NAME <name> [BUILDS_ON <names>...])
function(zevrane_fence target)
  cmake_parse_arguments(ARG "" "TREE;NAME" "BUILDS_ON" ${ARGN})
  set(tree ${ARG_TREE})
  set(reach ${ARG_NAME})
  foreach(lower IN LISTS ARG_BUILDS_ON)
    get_property(declared GLOBAL PROPERTY ZEVRANE_FENCE_REACH_${tree}/${lower} SET)
    if(NOT declared)
      message(FATAL_ERROR "${tree}/${ARG_NAME} builds on ${tree}/${lower}, which is not declared before it")
    endif()
    get_property(lower_reach GLOBAL PROPERTY ZEVRANE_FENCE_REACH_${tree}/${lower})
    list(APPEND reach ${lower_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY ZEVRANE_FENCE_REACH_${tree}/${ARG_NAME} ${reach})
  set_property(GLOBAL PROPERTY ZEVRANE_FENCE_NAME_${target} ${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY ZEVRANE_FENCE_TREES ${tree})

  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(checked)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
    list(APPEND checked ${source})
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set_property(GLOBAL APPEND PROPERTY ZEVRANE_FENCE_OWNERS_${tree} "${relative} ${ARG_NAME}")
  endforeach()

  set(list_file ${CMAKE_BINARY_DIR}/fence/${target}.sources)
  string(REPLACE ";" "\n" source_lines "${checked}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${source_lines}\n")
  set(owners ${CMAKE_BINARY_DIR}/fence/${tree}.owners)
  set(stamp ${CMAKE_BINARY_DIR}/fence/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTREE=${tree} -DFOLDER=${ARG_NAME} "-DREACH=${reach}" -DSOURCES=${list_file}
            -DOWNERS=${owners} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeFence.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${list_file} ${owners} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeFence.cmake
    COMMENT "Checking the includes of ${tree}/${ARG_NAME}" VERBATIM)
  add_custom_target(${target}_fence DEPENDS ${stamp})
  add_dependencies(${target} ${target}_fence)
endfunction()

# zevrane_fence_refusal_test(<test> TREE <tree> NAME <name> FIXTURE <file> REFUSED <header> ALLOWED <header>)
# A test that runs the fence of <tree>/<name> over the one file <file> and passes when it refuses
# <file>'s include of <header> and not its include of <allowed>.
function(zevrane_fence_refusal_test test)
  cmake_parse_arguments(ARG "" "TREE;NAME;FIXTURE;REFUSED;ALLOWED" "" ${ARGN})
  get_property(reach GLOBAL PROPERTY ZEVRANE_FENCE_REACH_${ARG_TREE}/${ARG_NAME})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${test}.sources)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${ARG_FIXTURE}\n")
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND} -DTREE=${ARG_TREE} -DFOLDER=${ARG_NAME} "-DREACH=${reach}"
                   -DSOURCES=${list_file} -DOWNERS=${CMAKE_BINARY_DIR}/fence/${ARG_TREE}.owners
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeFence.cmake)
  set_tests_properties(${test} PROPERTIES
    PASS_REGULAR_EXPRESSION "${ARG_REFUSED}.*${ARG_TREE}/${ARG_NAME} reaches a folder it does not build on"
    FAIL_REGULAR_EXPRESSION "includes ${ARG_ALLOWED}")
endfunction()

# The tables of who owns which file, once every library of every tree is known.
function(zevrane_fence_write_owners)
  get_property(trees GLOBAL PROPERTY ZEVRANE_FENCE_TREES)
  list(REMOVE_DUPLICATES trees)
  foreach(tree IN LISTS trees)
    get_property(rows GLOBAL PROPERTY ZEVRANE_FENCE_OWNERS_${tree})
    list(JOIN rows "\n" text)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fence/${tree}.owners CONTENT "${text}\n")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zevrane_fence_write_owners)
