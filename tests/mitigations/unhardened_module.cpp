// A module built with every mitigation switched off, for the test that
// check_mitigations names each one missing. What it does only gives the compiler
// something a mitigation would act on: a local array written with a size known only at
// run time, and a call through a pointer.
#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#define UNHARDENED_EXPORT extern "C" __declspec(dllexport)
#else
#define UNHARDENED_EXPORT extern "C" __attribute__((visibility("default")))
#endif

UNHARDENED_EXPORT int FillAndCall(int (*call)(const char*), size_t length) {
    char text[32];
    std::memset(text, 'x', length < sizeof text ? length : sizeof text - 1);
    text[length < sizeof text ? length : sizeof text - 1] = 0;
    return call(text);
}
