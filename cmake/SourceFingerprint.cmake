# Writes OUTPUT as a C++ line defining NAME as the SHA-256 of the files in SOURCES ("|" between
# them), so that what the program saves from those sources' work is known again only by the same
# build.
# Run with cmake -DOUTPUT=… -DNAME=… -DSOURCES=… -P SourceFingerprint.cmake.
string(REPLACE "|" ";" SOURCES "${SOURCES}")
set(all "")
foreach(source IN LISTS SOURCES)
  file(SHA256 "${source}" one)
  string(APPEND all "${one}")
endforeach()
string(SHA256 fingerprint "${all}")
set(text "inline constexpr std::string_view ${NAME} = \"${fingerprint}\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
