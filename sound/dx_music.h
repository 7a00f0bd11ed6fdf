// The music holder that the set-up record can ask for. There is no music
// synthesiser on this system: Init reports it unavailable and the sound
// manager goes on without it.
#pragma once

#include "lib/combase/com_types.h"
#include "platform/dialog.h"
#include "sound/sound_device.h"

namespace nesu {

class DxMusic {
public:
    DxMusic() = default;
    ~DxMusic() { ReleaseAll(); }
    DxMusic(const DxMusic&) = delete;
    DxMusic& operator=(const DxMusic&) = delete;

    // Keeps the device; 1 when the performance and the loader could be made
    // (never here), else 0.
    int Init(ISoundDevice* device, platform::Owner window);
    // No segment is ever loaded: nothing to stop.
    int StopAll() { return 1; }
    // Releases the loader and the performance.
    int ReleaseAll();

    bool ready() const { return m_pPerformance != nullptr && m_pLoader != nullptr; }

private:
    IUnknown* m_pLoader = nullptr;
    IUnknown* m_pPerformance = nullptr;
    ISoundDevice* m_pDS = nullptr;  // not owned
};

}  // namespace nesu
