# Rules of the source tree the build holds: which core folders may include
# which, and that a windows/ folder holds only replacements of its parent's
# files. See docs/DEVELOPING.md, "Layers" and "CMake".

# pw_windows_namesakes(ROOT): fails the configure when a C++ file in a
# windows/ folder below ROOT has no file of the same name in the folder
# above it to replace; Windows-only files belong in a win32/ folder.
function(pw_windows_namesakes root)
  file(GLOB_RECURSE replacements CONFIGURE_DEPENDS ${root}/*/windows/*.cpp ${root}/*/windows/*.h)
  foreach(file ${replacements})
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    if(NOT EXISTS ${folder}/../${name})
      file(RELATIVE_PATH shown ${root} ${file})
      message(FATAL_ERROR "${shown} replaces nothing: a windows/ folder holds only files of the same name as "
                          "its parent folder's; put a Windows-only file in a win32/ folder")
    endif()
  endforeach()
endfunction()

# pw_core_layer(FOLDER [MAY_USE ...]): before the core builds, fails the
# build when a file of the core folder src/FOLDER includes a header of a
# folder other than itself, the format library, the HTML tokenizer and the
# folders named after MAY_USE.
function(pw_core_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MAY_USE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/include-layers/${folder}.checked)
  set(allowed ${folder} format html ${arg_MAY_USE})
  string(REPLACE ";" "," allowed "${allowed}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DFOLDER=${folder} -DALLOWED=${allowed}
            -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking what src/${folder} includes" VERBATIM)
  set_property(GLOBAL APPEND PROPERTY PW_CORE_LAYER_STAMPS ${stamp})
endfunction()
