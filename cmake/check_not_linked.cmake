# Fails when PROGRAM would have LIBRARY loaded at exec: named in its own NEEDED entries (readelf -d) or
# pulled in by any library it needs (ldd).
#   cmake -DPROGRAM=<file> -DLIBRARY=<soname> -DREADELF=<readelf> -P check_not_linked.cmake
foreach(tool IN ITEMS "${READELF};-d" "ldd")
  execute_process(COMMAND ${tool} ${PROGRAM} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} ${PROGRAM} failed: ${err}")
  endif()
  string(FIND "${out}" "${LIBRARY}" at)
  if(NOT at EQUAL -1)
    list(JOIN tool " " command)
    message(FATAL_ERROR "${PROGRAM} loads ${LIBRARY} at exec (${command}):\n${out}")
  endif()
endforeach()
message(STATUS "${PROGRAM} does not load ${LIBRARY} at exec")
