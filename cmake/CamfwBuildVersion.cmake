# Writes the header that `--version` reads: the project version and, in a git checkout, the
# commit it was built from (with "-modified" when the tree differs from it). Run at every build
# (cmake -P); the header is rewritten only when its text changes, so nothing else rebuilds.
# In: SOURCE_DIR, OUTPUT, VERSION.
set(commit "")
if(EXISTS "${SOURCE_DIR}/.git")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      set(commit "")
    elseif(commit)
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
        OUTPUT_VARIABLE changes ERROR_QUIET)
      if(changes)
        string(APPEND commit "-modified")
      endif()
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#pragma once
#define CAMFW_BUILD_VERSION \"${VERSION}\"
#define CAMFW_BUILD_COMMIT \"${commit}\"
" @ONLY)
