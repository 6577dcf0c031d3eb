# application_manifest(TARGET NAME DESCRIPTION LEVEL [VISUAL_STYLES]): writes the application
# manifest of one program into <binary dir>/manifest/application.manifest and adds that folder to
# TARGET's include path, where its resource script finds it as
#   1 RT_MANIFEST "application.manifest"
# LEVEL is the execution level the program needs (asInvoker, requireAdministrator). VISUAL_STYLES
# asks for the common controls of the system's visual style.
function(application_manifest target name description level)
  cmake_parse_arguments(ARG "VISUAL_STYLES" "" "" ${ARGN})
  set(MANIFEST_NAME ${name})
  set(MANIFEST_DESCRIPTION ${description})
  set(MANIFEST_LEVEL ${level})
  # The version comes from the one header that says which version the product is.
  file(STRINGS ${PROJECT_SOURCE_DIR}/product/product_identity.h version_line
       REGEX "^#define GLYPHWORK_VERSION_TEXT ")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" MANIFEST_VERSION "${version_line}")
  set(MANIFEST_DEPENDENCY "")
  if(ARG_VISUAL_STYLES)
    set(MANIFEST_DEPENDENCY "
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>
    </dependentAssembly>
  </dependency>")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/application.manifest.in ${dir}/application.manifest @ONLY)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
