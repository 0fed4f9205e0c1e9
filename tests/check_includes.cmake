# Fails when a file includes past its layer. Run as: cmake -DSOURCE_DIR=<src> -P check_includes.cmake
# Each rule: a folder under src, then the starts of includes its files may not use
# ("<Q" is any Qt header).
set(rules
  "os core/ gui/ cli/ <Q"
  "core gui/ cli/ <Q"
  "cli gui/ <Q")
set(breaches "")
foreach(rule IN LISTS rules)
  separate_arguments(parts UNIX_COMMAND "${rule}")
  list(POP_FRONT parts folder)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"?" "" target "${line}")
      foreach(pattern IN LISTS parts)
        string(FIND "${target}" "${pattern}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
          string(APPEND breaches "  ${shown}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(breaches)
  message(FATAL_ERROR "Includes across the layers:\n${breaches}")
endif()
