# Installs the build into a fresh prefix and checks that the installed programs find
# their data: quenvar-cli lists the demo level's slots with names from the installed
# names file (there is none beside the installed executable).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(f bin/quenvar bin/quenvar-cli share/quenvar/SFX_TR4.txt share/quenvar/demo.tr4
          share/applications/quenvar.desktop share/icons/hicolor/scalable/apps/quenvar.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(EXISTS "${PREFIX}/bin/SFX_TR4.txt")
  message(FATAL_ERROR "the names file must come from share/quenvar, not from bin")
endif()
execute_process(COMMAND "${PREFIX}/bin/quenvar-cli" slots "${PREFIX}/share/quenvar/demo.tr4"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installed quenvar-cli slots failed (${status}): ${err}")
endif()
foreach(name LARA_FEET LARA_FIRE EXPLOSION1 TICK_TOCK)
  string(FIND "${out}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "slot name ${name} missing from the installed program's output:\n${out}")
  endif()
endforeach()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected warnings: ${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
