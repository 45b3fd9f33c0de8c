# Writes OUTPUT, a C++ source that gives the program's version (VERSION) and the commit the
# sources in SOURCE_DIR were taken from, when SOURCE_DIR is the top of a git checkout and git
# is installed. A commit with uncommitted changes in the checkout ends in "-modified". Built
# from anything else (a copy of the sources, a folder inside some other checkout) the commit
# is empty. OUTPUT is rewritten only when its text changes, so that a build with nothing new
# compiles nothing.
#   cmake -DSOURCE_DIR=DIR -DVERSION=1.1 -DOUTPUT=FILE -P version.cmake
foreach(var SOURCE_DIR VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "version.cmake: ${var} is not given")
  endif()
endforeach()

set(commit "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  RESULT_VARIABLE status OUTPUT_VARIABLE top ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # Only the checkout whose top is SOURCE_DIR itself: sources copied into a folder of
  # another checkout are not that checkout's commit.
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" here)
  endif()
  if(status EQUAL 0 AND top STREQUAL here)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
      set(commit "${head}")
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                              --untracked-files=no
                      RESULT_VARIABLE status OUTPUT_VARIABLE changes ERROR_QUIET)
      if(status EQUAL 0 AND NOT changes STREQUAL "")
        string(APPEND commit "-modified")
      endif()
    endif()
  endif()
endif()

set(text "// Made by cmake/version.cmake at build time.
namespace version::built {
extern const char* const kNumber;
extern const char* const kCommit;
const char* const kNumber = \"${VERSION}\";
const char* const kCommit = \"${commit}\";
}  // namespace version::built
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
