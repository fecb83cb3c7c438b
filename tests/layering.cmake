# The layers' include rules, checked by reading the sources:
#   cmake -DROOT=<source dir> -P layering.cmake
# device/ is plain C++ below everything else: it includes nothing from the
# simulator, the programs or Qt. The updater's worker reaches its window
# only through the update sink, so it includes no window header.

set(failures "")

# check(<glob relative to ROOT> <regex of a forbidden #include target> <why>)
function(check glob forbidden why)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${glob})
  foreach(f IN LISTS files)
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      list(APPEND failures "${f}: ${line} (${why})")
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(ext h cpp)
  check("device/*.${ext}" "sim/|console/|flashupdate/|tools/|platform/" "device/ is below them")
  check("device/*.${ext}" "Q[A-Za-z]*[\">]|qt" "device/ is plain C++")
  check("flashupdate/flashthread.${ext}" "flashupdate/mainform|flashupdate/cprogbar|Q[A-Za-z]*(Widget|Label|Button)"
        "the worker reaches its window only through the update sink")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
message(STATUS "layering kept")
