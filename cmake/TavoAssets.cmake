# The program's resources (tavo_assets): fonts copied from Debian and npm at build time,
# the icon font built from assets/icons/*.svg with fontforge, and the pictures of
# assets/images. Users call Q_INIT_RESOURCE(tavo_assets) once (a static library).
set(_assets_out ${CMAKE_BINARY_DIR}/assets)
set(_fonts_out ${_assets_out}/fonts)
set(_fontforge_python /usr/bin/python3)

file(GLOB _icon_svgs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/icons/*.svg)
add_custom_command(
  OUTPUT ${_fonts_out}/tavo-font.ttf
  COMMAND ${_fontforge_python} ${CMAKE_SOURCE_DIR}/scripts/build_icon_font.py
          ${CMAKE_SOURCE_DIR}/assets/icons ${_fonts_out}/tavo-font.ttf
  DEPENDS ${_icon_svgs} ${CMAKE_SOURCE_DIR}/scripts/build_icon_font.py
  COMMENT "Building the icon font"
  VERBATIM)

# Days One comes as woff2 from npm; fontforge turns it into a plain TrueType file.
set(_days_one_woff2
    ${CMAKE_SOURCE_DIR}/assets/npm/node_modules/@fontsource/days-one/files/days-one-latin-400-normal.woff2)
add_custom_command(
  OUTPUT ${_fonts_out}/DaysOne-Regular.ttf
  COMMAND ${_fontforge_python} ${CMAKE_SOURCE_DIR}/scripts/build_icon_font.py --convert
          ${_days_one_woff2} ${_fonts_out}/DaysOne-Regular.ttf
  DEPENDS ${_days_one_woff2} ${CMAKE_SOURCE_DIR}/scripts/build_icon_font.py
  COMMENT "Converting Days One"
  VERBATIM)

# Debian's Open Sans has no Medium (500) cut: Semibold stands in for it.
set(_open_sans /usr/share/fonts/truetype/open-sans)
set(_copied_fonts
    "${_open_sans}/OpenSans-Bold.ttf=OpenSans-Bold.ttf"
    "${_open_sans}/OpenSans-Semibold.ttf=OpenSans-Medium.ttf"
    "${_open_sans}/OpenSans-Regular.ttf=OpenSans-Regular.ttf"
    "${_open_sans}/OpenSans-Italic.ttf=OpenSans-Italic.ttf"
    "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf=fontawesome-webfont.ttf")
set(_font_files ${_fonts_out}/tavo-font.ttf ${_fonts_out}/DaysOne-Regular.ttf)
foreach(_pair ${_copied_fonts})
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  add_custom_command(
    OUTPUT ${_fonts_out}/${_to}
    COMMAND ${CMAKE_COMMAND} -E copy ${_from} ${_fonts_out}/${_to}
    DEPENDS ${_from}
    VERBATIM)
  list(APPEND _font_files ${_fonts_out}/${_to})
endforeach()

# Autolinker comes from npm as a UMD script; the build wraps it with our own lines as
# the ES module the link finder imports.
set(_autolinker_js ${CMAKE_SOURCE_DIR}/assets/npm/node_modules/autolinker/dist/autolinker.js)
set(_autolinker_tail ${CMAKE_SOURCE_DIR}/assets/scripts/linkify.js)
set(_autolinker_mjs ${_assets_out}/scripts/autolinker.mjs)
add_custom_command(
  OUTPUT ${_autolinker_mjs}
  COMMAND ${CMAKE_COMMAND} -DIN=${_autolinker_js} -DTAIL=${_autolinker_tail} -DOUT=${_autolinker_mjs}
          -P ${CMAKE_SOURCE_DIR}/cmake/WrapJsModule.cmake
  DEPENDS ${_autolinker_js} ${_autolinker_tail} ${CMAKE_SOURCE_DIR}/cmake/WrapJsModule.cmake
  COMMENT "Wrapping Autolinker as a module"
  VERBATIM)

# Sub-folders of assets/images keep their place in the resource path.
file(GLOB_RECURSE _images CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/*)
set(_qrc "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/assets\">\n")
foreach(_f ${_font_files})
  get_filename_component(_n ${_f} NAME)
  string(APPEND _qrc "  <file alias=\"fonts/${_n}\">${_f}</file>\n")
endforeach()
foreach(_f ${_images})
  file(RELATIVE_PATH _n ${CMAKE_SOURCE_DIR}/assets/images ${_f})
  string(APPEND _qrc "  <file alias=\"images/${_n}\">${_f}</file>\n")
endforeach()
string(APPEND _qrc "  <file alias=\"scripts/autolinker.mjs\">${_autolinker_mjs}</file>\n")
# The release notes the program shows as its changelog.
set(_changelog ${CMAKE_SOURCE_DIR}/assets/changelog)
string(APPEND _qrc "  <file alias=\"changelog\">${_changelog}</file>\n")
string(APPEND _qrc "</qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${_assets_out}/tavo_assets.qrc CONTENT "${_qrc}")

# Two-pass rcc: pass 1 writes a small C++ file with room for the data, pass 2 writes the
# data straight into its object file. Compiling megabytes of font bytes as a C++ array
# was the slowest single compile of a cold build.
set(_qrc ${_assets_out}/tavo_assets.qrc)
add_custom_command(
  OUTPUT ${_assets_out}/qrc_tavo_assets_pass1.cpp
  COMMAND Qt5::rcc --name tavo_assets --pass 1 -o ${_assets_out}/qrc_tavo_assets_pass1.cpp ${_qrc}
  DEPENDS ${_qrc} ${_font_files} ${_images} ${_logo_images} ${_changelog} ${_autolinker_mjs}
  VERBATIM)
add_library(tavo_assets_pass1 OBJECT ${_assets_out}/qrc_tavo_assets_pass1.cpp)
set_target_properties(tavo_assets_pass1 PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF TAVO_NO_PCH ON)
target_link_libraries(tavo_assets_pass1 PRIVATE Qt5::Core)

add_custom_command(
  OUTPUT ${_assets_out}/qrc_tavo_assets.o
  COMMAND Qt5::rcc --name tavo_assets --pass 2 --temp $<TARGET_OBJECTS:tavo_assets_pass1>
          -o ${_assets_out}/qrc_tavo_assets.o ${_qrc}
  DEPENDS tavo_assets_pass1 $<TARGET_OBJECTS:tavo_assets_pass1> ${_qrc} ${_font_files} ${_images} ${_changelog}
          ${_logo_images} ${_autolinker_mjs}
  VERBATIM)
add_library(tavo_assets STATIC ${_assets_out}/qrc_tavo_assets.o)
set_target_properties(tavo_assets PROPERTIES LINKER_LANGUAGE CXX TAVO_NO_PCH ON)
target_link_libraries(tavo_assets PUBLIC Qt5::Core)
