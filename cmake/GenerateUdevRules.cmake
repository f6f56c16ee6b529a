# Writes the udev rule file from a catalogue with the built camfw, failing the build when the
# catalogue cannot be read (an installed rule file that names no camera helps nobody).
#   cmake -DCAMFW=... -DRESOURCES=... -DPASSPHRASE=... -DTRUSTED_KEY=... -DOUTPUT=... -P GenerateUdevRules.cmake
# A sanitizer build runs this at build time without the tests' leak suppressions; a leak in the
# Qt start-up is no reason to fail the build.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(
  COMMAND ${CAMFW} udev-rules --resources ${RESOURCES} --passphrase-file ${PASSPHRASE} --trusted-key ${TRUSTED_KEY}
  OUTPUT_FILE ${OUTPUT}.tmp
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "camfw udev-rules failed (${status}): ${errors}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
