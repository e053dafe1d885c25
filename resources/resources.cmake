set(SCB_RES_SRC ${CMAKE_CURRENT_LIST_DIR})
# Icons are drawn by us as SVG and rasterized to PNG at build time; the PNGs
# and a generated resource collection live in the build tree only.
# A drawing's name says its size: "32.open.svg" becomes a 32-pixel-high
# "res/32.open.png", "16.*" 16 pixels, anything else 256 pixels.
add_executable(scb_rasterize ${SCB_RES_SRC}/tools/rasterize.cpp)
target_link_libraries(scb_rasterize PRIVATE Qt5::Gui Qt5::Svg)

set(gen_dir ${CMAKE_BINARY_DIR}/resources)
file(GLOB icon_svgs CONFIGURE_DEPENDS ${SCB_RES_SRC}/icons/*.svg)
set(qrc_entries "")
set(pngs "")
foreach(svg ${icon_svgs})
  get_filename_component(base ${svg} NAME)
  string(REGEX REPLACE "\\.svg$" ".png" png_name ${base})
  set(height 256)
  if(base MATCHES "^([0-9]+)\\.")
    set(height ${CMAKE_MATCH_1})
  endif()
  set(png ${gen_dir}/res/${png_name})
  add_custom_command(OUTPUT ${png}
    COMMAND ${SCB_RUN_TOOL} $<TARGET_FILE:scb_rasterize> ${svg} ${png} ${height}
    DEPENDS scb_rasterize ${svg} VERBATIM)
  list(APPEND pngs ${png})
  string(APPEND qrc_entries "    <file>res/${png_name}</file>\n")
endforeach()

# Hand pictures are added by hands.cmake when present.
if(EXISTS ${SCB_RES_SRC}/hands/hands.cmake)
  include(${SCB_RES_SRC}/hands/hands.cmake)
endif()

set(qrc ${gen_dir}/resources.qrc)
file(WRITE ${qrc}.in "<RCC>\n  <qresource prefix=\"/\">\n${qrc_entries}  </qresource>\n</RCC>\n")
configure_file(${qrc}.in ${qrc} COPYONLY)
add_custom_target(scb_resources DEPENDS ${pngs})

# rcc reads the PNGs, so the library waits for scb_resources.
qt5_add_resources(rcc_sources ${qrc})
set(SCB_RESOURCE_SOURCES ${rcc_sources})
set(SCB_RESOURCE_DEPENDS scb_resources)
