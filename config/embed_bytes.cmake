# Writes a binary file as a constant byte array of the program.
# -DIN=file -DOUT=file.cpp -DNAME=symbol (in namespace lumox::embedded)
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.
#include <cstddef>
#include <cstdint>

namespace lumox::embedded {
extern const uint8_t ${NAME}[];
extern const size_t ${NAME}_size;
const uint8_t ${NAME}[] = {
    ${bytes}};
const size_t ${NAME}_size = ${size};
}  // namespace lumox::embedded
")
