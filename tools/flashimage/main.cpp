/*
 * Forwards argv and the default link to Run and returns its exit code.
 */
#include "device/link/link.h"
#include "tools/flashimage/flashimage.h"

int main(int argc, char** argv) { return flashimage::Run({argv, argv + argc}, driver::DefaultLink()); }
