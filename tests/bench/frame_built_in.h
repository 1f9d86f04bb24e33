/* The first frame as part of a floor program: the file QK_BENCH_FRAME_FILE
 * names (a string) is assembled into its read-only data, so the floor
 * reads no file before it writes. */
#ifndef QK_BENCH_FRAME_BUILT_IN_H
#define QK_BENCH_FRAME_BUILT_IN_H
__asm__(".section .rodata\n"
        ".global qk_frame\n"
        "qk_frame:\n"
        ".incbin \"" QK_BENCH_FRAME_FILE "\"\n"
        ".global qk_frame_end\n"
        "qk_frame_end:\n"
        ".previous\n");
#ifdef __cplusplus
extern "C" const char qk_frame[], qk_frame_end[];
#else
extern const char qk_frame[], qk_frame_end[];
#endif
#endif
