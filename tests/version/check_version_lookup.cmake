# Runs the version lookup (SCRIPT) on folders made here and checks the commit it writes:
#   - a folder that is no git checkout: no commit;
#   - a fresh checkout with one commit: that commit, 12 digits;
#   - the same with an untracked file: still the commit alone;
#   - with a tracked file changed: the commit and "-modified";
#   - a folder inside that checkout (sources copied into another project's tree): no
#     commit, since it is not the checkout's top;
# and that the written source is left untouched when nothing changed.
# The folders lie in WORK, which may itself be inside the project's checkout (a build
# folder in the sources): git is told to look no higher than WORK.
find_program(GIT git REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/plain" "${WORK}/repo/inner")

function(lookup dir out)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "GIT_CEILING_DIRECTORIES=${WORK}"
                          "${CMAKE_COMMAND}" -DSOURCE_DIR=${dir} -DVERSION=9.8
                          -DOUTPUT=${WORK}/built.cpp -P "${SCRIPT}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the lookup failed on ${dir}")
  endif()
  file(READ "${WORK}/built.cpp" text)
  if(NOT text MATCHES "kNumber = \"9\\.8\";" OR NOT text MATCHES "kCommit = \"([^\"]*)\";")
    message(FATAL_ERROR "no version or commit in:\n${text}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(expect dir expected what)
  lookup("${dir}" got)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${what}: commit \"${got}\", expected \"${expected}\"")
  endif()
endfunction()

function(git)
  execute_process(COMMAND "${GIT}" -C "${WORK}/repo" -c user.name=t -c user.email=t@t ${ARGN}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} failed")
  endif()
endfunction()

expect("${WORK}/plain" "" "a folder outside git")

file(WRITE "${WORK}/repo/tracked.txt" "one\n")
file(WRITE "${WORK}/repo/inner/source.txt" "two\n")
git(init -q)
git(add tracked.txt inner/source.txt)
git(commit -q -m first)
execute_process(COMMAND "${GIT}" -C "${WORK}/repo" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT head MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "no commit made: ${head}")
endif()
expect("${WORK}/repo" "${head}" "a clean checkout")

file(WRITE "${WORK}/repo/untracked.txt" "new\n")
expect("${WORK}/repo" "${head}" "a checkout with an untracked file")

file(TIMESTAMP "${WORK}/built.cpp" before "%s")
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
expect("${WORK}/repo" "${head}" "the same checkout again")
file(TIMESTAMP "${WORK}/built.cpp" after "%s")
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the source was written again with nothing changed")
endif()

file(APPEND "${WORK}/repo/tracked.txt" "changed\n")
expect("${WORK}/repo" "${head}-modified" "a checkout with a changed file")

expect("${WORK}/repo/inner" "" "a folder inside another checkout")
