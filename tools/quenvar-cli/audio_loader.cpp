// Audio() for quenvar-cli: loads quenvar-audio.so on first use.
#include <string>

#include "audio_module.h"
#include "platform/module.h"

namespace cli {

const AudioModule& Audio() {
    // The lambda runs once, on the first call; if it throws, the static is not initialized and the
    // next call tries again.
    static const AudioModule* table = [] {
        auto entry = reinterpret_cast<AudioModuleEntryFunction>(
            platform::ModuleSymbol(AudioModuleFile, AudioModuleEntry));
        const AudioModuleRequest request = ThisBuildsRequest();
        const AudioModule* t = entry(&request);
        if (t == nullptr)
            throw EModuleError(std::string("the module ") + AudioModuleFile +
                               " belongs to another build of quenvar-cli; install them together");
        // Set before the table is handed out, so that texts made inside the module come out
        // translated.
        t->SetTranslator(platform::CurrentTranslator());
        return t;
    }();
    return *table;
}

}  // namespace cli
