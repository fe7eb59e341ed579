# ravx_folder(<folder> [FOLDERS <lower folders>...] [LINK <libraries>...])
# The engine folder ravx/<folder> as the static library ravx_<folder>. FOLDERS
# names the engine folders it builds on; each must already be declared, which
# is what keeps the graph one-way. Before compiling, every ravx include in the
# folder is checked against the folders it may reach (itself and everything
# below it; cmake/IncludeFence.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/IncludeFence.cmake)
set(RAVX_FOLDER_TARGETS "" CACHE INTERNAL "")

function(ravx_folder folder)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK" ${ARGN})
  set(deps "")
  foreach(lower IN LISTS ARG_FOLDERS)
    list(APPEND deps ravx_${lower})
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(target ravx_${folder})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${deps} ${ARG_LINK})
  # Kernels are plain loops that GCC vectorises only at -O3, and only when square roots
  # need not set errno and comparisons need not trap (nothing in the engine reads either).
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3> -fno-math-errno -fno-trapping-math)
  zevrane_fence(${target} TREE ravx NAME ${folder} BUILDS_ON ${ARG_FOLDERS})

  set(RAVX_FOLDER_TARGETS ${RAVX_FOLDER_TARGETS} ${target} CACHE INTERNAL "")
endfunction()
