# Draws the Windows programs' icon and writes it as resource-script data:
#   cmake -DOUTPUT=icon.rc -P windows-icon.cmake
# Two slides, one behind the other: the front one a picture of a blue sky, a
# sun and a green hill in a dark frame. Drawn in code at 16, 32 and 48
# pixels (each size from the same shapes, so none is a scaled copy), as
# 32-bit images with alpha and the AND mask older systems use. CMake has
# only integer arithmetic, so the shapes are in thousandths of the side.
#
# The script writes raw resources, which is all an icon is in a module:
# one RT_ICON (3) per size and an RT_GROUP_ICON (14) named 1 that lists
# them; the data are 16-bit little-endian words, which every field of
# these structures fills evenly.
if(NOT OUTPUT)
  message(FATAL_ERROR "windows-icon.cmake: -DOUTPUT=<file> is required")
endif()

# Colours as 0xRRGGBB.
set(back_fill 0xe8e8e8)
set(back_edge 0x8a8a8a)
set(frame 0x2f3a48)
set(sky_top 0x2f7fd6)
set(sky_bottom 0xbfe2ff)
set(sun 0xffc52e)
set(hill 0x3a9a46)
set(hill_dark 0x2a7a36)

# Sets var to colour a (0xRRGGBB) mixed with b, t thousandths of b.
function(mix var a b t)
  math(EXPR r "((${a} >> 16) * (1000 - ${t}) + (${b} >> 16) * ${t}) / 1000")
  math(EXPR g "(((${a} >> 8) & 255) * (1000 - ${t}) + ((${b} >> 8) & 255) * ${t}) / 1000")
  math(EXPR bl "((${a} & 255) * (1000 - ${t}) + (${b} & 255) * ${t}) / 1000")
  math(EXPR c "(${r} << 16) | (${g} << 8) | ${bl}")
  set(${var} ${c} PARENT_SCOPE)
endfunction()

# Sets part to "off_slide", "on_rim" or "on_face" for u, v and the slide
# from left..right across and top..bottom down, its rim edge wide.
function(slide_part part u v left right top bottom edge)
  if(u LESS left OR u GREATER_EQUAL right OR v LESS top OR v GREATER_EQUAL bottom)
    set(${part} off_slide PARENT_SCOPE)
    return()
  endif()
  math(EXPR inner_left "${left} + ${edge}")
  math(EXPR inner_right "${right} - ${edge}")
  math(EXPR inner_top "${top} + ${edge}")
  math(EXPR inner_bottom "${bottom} - ${edge}")
  if(u LESS inner_left OR u GREATER_EQUAL inner_right OR v LESS inner_top OR v GREATER_EQUAL inner_bottom)
    set(${part} on_rim PARENT_SCOPE)
  else()
    set(${part} on_face PARENT_SCOPE)
  endif()
endfunction()

# Sets colour (0xRRGGBB, or "" for a transparent pixel) at u, v in
# thousandths of the side, edge the width of one pixel.
function(shade colour u v edge)
  # The front slide.
  slide_part(front ${u} ${v} 30 780 220 950 ${edge})
  if(front STREQUAL "on_rim")
    set(${colour} ${frame} PARENT_SCOPE)
    return()
  endif()
  if(front STREQUAL "on_face")
    # A hill: a parabola with its top at (300, 690).
    math(EXPR dx "${u} - 300")
    math(EXPR hill_top "690 + ${dx} * ${dx} / 700")
    if(v GREATER_EQUAL hill_top)
      math(EXPR t "(${v} - ${hill_top}) * 1000 / 300")
      if(t GREATER 1000)
        set(t 1000)
      endif()
      mix(c ${hill} ${hill_dark} ${t})
      set(${colour} ${c} PARENT_SCOPE)
      return()
    endif()
    # The sun at (560, 430), radius 110.
    math(EXPR du "${u} - 560")
    math(EXPR dv "${v} - 430")
    math(EXPR d2 "${du} * ${du} + ${dv} * ${dv}")
    if(d2 LESS_EQUAL 12100)
      set(${colour} ${sun} PARENT_SCOPE)
      return()
    endif()
    # The sky, lighter towards the horizon.
    math(EXPR t "(${v} - 220) * 1000 / 730")
    mix(c ${sky_top} ${sky_bottom} ${t})
    set(${colour} ${c} PARENT_SCOPE)
    return()
  endif()
  # The slide behind.
  slide_part(back ${u} ${v} 220 970 50 780 ${edge})
  if(back STREQUAL "on_rim")
    set(${colour} ${back_edge} PARENT_SCOPE)
    return()
  elseif(back STREQUAL "on_face")
    set(${colour} ${back_fill} PARENT_SCOPE)
    return()
  endif()
  set(${colour} "" PARENT_SCOPE)
