# The bytes of an icon from a tiny image, worked out by hand from the .ico
# layout: this catches what --check cannot, a tool that writes the wrong
# layout consistently. Then --check must see a one-pixel change, a file too
# short or too long, and a missing one.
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
  "000001000100"                                      # reserved, icon, one image
  "20201000" "0100" "0400" "e8020000" "16000000"      # 32x32, 16 colours, planes, bits, 744 bytes at 22
  "28000000" "20000000" "40000000" "0100" "0400"      # header size, width, height of both bitmaps
  "00000000" "80020000" "00000000000000000000000000000000"
  # palette, blue green red 0
  "00000000" "00008000" "00800000" "00808000" "80000000" "80008000" "80800000" "c0c0c000"
  "80808000" "0000ff00" "00ff0000" "00ffff00" "ff000000" "ff00ff00" "ffff0000" "ffffff00"
  # colour bitmap, bottom row first
  "${pad15}0f" "${middle_xor}" "900a${pad14}"
  # mask, bottom row first, 1 = transparent
  "fffffffe" "${middle_and}" "2fffffff")

execute_process(COMMAND ${MAKE_ICON} ${WORK}/tiny.txt ${WORK}/tiny.ico RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "writing tiny.ico: exit ${rc}\n${err}")
endif()
file(READ ${WORK}/tiny.ico actual HEX)
if(NOT actual STREQUAL expected)
  string(LENGTH "${actual}" n)
  math(EXPR n "${n} / 2")
  message(SEND_ERROR "tiny.ico (${n} bytes) is not as laid out by hand:\nwant ${expected}\nhave ${actual}")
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
# The bottom right pixel is the low nibble of the colour bitmap's byte 141.
execute_process(COMMAND ${MAKE_ICON} ${WORK}/other.txt ${WORK}/other.ico)
expect_check(${WORK}/other.ico 1 "byte 141 .colour bitmap, .*tiny\\.txt line 33 columns 31-32.: 0x0E, not 0x0F")
file(WRITE ${WORK}/short.ico "ICO")
expect_check(${WORK}/short.ico 1 "3 bytes")
# Every byte right, and more after them.
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${WORK}/tiny.ico ${WORK}/tiny.ico OUTPUT_FILE ${WORK}/long.ico)
expect_check(${WORK}/long.ico 1 "1532 bytes")
expect_check(${WORK}/absent.ico 1 "absent\\.ico")
