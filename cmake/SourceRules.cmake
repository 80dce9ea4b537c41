# Rules of the source tree the build holds: which core folders may include
# which. See docs/DEVELOPING.md, "Layers".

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
