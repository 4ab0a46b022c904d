# Helpers shared by every target of the project.

# Warnings as errors for our own code only; third-party headers come in as SYSTEM.
function(halvoren_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, in name order, so
# that a new area only needs its own list.
macro(halvoren_add_subfolders)
  file(GLOB _halvoren_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _halvoren_children)
  foreach(_child IN LISTS _halvoren_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
