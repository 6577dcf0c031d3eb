# How the Windows programs are compiled and linked: small where speed does not matter, fast where
# it does, with nothing in the executable that no code reaches.
#
# - Size first (-Oz): the setup program is part of every download, and its dialogs, registry and
#   file code wait on the user or on the system, never on the processor. Without IPA-SRA, which
#   gives each object its own private copy of the library's small string functions.
# - The decoder and the checksums keep -O2 as it is (GLYPHWORK_FAST_OPTIONS, glyphwork_fast_code
#   below): every byte installed goes through them.
# - Each function in a section of its own, and the linker drops the sections that nothing
#   references. Data stays in the common sections: each datum in a section of its own would put
#   the zero-filled ones (the CRC tables) into the file instead of the uninitialised block.
#   (The linker keeps the unwind tables of every object whole, and through them each function of
#   an object it takes: see the README on what the setup program is made of.)
# - C++20 for the Windows programs: in C++17 the library declares std::string's members
#   instantiated in itself, and the first use of one links all of them (about 30 KB with their
#   unwind tables); in C++20 each program instantiates only the members it uses.
# - The C and C++ run-times linked in statically (the program needs no DLL beside the system's)
#   and the symbols stripped from release builds; no compiler identification in each object.
# - GLYPHWORK_LINK_MAP=ON writes a map of each link next to the program (NAME.map): what the
#   executable is made of, object by object.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_C_FLAGS_RELEASE "-Oz -fno-ipa-sra -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -fno-ipa-sra -DNDEBUG")
set(GLYPHWORK_FAST_OPTIONS -O2 -fipa-sra)
add_compile_options(-ffunction-sections -fno-ident)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections $<$<CONFIG:Release>:-s>)

option(GLYPHWORK_LINK_MAP "Write a link map beside each Windows program" OFF)
if(GLYPHWORK_LINK_MAP)
  add_link_options(-Wl,-Map=$<TARGET_FILE:$<TARGET_PROPERTY:NAME>>.map)
endif()

# glyphwork_fast_code(TARGET): compiled for speed, whatever the rest of the program is.
function(glyphwork_fast_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${GLYPHWORK_FAST_OPTIONS}>)
endfunction()
