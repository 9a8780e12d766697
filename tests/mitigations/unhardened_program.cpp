// A program built with every mitigation switched off, for the test that
// check_mitigations names each one missing (see unhardened_module.cpp).
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    char text[32];
    std::strncpy(text, argc > 1 ? argv[1] : "", sizeof text - 1);
    text[sizeof text - 1] = 0;
    std::puts(text);
    return 0;
}
