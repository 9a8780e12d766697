// The stack protector's cookie and failure routine in the Windows DLL: the compiler's
// strong protection checks every frame with a local array or an address-taken local
// against __stack_chk_guard. They are the module's own, since the runtime's (libssp)
// would be another DLL or a cookie fixed at build time.
#ifndef FILTER_STACK_PROTECTOR_H
#define FILTER_STACK_PROTECTOR_H

// Gives the cookie a value of this process when the loader has not: a system that
// reads the load configuration's SecurityCookie seeds it before the module's entry
// runs, and an older one leaves the default value there. Called first thing at process
// attach, from a frame that no check covers.
void SeedStackCookie();

#endif
