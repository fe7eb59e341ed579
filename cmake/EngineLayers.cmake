# ravx_folder(<folder> [FOLDERS <lower folders>...] [LINK <libraries>...])
# The engine folder ravx/<folder> as the static library ravx_<folder>. FOLDERS
# names the engine folders it builds on; each must already be declared, which
# is what keeps the graph one-way. Before compiling, every ravx include in the
# folder is checked against the folders it may reach (itself and everything
# below it).
set(RAVX_FOLDER_TARGETS "" CACHE INTERNAL "")

function(ravx_folder folder)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK" ${ARGN})
  set(reach ${folder})
  set(deps "")
  foreach(lower IN LISTS ARG_FOLDERS)
    if(NOT TARGET ravx_${lower})
      message(FATAL_ERROR "ravx/${folder} builds on ravx/${lower}, which is not declared before it")
    endif()
    get_property(lower_reach GLOBAL PROPERTY RAVX_REACH_${lower})
    list(APPEND reach ${lower_reach})
    list(APPEND deps ravx_${lower})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY RAVX_REACH_${folder} ${reach})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(target ravx_${folder})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${deps} ${ARG_LINK})
  # Kernels are plain loops that GCC vectorises only at -O3, and only when square roots
  # need not set errno and comparisons need not trap (nothing in the engine reads either).
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3> -fno-math-errno -fno-trapping-math)

  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
  string(REPLACE ";" "\n" source_lines "${sources}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${source_lines}\n")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layers-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} "-DREACH=${reach}" -DSOURCES=${list_file}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckEngineIncludes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${list_file} ${CMAKE_SOURCE_DIR}/cmake/CheckEngineIncludes.cmake
    COMMENT "Checking the includes of ravx/${folder}" VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)

  set(RAVX_FOLDER_TARGETS ${RAVX_FOLDER_TARGETS} ${target} CACHE INTERNAL "")
endfunction()
