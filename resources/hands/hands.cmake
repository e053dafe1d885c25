# Hand pictures: every line of hands.txt names one picture below
# ":/res/hands/" and how scb_handgen makes it from our base drawings. Only the
# drawings, the list and the tool are kept in the sources; the PNGs are built.
set(SCB_HANDS_SRC ${CMAKE_CURRENT_LIST_DIR})
add_executable(scb_handgen ${SCB_HANDS_SRC}/../tools/handgen.cpp)
target_link_libraries(scb_handgen PRIVATE Qt5::Gui Qt5::Svg)

file(GLOB hand_drawings CONFIGURE_DEPENDS ${SCB_HANDS_SRC}/drawings/*.svg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SCB_HANDS_SRC}/hands.txt)
file(STRINGS ${SCB_HANDS_SRC}/hands.txt hand_lines REGEX "^[^#]")
foreach(line ${hand_lines})
  string(REGEX REPLACE "[ \t]+" ";" hand_args "${line}")
  list(POP_FRONT hand_args hand_rel)
  set(png ${gen_dir}/res/hands/${hand_rel})
  add_custom_command(OUTPUT ${png}
    COMMAND ${SCB_RUN_TOOL} $<TARGET_FILE:scb_handgen>
            ${SCB_HANDS_SRC}/drawings ${png} ${hand_args}
    DEPENDS scb_handgen ${hand_drawings} ${SCB_HANDS_SRC}/hands.txt VERBATIM)
  list(APPEND pngs ${png})
  string(APPEND qrc_entries "    <file>res/hands/${hand_rel}</file>\n")
endforeach()
