# Runs one program the way a user does and checks its exit status and what
# it prints (standard output and error together):
#   cmake -DPROGRAM=... "-DARGS=a;b" -DEXIT=0 "-DOUTPUT=regex" [-DEMULATOR=...] -P run_program.cmake
# EMULATOR runs programs of a cross build (wine for the Windows one).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(printed "${out}${err}")
if(NOT status STREQUAL EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}; printed:\n${printed}")
endif()
if(NOT printed MATCHES "${OUTPUT}")
  message(FATAL_ERROR "printed no match for \"${OUTPUT}\":\n${printed}")
endif()
