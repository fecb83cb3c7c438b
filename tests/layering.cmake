# The layers' include rules, checked by reading the sources:
#   cmake -DROOT=<source dir> -P layering.cmake
# device/ is plain C++ below everything else: it includes nothing from the
# simulator, the programs or Qt. The updater's worker reaches its window
# only through the update sink, so it includes no window header. Below the
# console's window nothing reaches up into it: the controls, strips,
# settings, sessions, the mixer model, the model table and the tools take
# what they need from console/model/ and console/mixer/. The model table and
# the mixer model are plain C++, and so is the remote control's dispatcher.
# The engine (console/engine) sits under every face and includes none of
# them; it and the headless runner use no widget. The matrix window is a
# face of the engine beside the desk: it takes nothing of the desk's rooms.
# The browser remote (console/web) is under the engine, with no widget either.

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
  foreach(room controls strips settings sessions mixer model artwork remote engine headless units matrix midi web)
    check("console/${room}/*.${ext}" "console/shell/" "the window is above console/${room}")
  endforeach()
  check("tools/*.${ext}" "console/shell/" "the tools use console/model, not the window")
  check("console/model/*.${ext}" "Q[A-Za-z]*[\">]|console/(controls|strips|mixer|sessions|settings)" "the model table is plain data")
  check("console/remote/*.${ext}" "Q[A-Za-z]*[\">]|console/(strips|settings)" "the remote control's dispatcher and server are plain C++ (the fuzz build has no Qt)")
  check("console/mixer/*.${ext}" "Q[A-Za-z]*[\">]|console/(controls|strips|settings|engine|headless)" "the mixer model is plain C++ below the views")
  check("console/units/*.${ext}" "Q[A-Za-z]*[\">]|<Qt|console/(controls|strips|settings|mixer|engine|remote)"
        "the numbers are plain C++ under every room that uses them")
  foreach(codec midiwire mackie learn midivalues)
    check("console/midi/${codec}.${ext}" "Q[A-Za-z]*[\">]|<Qt|<rtmidi|RtMidi|console/(controls|strips|settings|mixer|engine|remote)"
          "the MIDI codecs are bytes in and out, plain C++ (the fuzz build has no Qt and no MIDI system)")
  endforeach()
  check("console/midi/learntarget.${ext}" "Q[A-Za-z]*[\">]|<Qt" "learn's addresses are plain C++ over the mixer model")
  check("console/midi/*.${ext}" "Q[A-Za-z]*(Widget|Dialog|Painter|Image|Pixmap|Label|Button)[\">]|QtWidgets|QtGui|console/(controls|strips|settings|headless|artwork)"
        "the MIDI surfaces are faces of the engine with no window")
  # The engine is below every face: no widget, and no room of a face.
  check("console/engine/*.${ext}" "Q[A-Za-z]*(Widget|Dialog|Application|Painter|Image|Pixmap|Label|Button)[\">]|QtWidgets|QtGui|console/(controls|strips|settings|headless|artwork|matrix)|platform/"
        "the engine runs with no window: QtCore at most, no face above it")
  # The matrix is a face of the engine, beside the desk and not in it: it
  # works with the desk closed, so it takes nothing of the desk's rooms.
  check("console/matrix/*.${ext}" "console/(shell|strips|settings|headless|sessions)/|platform/"
        "the matrix is a face of the engine, not of the desk")
  # The browser remote is below the engine: no widget, no face, no engine.
  check("console/web/*.${ext}" "Q[A-Za-z]*(Widget|Dialog|Application|Painter|Image|Pixmap|Label|Button)[\">]|QtWidgets|QtGui|console/(controls|strips|settings|headless|artwork|engine)|platform/"
        "the browser remote runs with no window, under the engine")
  check("console/headless/*.${ext}" "Q[A-Za-z]*(Widget|Dialog|Painter|Image|Pixmap|Label|Button)[\">]|QApplication|QGuiApplication|QtWidgets|QtGui|console/(controls|strips|settings|artwork)|platform/"
        "mixquill --headless has no display")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
message(STATUS "layering kept")
