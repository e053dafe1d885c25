# Writes the music library: a few short pieces of our own, played by sox's
# synthesiser and encoded as MP3. Run as a script at build time:
#   cmake -DSOX=/usr/bin/sox -DOUT=<folder> -DWORK=<folder> -P music.cmake
# A piece is a melody and a bass line, each a list of NOTE/BEATS (sox's note
# names, "R" for a rest), mixed, faded out and written as stereo 44.1 kHz MP3.

foreach(var SOX OUT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "music.cmake needs -D${var}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY ${OUT} ${WORK})

function(scb_voice out beat instrument notes)
  set(args -n -r 44100 -c 1 ${out})
  set(first TRUE)
  foreach(note ${notes})
    string(REPLACE "/" ";" parts ${note})
    list(GET parts 0 pitch)
    list(GET parts 1 beats)
    math(EXPR ms "${beat} * ${beats}")
    if(ms LESS 1000)
      set(seconds "0.${ms}")
      if(ms LESS 100)
        set(seconds "0.0${ms}")
      endif()
    else()
      math(EXPR whole "${ms} / 1000")
      math(EXPR frac "${ms} % 1000")
      string(LENGTH "${frac}" len)
      if(len EQUAL 1)
        set(frac "00${frac}")
      elseif(len EQUAL 2)
        set(frac "0${frac}")
      endif()
      set(seconds "${whole}.${frac}")
    endif()
    if(NOT first)
      list(APPEND args ":")
    endif()
    set(first FALSE)
    if(pitch STREQUAL "R")
      list(APPEND args synth ${seconds} sine 440 vol 0)
    else()
      list(APPEND args synth ${seconds} ${instrument} ${pitch})
    endif()
  endforeach()
  execute_process(COMMAND ${SOX} ${args} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sox could not play ${out}: ${err}")
  endif()
endfunction()

function(scb_piece name beat melody_instrument melody bass_instrument bass)
  set(m ${WORK}/melody.wav)
  set(b ${WORK}/bass.wav)
  scb_voice(${m} ${beat} ${melody_instrument} "${melody}")
  scb_voice(${b} ${beat} ${bass_instrument} "${bass}")
  execute_process(COMMAND ${SOX} -D "${m}" -n stat ERROR_VARIABLE stat)
  string(REGEX MATCH "Length \\(seconds\\): *([0-9.]+)" _ "${stat}")
  set(length ${CMAKE_MATCH_1})
  execute_process(
    COMMAND ${SOX} -m -v 0.8 ${m} -v 0.6 ${b} -c 2 -C 128 "${OUT}/${name}.mp3"
            reverb 30 gain -n -3 fade t 0.05 ${length} 2
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sox could not write ${name}.mp3: ${err}")
  endif()
  file(REMOVE ${m} ${b})
endfunction()

# Cheerful, in C major, a walking pace.
set(walk_a C5/1 E5/1 G5/1 E5/1 F5/1 A5/1 G5/2 E5/1 G5/1 C6/1 B5/1 A5/2 G5/2)
set(walk_b F5/1 E5/1 D5/1 F5/1 E5/1 C5/1 D5/2 E5/1 D5/1 C5/1 B4/1 C5/4)
set(walk_bass C3/4 F3/4 C3/4 G2/4 F3/4 C3/4 G2/4 C3/4)
scb_piece("Morning Walk" 300 pluck "${walk_a};${walk_b};${walk_a};${walk_b}"
          pluck "${walk_bass};${walk_bass}")

# Thoughtful, in A minor, slower.
set(idea_a A4/2 C5/1 E5/1 D5/2 C5/2 B4/2 D5/1 C5/1 A4/4)
set(idea_b E5/2 F5/1 E5/1 D5/2 B4/2 C5/2 B4/1 G4/1 A4/4)
set(idea_bass A2/4 F2/4 G2/4 A2/4 C3/4 D3/4 E2/4 A2/4)
scb_piece("Quiet Idea" 380 pluck "${idea_a};${idea_b};${idea_a};${idea_b}"
          sine "${idea_bass};${idea_bass}")

# Bouncy, in G major, quick.
set(bounce_a "G4/1;B4/1;D5/1;G5/1;R/1;D5/1;B4/1;D5/1;C5/1;E5/1;A5/1;G5/1;F#5/2;D5/2")
set(bounce_b "E5/1;G5/1;F#5/1;E5/1;D5/1;B4/1;C5/1;A4/1;G4/1;A4/1;B4/1;D5/1;G4/4")
set(bounce_bass G2/2 D3/2 C3/2 D3/2 E2/2 C3/2 D3/2 G2/2)
scb_piece("Bright Steps" 220 pluck "${bounce_a};${bounce_b};${bounce_a};${bounce_b};${bounce_a};${bounce_b}"
          pluck "${bounce_bass};${bounce_bass};${bounce_bass}")

# Calm, in F major, long notes.
set(calm_a F4/2 A4/2 C5/4 Bb4/2 A4/2 G4/4 A4/2 C5/2 F5/4 E5/2 D5/2 C5/4)
set(calm_bass F2/8 Bb2/8 F2/8 C3/8)
scb_piece("Soft Sketch" 400 sine "${calm_a};${calm_a}" sine "${calm_bass};${calm_bass}")