endfunction()

# Appends the 16-bit word value to the list named by var, as the script's
# data writes it.
macro(word var value)
  math(EXPR w "${value}" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND ${var} ${w})
endmacro()

# Sets words (a list) to the icon image of side s: BITMAPINFOHEADER, the
# colour rows and the mask rows, both from the bottom up.
function(icon_image words s)
  set(data)
  math(EXPR mask_row_bytes "(${s} + 31) / 32 * 4")
  math(EXPR image_bytes "${s} * ${s} * 4 + ${mask_row_bytes} * ${s}")
  math(EXPR edge "(1000 + ${s} - 1) / ${s}")
  # biSize 40, biWidth s, biHeight 2s (colour and mask), biPlanes 1,
  # biBitCount 32, biCompression 0, biSizeImage, then four zero fields.
  foreach(field 40 0 ${s} 0 "2 * ${s}" 0 1 32 0 0 "${image_bytes} & 65535" "${image_bytes} >> 16"
                0 0 0 0 0 0 0 0)
    word(data "${field}")
  endforeach()
  set(mask)
  math(EXPR last "${s} - 1")
  foreach(row RANGE ${last})
    math(EXPR y "${last} - ${row}")
    math(EXPR v "(2 * ${y} + 1) * 1000 / (2 * ${s})")
    # The mask row, a set bit for a transparent pixel, most significant bit
    # first, padded to whole 32-bit units.
    set(mask_bytes)
    set(byte 0)
    set(nbits 0)
    foreach(x RANGE ${last})
      math(EXPR u "(2 * ${x} + 1) * 1000 / (2 * ${s})")
      shade(c ${u} ${v} ${edge})
      if(c STREQUAL "")
        word(data 0)
        word(data 0)
        math(EXPR byte "(${byte} << 1) | 1")
      else()
        # B, G then R, alpha: two words.
        word(data "${c} & 65535")
        word(data "0xff00 | (${c} >> 16)")
        math(EXPR byte "${byte} << 1")
      endif()
      math(EXPR nbits "${nbits} + 1")
      if(nbits EQUAL 8)
        list(APPEND mask_bytes ${byte})
        set(byte 0)
        set(nbits 0)
      endif()
    endforeach()
    list(LENGTH mask_bytes n)
    while(n LESS mask_row_bytes)
      list(APPEND mask_bytes 0)
      math(EXPR n "${n} + 1")
    endwhile()
    set(row_mask)
    math(EXPR last_word "${mask_row_bytes} / 2 - 1")
    foreach(i RANGE ${last_word})
      math(EXPR first "2 * ${i}")
      math(EXPR second "2 * ${i} + 1")
      list(GET mask_bytes ${first} b0)
      list(GET mask_bytes ${second} b1)
      word(row_mask "${b0} | (${b1} << 8)")
    endforeach()
    list(APPEND mask ${row_mask})
  endforeach()
  list(APPEND data ${mask})
  set(${words} ${data} PARENT_SCOPE)
endfunction()

set(sizes 16 32 48)
set(text "/* The icon, drawn by cmake/windows-icon.cmake. */\n")
set(group)
# GRPICONDIR: reserved 0, type 1 (icon), count.
list(LENGTH sizes count)
foreach(field 0 1 ${count})
  word(group "${field}")
endforeach()
set(id 0)
foreach(s ${sizes})
  math(EXPR id "${id} + 1")
  icon_image(words ${s})
  list(LENGTH words n)
  math(EXPR bytes "${n} * 2")
  string(REPLACE ";" ", " body "${words}")
  string(APPEND text "${id} 3\nBEGIN\n  ${body}\nEND\n")
  # GRPICONDIRENTRY: width and height bytes, no palette, planes 1, 32 bits,
  # the image's size, its id.
  foreach(field "${s} | (${s} << 8)" 0 1 32 "${bytes} & 65535" "${bytes} >> 16" ${id})
    word(group "${field}")
  endforeach()
endforeach()
string(REPLACE ";" ", " body "${group}")
string(APPEND text "1 14\nBEGIN\n  ${body}\nEND\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
