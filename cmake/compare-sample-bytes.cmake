# Converts the sample element file with a velorin-convert binary and compares
# the velorin.bin it writes with the reference, byte for byte; fails with the
# first differing record and byte otherwise. The target `sample-bytes` of a
# Linux build runs it with the build's own converter (under the build's
# emulator for a cross build); by hand, e.g. for the native build on a
# processor without AVX2 and SSE4.1:
#
#   QEMU_CPU=core2duo cmake -DEMULATOR=qemu-x86_64 -DCONVERTER=build/native/tools/velorin-convert
#       -DSOURCE=data/Soft01Cmt-sample.txt -DREFERENCE=tests/data/Soft01Cmt-sample.velorin.bin
#       -DOUTPUT_DIR=build/native/sample-bytes -P cmake/compare-sample-bytes.cmake
#
# EMULATOR is the command that runs the converter, its words separated by '|'
# (or ';'), empty to run it directly.
foreach(variable CONVERTER SOURCE REFERENCE OUTPUT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "compare-sample-bytes: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")

set(under "")
if(emulator)
  list(GET emulator 0 emulator_program)
  get_filename_component(emulator_name "${emulator_program}" NAME)
  set(under " under ${emulator_name}")
  if(DEFINED ENV{QEMU_CPU})
    string(APPEND under " (processor $ENV{QEMU_CPU})")
  endif()
endif()

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
execute_process(COMMAND ${emulator} "${CONVERTER}" "${SOURCE}" "${OUTPUT_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(written "${OUTPUT_DIR}/velorin.bin")
if(NOT status EQUAL 0 OR NOT EXISTS "${written}")
  message(FATAL_ERROR "velorin-convert${under} failed (${status}): ${output}${errors}")
endif()

file(READ "${written}" got HEX)
file(READ "${REFERENCE}" expected HEX)
string(LENGTH "${got}" got_digits)
string(LENGTH "${expected}" expected_digits)
math(EXPR got_bytes "${got_digits} / 2")
math(EXPR expected_bytes "${expected_digits} / 2")
if(got STREQUAL expected)
  message(STATUS "velorin.bin of the sample by velorin-convert${under}: ${got_bytes} bytes, "
                 "identical to ${REFERENCE}")
  return()
endif()

# The first byte that differs, with its record (129 bytes each) and its
# offset in the record.
set(first ${got_bytes})
if(expected_bytes LESS first)
  set(first ${expected_bytes})
endif()
set(index 0)
while(index LESS first)
  math(EXPR digit "${index} * 2")
  string(SUBSTRING "${got}" ${digit} 2 got_byte)
  string(SUBSTRING "${expected}" ${digit} 2 expected_byte)
  if(NOT got_byte STREQUAL expected_byte)
    break()
  endif()
  math(EXPR index "${index} + 1")
endwhile()
math(EXPR record "${index} / 129")
math(EXPR offset "${index} % 129")
message(FATAL_ERROR "velorin.bin of the sample by velorin-convert${under} (${written}, ${got_bytes} bytes) "
                    "differs from ${REFERENCE} (${expected_bytes} bytes): first at byte ${index} "
                    "(record ${record}, offset ${offset})")
