# The bytes of an icon from a tiny image, worked out by hand from the .ico
# layout: this catches what --check cannot, a tool that writes the wrong
# layout consistently. The drawn sizes come from the design, not the image:
# their directory entries, the first one's header and the 256 one's PNG
# framing are laid out here, the pixels are checked as Windows reads them
# (tests/win32/app_icon_test.cpp) and, for the PNG, as our own decoder does
# (ui/icon/png_stream_test.cpp).
# Then --check must see a one-pixel change, a file too short or too long, and
# a missing one.
# cmake -DMAKE_ICON=... -DWORK=dir -P layout.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# All transparent but: top row red, black, transparent, lime; the bottom
# right pixel white. CRLF endings, as a Windows checkout may have them.
string(REPEAT "." 32 clear)
string(REPEAT "." 28 rest)
string(REPEAT "." 31 before)
set(text "# header\r\n90.A${rest}\r\n")
foreach(i RANGE 2 31)
  string(APPEND text "${clear}\r\n")
endforeach()
set(last "${text}${before}")
file(WRITE ${WORK}/tiny.txt "${last}F\r\n")
file(WRITE ${WORK}/other.txt "${last}E\r\n")

string(REPEAT "00" 16 zero_xor)
string(REPEAT "ff" 4 clear_and)
string(REPEAT "00" 15 pad15)
string(REPEAT "00" 14 pad14)
string(REPEAT "${zero_xor}" 30 middle_xor)
string(REPEAT "${clear_and}" 30 middle_and)
string(CONCAT expected
  "000001000800"                                      # reserved, icon, eight images
  "20201000" "0100" "0400" "e8020000" "86000000"      # 32x32, 16 colours, planes, bits, 744 bytes at 134
  # the drawn ones, 32 bits: 16 (1128 bytes at 878), 20 (1720 at 2006),
  # 24 (2440 at 3726), 40 (6760 at 6166), 48 (9640 at 12926),
  # 64 (16936 at 22566); 256 a PNG of 9159 bytes at 39502
  "10100000" "0100" "2000" "68040000" "6e030000"
  "14140000" "0100" "2000" "b8060000" "d6070000"
  "18180000" "0100" "2000" "88090000" "8e0e0000"
  "28280000" "0100" "2000" "681a0000" "16180000"
  "30300000" "0100" "2000" "a8250000" "7e320000"
  "40400000" "0100" "2000" "28420000" "26580000"
  "00000000" "0100" "2000" "c7230000" "4e9a0000"
  "28000000" "20000000" "40000000" "0100" "0400"      # header size, width, height of both bitmaps
  "00000000" "80020000" "00000000000000000000000000000000"
  # palette, blue green red 0
  "00000000" "00008000" "00800000" "00808000" "80000000" "80008000" "80800000" "c0c0c000"
  "80808000" "0000ff00" "00ff0000" "00ffff00" "ff000000" "ff00ff00" "ffff0000" "ffffff00"
  # colour bitmap, bottom row first
  "${pad15}0f" "${middle_xor}" "900a${pad14}"
  # mask, bottom row first, 1 = transparent
  "fffffffe" "${middle_and}" "2fffffff"
  # the 16 x 16 one's header: 16 wide, 32 high with its mask, 32 bits, 1088 bytes
  "28000000" "10000000" "20000000" "0100" "2000" "00000000" "40040000" "00000000000000000000000000000000")
# The PNG, its numbers big-endian: the signature; IHDR, 13 bytes: 256 x 256,
# 8 bits a sample, colour type 6 (RGBA), deflate, filtering method 0, no
# interlace, and the CRC-32 of its type and data; IDAT's length (9102) and
# type; zlib's header, 0x7801: deflate, a 32 KB window, 0x7801 a multiple
# of 31. Then deflate's first byte, from its lowest bit up: 1 (the final
# block), 1 then 0 (BTYPE 01, the fixed codes), then the first five bits of
# the first row's filter type, none: the literal 0, whose code 00110000 goes
# in from its highest bit. 0b01100011.
string(CONCAT png_head
  "89504e470d0a1a0a"
  "0000000d" "49484452" "00000100" "00000100" "08" "06" "00" "00" "00" "5c72a866"
  "0000238e" "49444154"
  "7801"
  "63")
# The end: every PNG's IEND chunk, no data, its CRC the CRC-32 of "IEND".
set(png_tail "0000000049454e44ae426082")

execute_process(COMMAND ${MAKE_ICON} ${WORK}/tiny.txt ${WORK}/tiny.ico RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "writing tiny.ico: exit ${rc}\n${err}")
endif()
file(READ ${WORK}/tiny.ico whole HEX)
string(LENGTH "${whole}" n)
math(EXPR n "${n} / 2")
if(NOT n EQUAL 48661)
  message(SEND_ERROR "tiny.ico is ${n} bytes, not 48661")
endif()
string(LENGTH "${expected}" laid)
string(SUBSTRING "${whole}" 0 ${laid} actual)
if(NOT actual STREQUAL expected)
  message(SEND_ERROR "tiny.ico's first bytes are not as laid out by hand:\nwant ${expected}\nhave ${actual}")
endif()
string(LENGTH "${png_head}" laid)
string(SUBSTRING "${whole}" 79004 ${laid} actual)  # two hex digits a byte: byte 39502
if(NOT actual STREQUAL png_head)
  message(SEND_ERROR "the 256 x 256 PNG's first bytes are not as laid out by hand:\nwant ${png_head}\nhave ${actual}")
endif()
math(EXPR tail_at "${n} * 2 - 24")
string(SUBSTRING "${whole}" ${tail_at} 24 actual)
if(NOT actual STREQUAL png_tail)
  message(SEND_ERROR "tiny.ico does not end in the PNG's IEND chunk:\nwant ${png_tail}\nhave ${actual}")
endif()

function(expect_check icon want pattern)
  execute_process(COMMAND ${MAKE_ICON} --check ${WORK}/tiny.txt ${icon} RESULT_VARIABLE rc ERROR_VARIABLE err)
  # A sanitizer's report also exits 1, like a mismatch.
  if(err MATCHES "Sanitizer|runtime error")
    message(SEND_ERROR "--check on ${icon} crashed:\n${err}")
  elseif(NOT rc STREQUAL want)
    message(SEND_ERROR "--check on ${icon}: exit ${rc}, not ${want}\n${err}")
  elseif(NOT err MATCHES "${pattern}")
    message(SEND_ERROR "--check on ${icon}: the message does not say ${pattern}:\n${err}")
  endif()
endfunction()

expect_check(${WORK}/tiny.ico 0 "^$")
# The bottom right pixel is the low nibble of the colour bitmap's byte 253.
execute_process(COMMAND ${MAKE_ICON} ${WORK}/other.txt ${WORK}/other.ico)
expect_check(${WORK}/other.ico 1 "byte 253 .colour bitmap, .*tiny\\.txt line 33 columns 31-32.: 0x0E, not 0x0F")
file(WRITE ${WORK}/short.ico "ICO")
expect_check(${WORK}/short.ico 1 "3 bytes")
# Every byte right, and more after them.
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${WORK}/tiny.ico ${WORK}/tiny.ico OUTPUT_FILE ${WORK}/long.ico)
expect_check(${WORK}/long.ico 1 "97322 bytes")
expect_check(${WORK}/absent.ico 1 "absent\\.ico")
