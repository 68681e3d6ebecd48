#include "main/shell_main.h"

int main(int argc, char** argv) { lumox::shell_main(argc, argv); }
