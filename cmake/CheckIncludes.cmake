# Run by pw_core_layer (SourceRules.cmake): stops with the file and the line
# when a source of ROOT/FOLDER includes a header of a folder not in ALLOWED
# (a comma list); else touches STAMP.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB_RECURSE sources ${ROOT}/${FOLDER}/*.cpp ${ROOT}/${FOLDER}/*.h)
foreach(file ${sources})
  file(STRINGS ${file} includes REGEX "^#include \"[A-Za-z0-9_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([A-Za-z0-9_]+)/.*" "\\1" used "${line}")
    if(NOT used IN_LIST allowed)
      message(FATAL_ERROR "${file}: ${line}: src/${FOLDER} may include only ${ALLOWED}")
    endif()
  endforeach()
endforeach()
file(TOUCH ${STAMP})
