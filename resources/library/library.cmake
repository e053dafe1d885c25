# The asset libraries of the application folder, laid out at build time:
#   LIBRARY/IMAGE/       clip art from Debian's openclipart-svg, picked by
#                        scb_clipart (clipart.txt says which folders)
#   LIBRARY/BACKGROUND/  our own backgrounds, painted by scb_bggen
#   LIBRARY/AUDIO/       our own music, played by sox (music.cmake)
# Needs SCB_APP_DIR, SCB_RUN_TOOL and the scribeo_core library.
set(SCB_LIBRARY_SRC ${CMAKE_CURRENT_LIST_DIR})
set(SCB_OPENCLIPART_DIR /usr/share/openclipart/svg CACHE PATH
    "Clip art of Debian's openclipart-svg package")
if(NOT IS_DIRECTORY ${SCB_OPENCLIPART_DIR})
  message(FATAL_ERROR "No clip art in ${SCB_OPENCLIPART_DIR}: install openclipart-svg "
                      "(scripts/install-deps.sh does)")
endif()

add_executable(scb_clipart ${SCB_LIBRARY_SRC}/../tools/clipart.cpp)
target_link_libraries(scb_clipart PRIVATE scribeo_core)
# Not picked again on every change of the program: only a change of the
# reader could change the choice, and tst_librarycontent checks every picture.
set_target_properties(scb_clipart PROPERTIES LINK_DEPENDS_NO_SHARED ON)

add_executable(scb_bggen ${SCB_LIBRARY_SRC}/../tools/bggen.cpp)
target_link_libraries(scb_bggen PRIVATE Qt5::Gui)

set(library_dir ${SCB_APP_DIR}/LIBRARY)
set(library_stamps ${CMAKE_BINARY_DIR}/library/stamps)
set(library_work ${CMAKE_BINARY_DIR}/library/work)
file(MAKE_DIRECTORY ${library_stamps} ${library_work})
set(library_outputs)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SCB_LIBRARY_SRC}/clipart.txt)
file(STRINGS ${SCB_LIBRARY_SRC}/clipart.txt clipart_lines REGEX "^[^#]")
foreach(line ${clipart_lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 folder)
  list(GET fields 1 count)
  list(GET fields 2 sources)
  string(STRIP "${folder}" folder)
  string(STRIP "${count}" count)
  separate_arguments(sources UNIX_COMMAND "${sources}")
  list(TRANSFORM sources PREPEND ${SCB_OPENCLIPART_DIR}/)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(stamp ${library_stamps}/clipart_${id})
  # Each run gets a TMPDIR of its own: the tool empties its working folder.
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${library_work}/${id}
    COMMAND ${SCB_RUN_TOOL} TMPDIR=${library_work}/${id}
            $<TARGET_FILE:scb_clipart> ${library_dir}/IMAGE/${folder} ${count} ${sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS scb_clipart ${SCB_LIBRARY_SRC}/clipart.txt
    COMMENT "Picking clip art for LIBRARY/IMAGE/${folder}" VERBATIM)
  list(APPEND library_outputs ${stamp})
endforeach()

set(stamp ${library_stamps}/backgrounds)
add_custom_command(OUTPUT ${stamp}
  COMMAND ${SCB_RUN_TOOL} $<TARGET_FILE:scb_bggen> ${library_dir}/BACKGROUND
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS scb_bggen
  COMMENT "Painting the backgrounds of LIBRARY/BACKGROUND" VERBATIM)
list(APPEND library_outputs ${stamp})

set(stamp ${library_stamps}/music)
add_custom_command(OUTPUT ${stamp}
  COMMAND ${CMAKE_COMMAND} -DSOX=${SOX_PROGRAM} -DOUT=${library_dir}/AUDIO
          -DWORK=${library_work}/music -P ${SCB_LIBRARY_SRC}/music.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS ${SCB_LIBRARY_SRC}/music.cmake
  COMMENT "Playing the music of LIBRARY/AUDIO" VERBATIM)
list(APPEND library_outputs ${stamp})

add_custom_target(scb_library ALL DEPENDS ${library_outputs})
