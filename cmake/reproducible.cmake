# The same commit builds to the same bytes in any folder, so that anyone can rebuild a release and
# compare it with the one published.
#
# - No build path in a binary: the source and the build folder are mapped to "." and "build" in
#   __FILE__, debug information and the assembler's file names. The build folder comes last, as
#   it may lie inside the source folder and the last map that matches wins.
# - Windows programs carry a link time stamp: SOURCE_DATE_EPOCH when it is set, otherwise the
#   time of the commit being built, handed to the linker (GNU ld reads SOURCE_DATE_EPOCH). Without
#   either, no time stamp at all (zero) rather than the time of the build.
# - Static libraries are written without times, owners or modes (ar and ranlib in their
#   deterministic mode), whatever the binutils' default.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")

foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(build_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(
    COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE build_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0)
    set(build_epoch "")
  endif()
  # A new commit configures again, so the time stamp follows it.
  execute_process(
    COMMAND git -C "${PROJECT_SOURCE_DIR}" rev-parse --absolute-git-dir
    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
  endif()
endif()
if(NOT build_epoch MATCHES "^[0-9]+$")
  set(build_epoch "")
endif()
# Read back by the check that builds the release a second time elsewhere.
set(GLYPHWORK_BUILD_EPOCH "${build_epoch}" CACHE INTERNAL "Link time stamp of the Windows programs (seconds since 1970)")

if(WIN32)
  if(build_epoch STREQUAL "")
    add_link_options(-Wl,--no-insert-timestamp)
  else()
    # The linker sees the time through its environment; a changed time changes the link command,
    # so the programs are linked again.
    foreach(lang C CXX)
      set(CMAKE_${lang}_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${build_epoch}")
    endforeach()
  endif()
endif()
