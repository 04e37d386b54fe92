# Converts an element file (the sample, normally) with a velorin-convert
# binary and compares the velorin.bin it writes with a reference, byte for
# byte; fails otherwise, naming the first differing record and byte and the
# count of differing records.
#
#   cmake -DBUILD_DIR=build/linux-s390x -DSOURCE=data/Soft01Cmt-sample.txt
#         -DREFERENCE=tests/data/Soft01Cmt-sample.velorin.bin -DOUTPUT_DIR=/tmp/bytes
#         -P cmake/compare-sample-bytes.cmake
#
# BUILD_DIR names a Linux build tree, whose velorin-convert runs under the
# build's emulator if it has one (velorin-convert-command.cmake, written by
# the build). Instead, or to override it, CONVERTER names the program and
# EMULATOR the command that runs it, its words separated by '|' (or ';'),
# empty to run it directly; e.g. the native build on a processor without AVX2
# and SSE4.1:
#
#   QEMU_CPU=core2duo cmake -DBUILD_DIR=build/native -DEMULATOR=qemu-x86_64 ... -P ...
#
# The target `sample-bytes` of a Linux build runs this on the sample.
if(BUILD_DIR)
  include("${BUILD_DIR}/velorin-convert-command.cmake")
  if(NOT DEFINED EMULATOR)
    set(EMULATOR "${BUILD_EMULATOR}")
  endif()
  if(NOT CONVERTER)
    set(CONVERTER "${BUILD_CONVERTER}")
  endif()
endif()
foreach(variable CONVERTER SOURCE REFERENCE OUTPUT_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "compare-sample-bytes: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(record_size 129)

set(under "")
if(emulator)
  list(GET emulator 0 emulator_program)
  get_filename_component(emulator_name "${emulator_program}" NAME)
  set(under " under ${emulator_name}")
  if(DEFINED ENV{QEMU_CPU})
    string(APPEND under " (processor $ENV{QEMU_CPU})")
  endif()
endif()
get_filename_component(source_name "${SOURCE}" NAME)

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
execute_process(COMMAND ${emulator} "${CONVERTER}" "${SOURCE}" "${OUTPUT_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(written "${OUTPUT_DIR}/velorin.bin")
if(NOT status EQUAL 0 OR NOT EXISTS "${written}")
  message(FATAL_ERROR "velorin-convert${under} failed on ${SOURCE} (${status}): ${output}${errors}")
endif()

file(SIZE "${written}" got_bytes)
file(SIZE "${REFERENCE}" expected_bytes)
file(SHA256 "${written}" got_hash)
file(SHA256 "${REFERENCE}" expected_hash)
math(EXPR records "${expected_bytes} / ${record_size}")
if(got_bytes EQUAL expected_bytes AND got_hash STREQUAL expected_hash)
  message(STATUS "velorin.bin of ${source_name} by velorin-convert${under}: ${records} records, "
                 "${got_bytes} bytes, identical to ${REFERENCE}")
  return()
endif()

# Record by record: the first that differs, the byte in it, and how many do.
set(first_record "")
set(differing 0)
set(record 0)
set(common_bytes ${got_bytes})
if(expected_bytes LESS common_bytes)
  set(common_bytes ${expected_bytes})
endif()
math(EXPR common_records "${common_bytes} / ${record_size}")
while(record LESS common_records)
  math(EXPR offset "${record} * ${record_size}")
  file(READ "${written}" got OFFSET ${offset} LIMIT ${record_size} HEX)
  file(READ "${REFERENCE}" expected OFFSET ${offset} LIMIT ${record_size} HEX)
  if(NOT got STREQUAL expected)
    math(EXPR differing "${differing} + 1")
    if(first_record STREQUAL "")
      set(first_record ${record})
      set(byte 0)
      while(byte LESS record_size)
        math(EXPR digit "${byte} * 2")
        string(SUBSTRING "${got}" ${digit} 2 got_byte)
        string(SUBSTRING "${expected}" ${digit} 2 expected_byte)
        if(NOT got_byte STREQUAL expected_byte)
          break()
        endif()
        math(EXPR byte "${byte} + 1")
      endwhile()
      set(first_byte ${byte})
    endif()
  endif()
  math(EXPR record "${record} + 1")
endwhile()
set(where "")
if(NOT first_record STREQUAL "")
  string(CONCAT where ": ${differing} of ${common_records} records differ, the first is record "
                "${first_record} (from 0), from its byte ${first_byte}")
endif()
message(FATAL_ERROR "velorin.bin of ${source_name} by velorin-convert${under} (${written}, ${got_bytes} bytes) "
                    "is not ${REFERENCE} (${expected_bytes} bytes)${where}")
