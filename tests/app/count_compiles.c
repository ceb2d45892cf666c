// Preloaded into the program by check_driver_cache.py: appends to $COUNT_COMPILES_TO the name of
// each module llvmpipe compiles (one whose code comes from the shader cache is not compiled).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void* (*CreateModule)(const char*, void*);
typedef int (*RunPasses)(void*, const char*, void*, void*);

static __thread char module_name[128];

void* LLVMModuleCreateWithNameInContext(const char* name, void* context) {
    static CreateModule real;
    if (!real) real = (CreateModule)dlsym(RTLD_NEXT, "LLVMModuleCreateWithNameInContext");
    snprintf(module_name, sizeof module_name, "%s", name ? name : "");
    return real(name, context);
}

int LLVMRunPasses(void* module, const char* passes, void* machine, void* options) {
    static RunPasses real;
    if (!real) real = (RunPasses)dlsym(RTLD_NEXT, "LLVMRunPasses");
    const char* out = getenv("COUNT_COMPILES_TO");
    // Every compile ends with the code generator's pipeline; the passes before it vary.
    if (out && passes && strncmp(passes, "default<", 8) == 0) {
        FILE* f = fopen(out, "a");
        if (f) {
            fprintf(f, "%s\n", module_name);
            fclose(f);
        }
    }
    return real(module, passes, machine, options);
}
