# Checks that no include of the program's own code runs back up:
#
#   cmake -DSOURCE_DIR=<the project> -P cmake/check-include-floors.cmake
#
# Between rooms, a room includes the headers of the rooms it uses (below)
# and of no other. Inside conversion/, every unit (a header and its source,
# or a header alone) stands on a floor, and includes only headers of lower
# floors, besides its own. A new unit of conversion/ gets its floor here.
# The tests, the benchmarks and the fuzz targets may include anything.
# Fails with every include that breaks a rule; run by CTest as include_floors.

cmake_minimum_required(VERSION 3.25)

set(rooms conversion records tools framework folderpicker resources wizard)
set(uses_conversion "")
set(uses_records conversion)
set(uses_tools records conversion)
set(uses_framework "")
set(uses_folderpicker framework)
set(uses_resources "")
set(uses_wizard conversion records framework folderpicker resources)

# conversion/, bottom up.
set(conversion_floors
  "0:utf16"
  "1:system_error julian_day skymap_columns lanes destination_path file_handle record_fields"
  "2:columns line_reader record_bytes file_steps skymap_line field_groups protected_folders"
  "3:number_columns comet_record system_file_steps skymap_check"
  "4:record_builder"
  "5:conversion_run"
  "6:messages")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<the project> -P check-include-floors.cmake")
endif()

foreach(entry IN LISTS conversion_floors)
  string(REGEX MATCH "^([0-9]+):(.*)$" matched "${entry}")
  string(REPLACE " " ";" units "${CMAKE_MATCH_2}")
  foreach(unit IN LISTS units)
    set(floor_${unit} ${CMAKE_MATCH_1})
  endforeach()
endforeach()

# The room of every header of ours.
foreach(room IN LISTS rooms)
  file(GLOB headers RELATIVE "${SOURCE_DIR}/${room}" "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.inc")
  foreach(header IN LISTS headers)
    if(DEFINED room_of_${header})
      message(SEND_ERROR "${header} is in both ${room_of_${header}}/ and ${room}/")
    endif()
    set(room_of_${header} ${room})
  endforeach()
endforeach()

set(problems 0)
foreach(room IN LISTS rooms)
  file(GLOB files "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp" "${SOURCE_DIR}/${room}/*.inc")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    get_filename_component(unit "${file}" NAME_WE)
    if(room STREQUAL "conversion" AND NOT DEFINED floor_${unit})
      message(SEND_ERROR "conversion/${name}: no floor (cmake/check-include-floors.cmake)")
      math(EXPR problems "${problems} + 1")
      continue()
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(NOT DEFINED room_of_${included})
        continue()  # not ours: the system's, the test framework's
      endif()
      set(target_room ${room_of_${included}})
      get_filename_component(target_unit "${included}" NAME_WE)
      if(NOT target_room STREQUAL room)
        if(NOT target_room IN_LIST uses_${room})
          message(SEND_ERROR "${room}/${name} includes ${target_room}/${included}: ${room}/ does not use ${target_room}/")
          math(EXPR problems "${problems} + 1")
        endif()
      elseif(room STREQUAL "conversion" AND NOT target_unit STREQUAL unit)
        if(NOT floor_${target_unit} LESS floor_${unit})
          message(SEND_ERROR "conversion/${name} (floor ${floor_${unit}}) includes ${included} "
                             "(floor ${floor_${target_unit}}): an include may only go down")
          math(EXPR problems "${problems} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) run back up")
endif()
message(STATUS "Every include runs down")
