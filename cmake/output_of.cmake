# Runs PROGRAM with ARGS (a list) and writes what it prints to OUTPUT; a program that fails
# leaves no OUTPUT and fails the step.
#   cmake -DPROGRAM=EXE "-DARGS=--a;--b" -DOUTPUT=FILE -P output_of.cmake
execute_process(COMMAND "${PROGRAM}" ${ARGS} OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS} failed: ${status}")
endif()
