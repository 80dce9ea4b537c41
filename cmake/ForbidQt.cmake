# pw_forbid_qt(TARGET): fails the configure when anything of Qt reaches
# TARGET, a library the static starter may link.
function(pw_forbid_qt target)
  foreach(property LINK_LIBRARIES INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(values ${target} ${property})
    if(values MATCHES "Qt")
      message(FATAL_ERROR "${target} must not use Qt; its ${property} holds: ${values}")
    endif()
  endforeach()
endfunction()
