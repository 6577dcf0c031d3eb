# How the Windows programs are compiled and linked: small where speed does not matter, fast where
# it does, with nothing in the executable that no code reaches.
#
# - Size first (-Os): the setup program is part of every download, and its dialogs, registry and
#   file code wait on the user or on the system, never on the processor.
# - The decoder and the checksums keep -O2 (glyphwork_fast_code below): every byte installed goes
#   through them.
# - Each function and each datum in a section of its own, and the linker drops the sections that
#   nothing references (most of the C++ run-time that the static link brings along).
# - The C and C++ run-times linked in statically (the program needs no DLL beside the system's)
#   and the symbols stripped from release builds.
# - GLYPHWORK_LINK_MAP=ON writes a map of each link next to the program (NAME.map): what the
#   executable is made of, object by object.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections $<$<CONFIG:Release>:-s>)

option(GLYPHWORK_LINK_MAP "Write a link map beside each Windows program" OFF)
if(GLYPHWORK_LINK_MAP)
  add_link_options(-Wl,-Map=$<TARGET_FILE:$<TARGET_PROPERTY:NAME>>.map)
endif()

# glyphwork_fast_code(TARGET): compiled for speed, whatever the rest of the program is.
function(glyphwork_fast_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O2>)
endfunction()
