# Fails when a file includes past its layer. Run as: cmake -DSOURCE_DIR=<src> -P check_includes.cmake
# Each rule: a folder under src ("os/*": its own files, not its subfolders'), then the
# starts of includes its files may not use ("<Q" is any Qt header). Only the drive services
# of the OS layer use Qt (the window alone links them), only the OS layer sees its
# implementations, and only they call the system: its headers stay out of the OS layer's
# interfaces and of everything else.
set(os_implementations "os/posix/ os/win32/ os/drives/")
set(system_headers "<win <shobjidl <shlobj <shellapi <objbase <combaseapi <dbt.h <unistd.h <fcntl.h <dirent.h <sys/ <termios.h <poll.h <pwd.h")
set(rules
  "os core/ gui/ cli/"
  "os/* <Q ${system_headers}"
  "os/posix <Q"
  "os/win32 <Q"
  "core gui/ cli/ <Q ${os_implementations} ${system_headers}"
  "cli gui/ <Q ${os_implementations} ${system_headers}"
  "gui ${os_implementations} ${system_headers}")
set(breaches "")
foreach(rule IN LISTS rules)
  separate_arguments(parts UNIX_COMMAND "${rule}")
  list(POP_FRONT parts folder)
  if(folder MATCHES "/\\*$")
    string(REGEX REPLACE "/\\*$" "" folder "${folder}")
    file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  else()
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  endif()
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
