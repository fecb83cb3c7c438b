# flashimage of this build writes the same files, byte for byte, as the
# Linux build's flashimage (REFERENCE), for the sample update and for an
# image of a binary file with a version stamp and a padded last word:
#   cmake -DPROGRAM=... -DREFERENCE=... -DWORK=dir [-DEMULATOR=...] -P same_images.cmake
# Says SKIPPED when there is no Linux build to compare with.
if(NOT EXISTS "${REFERENCE}")
  message("SKIPPED: no Linux flashimage at ${REFERENCE} (build the default preset first)")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/this" "${WORK}/linux")
# 4099 bytes: a last word of three bytes, padded with 0xFF.
string(REPEAT "CoralBeam firmware words\n" 164 text)
file(WRITE "${WORK}/input.bin" "${text}abcd")

function(run label)
  foreach(side this linux)
    if(side STREQUAL this)
      set(command ${EMULATOR} ${PROGRAM})
    else()
      set(command ${REFERENCE})
    endif()
    string(REPLACE "@DIR@" "${WORK}/${side}" args "${ARGN}")
    execute_process(COMMAND ${command} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${label} (${side}): exit status ${status}\n${out}")
    endif()
  endforeach()
endfunction()

run(sample sample @DIR@/sample --version 1.3.0.7)
run(from-binary from-binary ${WORK}/input.bin @DIR@/stamped.dat --address 0x20000
    --region-words 2048 --version 2.4.1 --tail 0xC0DA0002 --kind 1)

file(GLOB_RECURSE expected RELATIVE "${WORK}/linux" "${WORK}/linux/*")
file(GLOB_RECURSE written RELATIVE "${WORK}/this" "${WORK}/this/*")
list(SORT expected)
list(SORT written)
if(NOT expected STREQUAL written OR NOT expected)
  message(FATAL_ERROR "different files: Linux wrote \"${expected}\", this build \"${written}\"")
endif()
foreach(name ${expected})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/linux/${name}"
                          "${WORK}/this/${name}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${name} differs from the Linux build's")
  endif()
endforeach()
list(LENGTH expected count)
message("${count} files identical")
