# Installs the build into a fresh prefix and checks that the installed programs find
# their data: quenvar-cli lists the demo level's slots with names from the installed
# names file (there is none beside the installed executable), and inspects and plays its
# samples through the installed audio module (MODULE_DIR), which only those commands load.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(f bin/quenvar bin/quenvar-cli ${MODULE_DIR}/quenvar-audio.so share/quenvar/SFX_TR1.txt share/quenvar/SFX_TR2.txt
          share/quenvar/SFX_TR3.txt share/quenvar/SFX_TR4.txt share/quenvar/SFX_TR5.txt
          share/quenvar/demo.tr4
          share/applications/quenvar.desktop share/icons/hicolor/scalable/apps/quenvar.svg
          share/mime/packages/quenvar-levels.xml share/man/man1/quenvar-cli.1.gz
          share/bash-completion/completions/quenvar-cli)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(k 1 2 3 4 5)
  if(EXISTS "${PREFIX}/bin/SFX_TR${k}.txt")
    message(FATAL_ERROR "the names files must come from share/quenvar, not from bin")
  endif()
  file(SHA256 "${PREFIX}/share/quenvar/SFX_TR${k}.txt" installed)
  file(SHA256 "${SOURCE}/data/SFX_TR${k}.txt" shipped)
  if(NOT installed STREQUAL shipped)
    message(FATAL_ERROR "share/quenvar/SFX_TR${k}.txt differs from data/SFX_TR${k}.txt")
  endif()
endforeach()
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

if(EXISTS "${PREFIX}/bin/quenvar-audio.so")
  message(FATAL_ERROR "the audio module must come from ${MODULE_DIR}, not from bin")
endif()
set(demo "${PREFIX}/share/quenvar/demo.tr4")
set(module "${PREFIX}/${MODULE_DIR}/quenvar-audio.so")
# dump loads no audio library; play loads the installed module and sounds slot 0 through
# SDL's disk driver (which opens its file anew for each sample, so that the last one, 0.18 s
# of 32-bit floats, is what stays).
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LD_DEBUG=files "${PREFIX}/bin/quenvar-cli" dump "${demo}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE trace)
if(NOT status EQUAL 0 OR NOT trace MATCHES "file=libz" OR trace MATCHES "sndfile|SDL2|samplerate|quenvar-audio")
  message(FATAL_ERROR "installed quenvar-cli dump (${status}) loaded audio libraries:\n${trace}")
endif()
# samples lists the demo level's 27 samples through the module.
execute_process(COMMAND "${PREFIX}/bin/quenvar-cli" samples "${demo}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nlevel format: 22050 Hz mono [^\n]+; [0-9]+ of 27 samples differ\n$")
  message(FATAL_ERROR "installed quenvar-cli samples (${status}) printed:\n${out}${err}")
endif()
set(played "${PREFIX}/played.raw")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LD_DEBUG=files SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=${played}"
                        "${PREFIX}/bin/quenvar-cli" play "${demo}" 0
                RESULT_VARIABLE status ERROR_VARIABLE err)
string(FIND "${err}" "file=${module} " at)
file(SIZE "${played}" bytes)
if(NOT status EQUAL 0 OR at EQUAL -1 OR err MATCHES "quenvar-cli: (warning|error)" OR bytes LESS 15000)
  message(FATAL_ERROR "installed quenvar-cli play (${status}) wrote ${bytes} bytes:\n${err}")
endif()
