# Fails unless the first <release> of the AppStream file FILE (the newest,
# as the format orders them) is VERSION.
file(READ "${FILE}" text)
string(REGEX MATCH "<release version=\"([^\"]*)\"" first "${text}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${FILE}: the newest release is '${CMAKE_MATCH_1}', the project is ${VERSION}")
endif()
