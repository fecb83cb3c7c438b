# Writes one gzipped manual page from a program's own --help and --version
# with help2man, so the page says what the program says. Run as
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME="one-line summary"
#         -DINCLUDE=extra.h2m [-DCOMMANDS=list,caps,...] [-DDROP=regex]
#         -DOUTPUT=page.1.gz -P manpage.cmake
# COMMANDS: subcommands whose `PROGRAM help COMMAND` text becomes the
# page's COMMANDS section (coralctl describes each command only there).
# DROP: lines of the page to leave out, such as one naming a folder of the
# build tree the program was run from.
cmake_minimum_required(VERSION 3.25)

get_filename_component(page "${OUTPUT}" NAME_WE)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(includes --include "${INCLUDE}")

if(COMMANDS)
  string(REPLACE "," ";" COMMANDS "${COMMANDS}")
  set(section "[COMMANDS]\n")
  foreach(command IN LISTS COMMANDS)
    execute_process(COMMAND "${PROGRAM}" help ${command}
                    OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} help ${command} failed")
    endif()
    # The first line is the command's usage: it heads its subsection; the
    # rest keeps its line breaks and indents, escaped for roff.
    string(REGEX MATCH "^usage: [^ ]+ ([^\n]*)\n" usage "${text}")
    set(heading "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^usage: [^\n]*\n\n?" "" text "${text}")
    # A paragraph one command shares with another (get and set both list
    # the settings) is printed once, under the first.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "\n\n" ";" paragraphs "${text}")
    set(text "")
    foreach(paragraph IN LISTS paragraphs)
      if(NOT paragraph IN_LIST printed)
        list(APPEND printed "${paragraph}")
        string(APPEND text "${paragraph}\n\n")
      endif()
    endforeach()
    string(REPLACE "<semicolon>" ";" text "${text}")
    string(REGEX REPLACE "\n+$" "\n" text "${text}")
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(REPLACE "\\" "\\e" heading "${heading}")
    string(REPLACE "-" "\\-" heading "${heading}")
    string(APPEND section ".SS \"${heading}\"\n.nf\n${text}.fi\n")
  endforeach()
  file(WRITE "${folder}/${page}-commands.h2m" "${section}")
  list(APPEND includes --include "${folder}/${page}-commands.h2m")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=
          "${HELP2MAN}" --no-info --no-discard-stderr --section 1 --name "${NAME}"
          ${includes} --output "${folder}/${page}.1" "${PROGRAM}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not write the page of ${PROGRAM}")
endif()
if(DROP)
  file(READ "${folder}/${page}.1" roff)
  string(REGEX REPLACE "${DROP}[^\n]*\n" "" roff "${roff}")
  file(WRITE "${folder}/${page}.1" "${roff}")
endif()
# Debian keeps manual pages gzipped, without a name or time stamp inside.
execute_process(COMMAND gzip -9nf "${folder}/${page}.1" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${folder}/${page}.1")
endif()
