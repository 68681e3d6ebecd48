# Writes the text of IN into OUT as the C++ constant NAME (a std::string_view in lx::webapp::detail).
file(READ ${IN} text)
string(FIND "${text}" ")lxembed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter")
endif()
file(WRITE ${OUT}.tmp "// Generated from ${IN}; do not edit.\n#include <string_view>\nnamespace lx::webapp::detail {\nextern const std::string_view ${NAME};\nconst std::string_view ${NAME} = R\"lxembed(${text})lxembed\";\n}  // namespace lx::webapp::detail\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
