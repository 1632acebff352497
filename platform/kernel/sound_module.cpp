// The built-in module "MMSYSTEM": sndPlaySound plays a .WAV file.
//
//   BOOL sndPlaySound(LPCSTR dosPath, UINT flags)
//
// The file is read through the DOS file services and checked as an
// untrusted RIFF WAVE file (chunk sizes within the file, a "fmt " chunk of
// PCM or another format SDL decodes, a "data" chunk). FALSE for a NULL-less
// name that is missing, unreadable or no wave file. A good file is played
// through SDL2 audio when an audio device opens (SDL audio starts on the
// first sound); headless, or without a device, nothing is played and the
// answer is TRUE. SND_ASYNC returns at once, otherwise the call waits until
// the sound ends (at most a minute). A NULL name stops the sound playing.
// SND_NOSTOP refuses (FALSE) while a sound plays; SND_MEMORY and SND_LOOP are
// not offered (FALSE, and played once).
#include <win/dos.h>
#include <win/kernel.h>
#include <win/platform.h>
#include <win/user.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxWaveBytes = 16u << 20;
constexpr Uint32 kLongestWait = 60000;

struct Sound {
    bool audioTried = false;
    bool audioReady = false;
    SDL_AudioDeviceID device = 0;
};

Sound& sound() {
    static Sound instance;
    return instance;
}

uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A RIFF WAVE file whose chunks lie within it, with a usable format and data.
bool IsWave(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool format = false, data = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        uint32_t size = Le32(chunk + 4);
        if (size > bytes.size() - at - 8) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return false;
            uint16_t channels = Le16(chunk + 10);
            uint32_t rate = Le32(chunk + 12);
            uint16_t bits = Le16(chunk + 22);
            if (channels < 1 || channels > 8 || rate < 1 || rate > 384000 || bits == 0 || bits > 32) return false;
            format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = true;
        }
        at += 8 + size + (size & 1);
    }
    return format && data;
}

bool ReadFile(const char* dosPath, std::vector<unsigned char>* out) {
    DOSFILE file = 0;
    if (DosOpen(dosPath, DOS_OPEN_READ, &file) != DOSERR_NONE) return false;
    int64_t size = 0;
    bool ok = DosFileSize(file, &size) == DOSERR_NONE && size > 0 && static_cast<uint64_t>(size) <= kMaxWaveBytes;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        uint32_t done = 0;
        ok = DosRead(file, out->data(), static_cast<uint32_t>(out->size()), &done) == DOSERR_NONE && done == out->size();
    }
    DosClose(file);
    return ok;
}

void Stop(Sound& s) {
    if (s.device) SDL_CloseAudioDevice(s.device);
    s.device = 0;
}

bool Playing(const Sound& s) { return s.device && SDL_GetQueuedAudioSize(s.device) > 0; }

bool StartAudio(Sound& s) {
    if (s.audioTried) return s.audioReady;
    s.audioTried = true;
    s.audioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return s.audioReady;
}

void Play(Sound& s, const std::vector<unsigned char>& bytes, bool wait) {
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source || !SDL_LoadWAV_RW(source, 1, &spec, &samples, &length)) return;
    Stop(s);
    s.device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    if (s.device) {
        SDL_QueueAudio(s.device, samples, length);
        SDL_PauseAudioDevice(s.device, 0);
    }
    SDL_FreeWAV(samples);
    if (!wait) return;
    Uint32 start = SDL_GetTicks();
    while (Playing(s) && SDL_GetTicks() - start < kLongestWait) SDL_Delay(10);
}

BOOL SndPlaySound(LPCSTR name, UINT flags) {
    Sound& s = sound();
    if (name == nullptr) {
        Stop(s);
        return TRUE;
    }
    if (flags & SND_MEMORY) return FALSE;
    if ((flags & SND_NOSTOP) && Playing(s)) return FALSE;
    std::vector<unsigned char> bytes;
    if (!ReadFile(name, &bytes) || !IsWave(bytes)) return FALSE;
    if (PlatformIsHeadless() || !StartAudio(s)) return TRUE;
    Play(s, bytes, !(flags & SND_ASYNC));
    return TRUE;
}

const PLATFORMEXPORT kExports[] = {
    {"sndPlaySound", reinterpret_cast<PlatformProc>(&SndPlaySound)},
    {nullptr, nullptr},
};

// Built-in modules are there before the program runs.
[[maybe_unused]] const bool kRegistered = PlatformRegisterModule("MMSYSTEM.DLL", kExports) != FALSE;

}  // namespace
