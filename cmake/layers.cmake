# The program's folders under src/ are layers; each builds one library that links only the layers
# below it. A library's include path holds its own folder alone (as "<folder>/name.h", through a
# link in the build tree), and its users get the folders below through its links, never the whole
# of src/: an include of a layer above does not compile.
#
#   setup                 WinMain, the driver, the backdrop, the unattended run (one per executable)
#   pages  stages  shell  the three pages, the two stages, the shortcut and the uninstall entry
#   common                configuration, global state, the run's mode, log, dialog helpers
#   journal               the run's journal on the disk (shared with the uninstaller)
#   records               install record, journal entries and their checks (portable)
#   rtl  lzh  catalog     run-time layer, decoder, distribution format (rtl_portable below lzh and catalog)
#   checksums             CRC-32 and SHA-256 (portable, below catalog)

# glyphwork_layer(TARGET FOLDER): exposes src/FOLDER to TARGET and to what links it.
function(glyphwork_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# glyphwork_portable_part(TARGET FOLDER SOURCE...): portable sources of a Windows-only layer as a
# library of their own over rtl_portable, so that the native tests can link them.
function(glyphwork_portable_part target folder)
  add_library(${target} STATIC ${ARGN})
  glyphwork_layer(${target} ${folder})
  target_link_libraries(${target} PUBLIC rtl_portable)
endfunction()
