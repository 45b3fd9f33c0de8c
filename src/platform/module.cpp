/*
 * Finds a program module when first asked for and returns one of its symbols. ModulePaths gives
 * the two candidate paths, built from the executable's folder; ModuleSymbol takes the first that
 * is a regular file, opens it with dlopen once and caches the handle by file name under a mutex,
 * so later calls and other threads reuse it. Each failure (no known folder, no file, loader
 * refusal, missing symbol) becomes an EModuleError with a translatable message.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/platform.h"
#include "platform/translate.h"

#ifndef QUENVAR_MODULE_DIR
#define QUENVAR_MODULE_DIR "../lib/quenvar"
#endif

namespace platform {

std::vector<std::string> ModulePaths(const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ExecutablePath()).parent_path();
    if (folder.empty()) return {};  // the executable's path is unknown: nowhere safe to look
    // For an executable in /opt/q/bin and file libx.so with the default module folder:
    // /opt/q/bin/libx.so, then /opt/q/bin/../lib/quenvar/libx.so normalized to
    // /opt/q/lib/quenvar/libx.so.
    return {(folder / file).string(),
            (folder / QUENVAR_MODULE_DIR / file).lexically_normal().string()};
}

void* ModuleSymbol(const std::string& file, const std::string& symbol) {
    // Function-local statics: the cache lives for the whole process, and the lock keeps two
    // threads from loading the same file at once.
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;  // file name -> dlopen handle, never closed
    std::lock_guard lock(mutex);

    void* handle = nullptr;
    std::string path;
    // A cached handle leaves path empty, so a missing symbol is then reported by the bare file
    // name.
    if (auto it = loaded.find(file); it != loaded.end()) {
        handle = it->second;
    } else {
        const std::vector<std::string> paths = ModulePaths(file);
        std::string looked;
        for (const std::string& p : paths) {
            std::error_code ec;
            // An error from is_regular_file counts as not found; each path not taken is added to
            // the list the missing-module message shows.
            if (std::filesystem::is_regular_file(p, ec)) {
                path = p;
                break;
            }
            looked += (looked.empty() ? "" : ", ") + p;
        }
        if (paths.empty())
            throw EModuleError(Format(Tr("platform", "no se puede buscar el módulo %1: no se "
                                                     "conoce la ruta del propio programa"),
                                      file));
        if (path.empty())
            throw EModuleError(
                Format(Tr("platform", "falta el módulo %1 (se buscó en %2)"), file, looked));
        // RTLD_NOW: a library the module needs that is not installed is reported here,
        // not as a crash in the middle of a command. RTLD_LOCAL: its symbols stay its own.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            throw EModuleError(why ? Format(Tr("platform", "no se puede cargar el módulo %1: %2"),
                                            path, why)
                                   : Format(Tr("platform", "no se puede cargar el módulo %1"),
                                            path));
        }
        loaded.emplace(file, handle);
    }
    dlerror();  // clear
    void* address = dlsym(handle, symbol.c_str());
    if (address == nullptr)
        throw EModuleError(Format(Tr("platform", "el módulo %1 no ofrece %2 (es de otra "
                                                 "compilación del programa)"),
                                  path.empty() ? file : path, symbol));
    return address;
}

}  // namespace platform
