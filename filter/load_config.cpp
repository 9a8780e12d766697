// The load configuration of the Windows DLL, laid out as Windows defines
// IMAGE_LOAD_CONFIG_DIRECTORY32 and 64, up to the EH continuation fields (mingw-w64 10's
// runtime brings none, and its headers stop before the guard fields). The linker finds
// it by the name _load_config_used and points the image's load-config directory at it.
// It tells the loader where the stack protector's cookie lies (which the loader seeds),
// which handlers the 32-bit module's frame-based exception handling may reach
// (SafeSEH), and where Control Flow Guard's tables and check pointers are; the guard
// symbols are the linker's, filled by -mguard=cf.
//
// The check pointers start at functions that let every call through, which is what a
// system without Control Flow Guard runs. One that enforces it puts its own check
// there at load, before any of the module's code runs: for a 32-bit module the
// compiler calls *__guard_check_icall_fptr with the target in ECX before each indirect
// call; for a 64-bit one it calls *__guard_dispatch_icall_fptr with the target in RAX,
// which checks and makes the call.
//
// The 32-bit handler table is the fault guard's (filter/fault_guard_win32.cpp): lld
// writes one of its own only when every object of the link is marked as SafeSEH-aware,
// and mingw-w64's start files, import libraries and resource objects are not. A module
// without the fault guard has none: the weak names then resolve to 0, no table.

// Control Flow Guard's check and dispatch pointers, in .00cfg as the loader expects,
// and the functions they start at.
#ifdef _WIN64
asm(R"(
    .section .00cfg,"dr"
    .p2align 3
    .globl __guard_check_icall_fptr
__guard_check_icall_fptr:
    .quad GuardCheckLetThrough
    .globl __guard_dispatch_icall_fptr
__guard_dispatch_icall_fptr:
    .quad GuardDispatchDirect

    .text
    .p2align 4
    .def GuardCheckLetThrough; .scl 3; .type 32; .endef
GuardCheckLetThrough:
    ret
    .p2align 4
    .def GuardDispatchDirect; .scl 3; .type 32; .endef
GuardDispatchDirect:
    jmp *%rax
)");
#else
asm(R"(
    .section .00cfg,"dr"
    .p2align 2
    .globl ___guard_check_icall_fptr
___guard_check_icall_fptr:
    .long GuardCheckLetThrough

    .text
    .p2align 4
    .def GuardCheckLetThrough; .scl 3; .type 32; .endef
GuardCheckLetThrough:
    ret
)");
#endif

