# Writes the bridge script as a C++ raw string constant, with the platform domain filled in.
file(READ ${IN} js)
string(REPLACE "@PLATFORM_DOMAIN@" "${DOMAIN}" js "${js}")
file(WRITE ${OUT} "// Generated from scripts/bridge.js; do not edit.\n#include <string_view>\nnamespace lumox {\nextern const std::string_view bridge_script;\nconst std::string_view bridge_script = R\"lxjs(${js})lxjs\";\n}\n")
