# Draws the icon again with resources/make_icon.py and compares it with the
# committed resources/velorin.ico, so that the two cannot drift apart.
#   cmake -DPYTHON=... -DGENERATOR=... -DICON=... -DOUT=... -P check_icon.cmake
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${OUT} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "make_icon.py failed: ${drawn}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${ICON} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${ICON} is not what make_icon.py draws: run it and commit the result")
endif()
