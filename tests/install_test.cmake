# Installs a build into a new prefix, as `cmake --install` does for a user,
# and checks that exactly the programs land in its folder for programs and
# that the replay tool runs from there.
#   cmake -D BUILD_DIR=... -D PREFIX=... -D BINDIR=bin -D PROGRAMS="a;b" -P install_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}): ${error}")
endif()

set(expected "")
foreach(program ${PROGRAMS})
  list(APPEND expected ${PREFIX}/${BINDIR}/${program})
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${PREFIX}/*)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

foreach(path ${expected})
  execute_process(COMMAND test -x ${path} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${path} cannot be run")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/${BINDIR}/ledges-replay --frames 1 --trace -
                INPUT_FILE /dev/null RESULT_VARIABLE result OUTPUT_VARIABLE trace
                ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT trace MATCHES "^{\"frame\":1,")
  message(FATAL_ERROR "the installed ledges-replay failed (${result}): ${error}")
endif()
file(REMOVE_RECURSE ${PREFIX})
