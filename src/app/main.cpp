// The desktop program's entry point.

#include "ui/Application.h"

int main(int argc, char** argv) { return sorano::RunDesktopProgram(argc, argv); }