// The directory itself, each field as wide as Windows has it on the width (fields
// the module does not use are 0).
#ifdef _WIN64
asm(R"(
    .section .rdata,"dr"
    .p2align 3
    .globl _load_config_used
_load_config_used:
    .long LoadConfigEnd - _load_config_used  # Size
    .long 0                         # TimeDateStamp
    .short 0, 0                     # MajorVersion, MinorVersion
    .long 0, 0, 0                   # GlobalFlagsClear, GlobalFlagsSet,
                                    # CriticalSectionDefaultTimeout
    .quad 0, 0                      # DeCommitFreeBlockThreshold, DeCommitTotalFreeThreshold
    .quad 0, 0, 0                   # LockPrefixTable, MaximumAllocationSize,
                                    # VirtualMemoryThreshold
    .quad 0                         # ProcessAffinityMask
    .long 0                         # ProcessHeapFlags
    .short 0, 0                     # CSDVersion, DependentLoadFlags
    .quad 0                         # EditList
    .quad __stack_chk_guard         # SecurityCookie
    .quad 0, 0                      # SEHandlerTable, SEHandlerCount (x86 only)
    .quad __guard_check_icall_fptr  # GuardCFCheckFunctionPointer
    .quad __guard_dispatch_icall_fptr  # GuardCFDispatchFunctionPointer
    .quad __guard_fids_table        # GuardCFFunctionTable
    .quad __guard_fids_count        # GuardCFFunctionCount
    .long __guard_flags             # GuardFlags
    .short 0, 0                     # CodeIntegrity: Flags, Catalog
    .long 0, 0                      # CodeIntegrity: CatalogOffset, Reserved
    .quad __guard_iat_table         # GuardAddressTakenIatEntryTable
    .quad __guard_iat_count         # GuardAddressTakenIatEntryCount
    .quad __guard_longjmp_table     # GuardLongJumpTargetTable
    .quad __guard_longjmp_count     # GuardLongJumpTargetCount
    .quad 0, 0                      # DynamicValueRelocTable, CHPEMetadataPointer
    .quad 0, 0                      # GuardRFFailureRoutine,
                                    # GuardRFFailureRoutineFunctionPointer
    .long 0                         # DynamicValueRelocTableOffset
    .short 0, 0                     # DynamicValueRelocTableSection, Reserved2
    .quad 0                         # GuardRFVerifyStackPointerFunctionPointer
    .long 0, 0                      # HotPatchTableOffset, Reserved3
    .quad 0, 0                      # EnclaveConfigurationPointer, VolatileMetadataPointer
    .quad __guard_eh_cont_table     # GuardEHContinuationTable
    .quad __guard_eh_cont_count     # GuardEHContinuationCount
LoadConfigEnd:
)");
#else
asm(R"(
    .section .rdata,"dr"
    .p2align 3
    .globl __load_config_used
    .weak _GuardSafeHandlerTable
    .weak _GuardSafeHandlerCount
__load_config_used:
    .long LoadConfigEnd - __load_config_used  # Size
    .long 0                         # TimeDateStamp
    .short 0, 0                     # MajorVersion, MinorVersion
    .long 0, 0, 0                   # GlobalFlagsClear, GlobalFlagsSet,
                                    # CriticalSectionDefaultTimeout
    .long 0, 0                      # DeCommitFreeBlockThreshold, DeCommitTotalFreeThreshold
    .long 0, 0, 0                   # LockPrefixTable, MaximumAllocationSize,
                                    # VirtualMemoryThreshold
    .long 0                         # ProcessHeapFlags
    .long 0                         # ProcessAffinityMask
    .short 0, 0                     # CSDVersion, DependentLoadFlags
    .long 0                         # EditList
    .long ___stack_chk_guard        # SecurityCookie
    .long _GuardSafeHandlerTable    # SEHandlerTable
    .long _GuardSafeHandlerCount    # SEHandlerCount
    .long ___guard_check_icall_fptr # GuardCFCheckFunctionPointer
    .long 0                         # GuardCFDispatchFunctionPointer (x64 only)
    .long ___guard_fids_table       # GuardCFFunctionTable
    .long ___guard_fids_count       # GuardCFFunctionCount
    .long ___guard_flags            # GuardFlags
    .short 0, 0                     # CodeIntegrity: Flags, Catalog
    .long 0, 0                      # CodeIntegrity: CatalogOffset, Reserved
    .long ___guard_iat_table        # GuardAddressTakenIatEntryTable
    .long ___guard_iat_count        # GuardAddressTakenIatEntryCount
    .long ___guard_longjmp_table    # GuardLongJumpTargetTable
    .long ___guard_longjmp_count    # GuardLongJumpTargetCount
    .long 0, 0                      # DynamicValueRelocTable, CHPEMetadataPointer
    .long 0, 0                      # GuardRFFailureRoutine,
                                    # GuardRFFailureRoutineFunctionPointer
    .long 0                         # DynamicValueRelocTableOffset
    .short 0, 0                     # DynamicValueRelocTableSection, Reserved2
    .long 0                         # GuardRFVerifyStackPointerFunctionPointer
    .long 0, 0                      # HotPatchTableOffset, Reserved3
    .long 0, 0                      # EnclaveConfigurationPointer, VolatileMetadataPointer
    .long ___guard_eh_cont_table    # GuardEHContinuationTable
    .long ___guard_eh_cont_count    # GuardEHContinuationCount
LoadConfigEnd:
)");
#endif
