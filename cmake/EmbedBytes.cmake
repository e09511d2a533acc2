# Writes a C++ source that holds a file's bytes as an array: cmake -DIN=FILE -DOUT=SOURCE
# -DNAME=IDENTIFIER -P EmbedBytes.cmake. The array is ts::NAME, its length ts::NAMESize.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
get_filename_component(name ${IN} NAME)
file(WRITE ${OUT}.tmp "// Made by the build from ${name}.
#include <cstddef>

namespace ts {
extern const unsigned char ${NAME}[];
extern const std::size_t ${NAME}Size;
const unsigned char ${NAME}[] = {
    ${bytes}
};
const std::size_t ${NAME}Size = sizeof(${NAME});
}  // namespace ts
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
